// The history panel in Chromium against a running Vantory: drawing, search,
// tabs, keys, choosing several, the look view, the mouse and the shell's
// entry points.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  setUp, openPage, addCard, clearAll, api, doCalls, doCallsAfter, cardCount, reopen, texts, waitFor, intercept, KEY,
} from './helpers.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => {
  await clearAll(env.app);
  await api(env.app, 'do', { what: 'stackClear' });
});

// Adds cards oldest first, so the strip shows them in reverse; returns ids.
async function cards(...list) {
  const ids = [];
  for (const t of list) ids.push(await addCard(env.app, t));
  return ids;
}

async function panel(n) {
  const page = await openPage(env);
  await cardCount(page, n);
  return page;
}

const info = (page) => page.textContent('.info');
const selected = (page) => page.$eval('.card.sel .body', (e) => e.textContent);

test('draws the cards and the information text', async () => {
  let page = await panel(0);
  assert.equal(await info(page), '0 cards');
  assert.equal(await page.textContent('.strip'), 'Nothing copied yet. Copy something and it appears here.');
  assert.equal(await page.textContent('.search'), 'Type to search');
  await page.close();

  await cards('only one');
  page = await panel(1);
  assert.equal(await info(page), '1 card');
  await page.close();

  const ids = await cards(...Array.from({ length: 10 }, (_, i) => 'card ' + i));
  const template = await addCard(env.app, 'Dear {name}, see {order number} on {date}. {1x}');
  await api(env.app, 'do', { what: 'pin', id: template });
  await api(env.app, 'do', { what: 'stack', id: ids[9] });
  page = await panel(12);
  assert.equal(await info(page), 'Paste stack: 1 left (⌃⌘V) · 12 cards');
  assert.deepEqual(await texts(page, '.cmdn'), ['⌘1', '⌘2', '⌘3', '⌘4', '⌘5', '⌘6', '⌘7', '⌘8', '⌘9']);
  const first = await page.$eval('.card', (c) => ({
    kind: c.querySelector('.kind').textContent,
    app: c.querySelector('.app').textContent,
    age: c.querySelector('.age').textContent,
    pin: c.querySelector('.pin').title,
    blanks: [...c.querySelectorAll('.blank')].map((b) => b.textContent),
    body: c.querySelector('.body').textContent,
    foot: c.querySelector('.meta').textContent,
    buttons: [...c.querySelectorAll('.fb')].map((b) => b.textContent),
  }));
  assert.deepEqual(first, {
    kind: 'Fill-in', app: 'Notes', age: 'now', pin: 'Unpin',
    blanks: ['name', 'order number', 'date'],
    body: 'Dear name, see order number on date. {1x}',
    foot: '47 characters',
    buttons: ['T', 'Aa', '✕'],  // AI is not ready on this machine
  });
  const second = await page.$eval('.card:nth-child(2)', (c) =>
    [c.querySelector('.kind').textContent, c.querySelector('.stk')?.textContent, c.querySelector('.pin').title]);
  assert.deepEqual(second, ['Text', '1', 'Pin']);
  await page.close();
});

test('picture and files cards: body, foot, look view and dragging', async () => {
  await cards('files', 'shot', 'picture');
  const files = ['/Users/mila/Documents/Projects/Quarterly/report final.pdf', '/tmp/x#1.txt'];
  const page = await openPage(env, '&view=panel', undefined, (p) => intercept(p, async (kind, body, real) => {
    const r = await real();
    if (kind === 'list') {
      r.items = r.items.map((c) => ({
        picture: { ...c, kind: 'image', preview: '', w: 1280, h: 720, words: true },
        shot: { ...c, kind: 'image', preview: '', w: 40, h: 30, shot: true },
        files: { ...c, kind: 'files', preview: files.join('\n'), files },
      })[c.preview]);
    }
    return r;
  }));
  await cardCount(page, 3);
  const drawn = await page.$$eval('.card', (cards) => cards.map((c) => [
    c.querySelector('.kind').textContent, c.querySelector('.body').textContent,
    c.querySelector('.body img')?.getAttribute('src') ?? '', c.querySelector('.meta').textContent,
    [...c.querySelectorAll('.fb')].map((b) => b.textContent).join(' ')]));
  const [picture, shot] = (await api(env.app, 'list', {})).items.map((c) => c.id);
  assert.deepEqual(drawn, [
    ['Image', '', `/img/${picture}?k=${KEY}`, '1280 × 720 · words read', 'T Aa ✕'],
    ['Screenshot', '', `/img/${shot}?k=${KEY}`, '40 × 30', 'Aa ✕'],
    ['2 files', 'report final.pdf x#1.txt', '', 'Documents/Projects/Quarterly', 'Aa ✕'],  // the folder's last 28
  ]);
  const drag = (sel) => page.$eval(sel, (card) => {
    const dt = new DataTransfer();
    const ok = card.dispatchEvent(new DragEvent('dragstart', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return { ok, uris: dt.getData('text/uri-list'), text: dt.getData('text/plain') };
  });
  assert.deepEqual(await drag('.card:nth-child(3)'), {
    ok: true,
    uris: 'file:///Users/mila/Documents/Projects/Quarterly/report%20final.pdf\r\nfile:///tmp/x%231.txt',
    text: files.join('\n'),
  });
  assert.equal((await drag('.card:nth-child(1)')).ok, false);
  await page.keyboard.press('Meta+3');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press(' ');
  assert.equal(await page.textContent('.look'), files.join('\n'));
  await page.keyboard.press('ArrowLeft');  // the look view follows the selection
  assert.equal(await page.getAttribute('.look img', 'src'), `/img/${shot}?k=${KEY}`);
  await page.close();
});

test('searches as one types, with space, backspace and no match', async () => {
  await cards('hello world', 'help me', 'goodbye');
  const page = await panel(3);
  const mark = page.calls.length;
  await page.keyboard.type('hel');
  await waitFor(() => page.calls.length === mark + 3);
  assert.deepEqual(page.calls.slice(mark).map((c) => c.body.q), ['h', 'he', 'hel']);
  await cardCount(page, 2);
  await page.keyboard.press(' ');  // with a search text, space is typed
  await page.keyboard.type('w');
  await cardCount(page, 1);
  assert.equal(await selected(page), 'hello world');
  assert.equal(await page.$('.look:not([hidden])'), null);
  await page.keyboard.type('zz');
  await page.waitForFunction(() => document.querySelector('.strip').textContent === 'Nothing matches “hel wzz”.');
  for (let i = 0; i < 4; i++) await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.querySelector('.search').textContent === 'hel');
  await cardCount(page, 2);
  assert.deepEqual(page.calls.slice(mark).map((c) => c.body.q).slice(-4), ['hel wz', 'hel w', 'hel ', 'hel']);
  await page.close();
});

test('tabs: pinned, boards, tab and shift-tab, clicks and empty messages', async () => {
  const [a, b] = await cards('on a board', 'pinned only', 'plain');
  await api(env.app, 'do', { what: 'board', id: a, word: 'Bank' });
  await api(env.app, 'do', { what: 'pin', id: b });
  await api(env.app, 'do', { what: 'board', id: (await cards('x'))[0], word: 'Empty' });
  await api(env.app, 'do', { what: 'delete', id: (await api(env.app, 'list', { q: 'x' })).items[0].id });
  const page = await panel(3);
  assert.deepEqual(await texts(page, '.tab'), ['All', 'Pinned', 'Bank', 'Empty']);
  await page.keyboard.press(' ');
  await page.waitForSelector('.look:not([hidden])');
  await page.keyboard.press('Tab');  // a new tab closes the look view
  assert.equal(await page.isHidden('.look'), true);
  await cardCount(page, 2);
  assert.equal(await page.textContent('.tab.on'), 'Pinned');
  assert.deepEqual(page.calls.at(-1).body, { q: '', pinned: true, board: '' });
  await page.keyboard.press('Tab');
  await cardCount(page, 1);
  assert.deepEqual(page.calls.at(-1).body, { q: '', pinned: false, board: 'Bank' });
  assert.equal(await page.textContent('.card .meta'), 'Bank');
  await page.keyboard.press('Tab');
  await cardCount(page, 0);
  assert.equal(await page.textContent('.strip'), 'Nothing on this board yet. Press ⌘B on a card to put it here.');
  await page.keyboard.press('Tab');  // after the last, back to All
  await cardCount(page, 3);
  await page.keyboard.press('Shift+Tab');
  await page.waitForFunction(() => document.querySelector('.tab.on').textContent === 'Empty');
  await page.click('.tab >> text=Pinned');
  await cardCount(page, 2);
  await clearAll(env.app);
  await page.evaluate(() => window.cbRefresh());
  await cardCount(page, 0);
  assert.equal(await page.textContent('.strip'), 'No pinned cards yet. Press ⌘P on a card to pin it.');
  await page.close();
});

test('the keyboard table', async () => {
  const [c, b, a] = await cards('c', 'b', 'a');
  const page = await panel(3);
  const mark = page.calls.length;
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowRight');  // no card after the last
  assert.equal(await selected(page), 'c');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await selected(page), 'b');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.press('Meta+3');
  await page.keyboard.press('Meta+Comma');
  await page.keyboard.press('Control+a');  // left to the system: not typed
  assert.deepEqual(await doCallsAfter(page, mark, 4), [
    { what: 'paste', id: b }, { what: 'pastePlain', id: b }, { what: 'paste', id: c }, { what: 'settings' },
  ]);
  assert.equal(await page.textContent('.search'), 'Type to search');
  assert.equal(await selected(page), 'c');

  await page.keyboard.press('Meta+1');
  await page.keyboard.press('Meta+p');
  await page.waitForSelector('.card.sel .pin.on');
  await page.keyboard.press('Meta+s');
  await page.waitForFunction(() => document.querySelector('.card.sel .stk')?.textContent === '1');
  assert.equal(await info(page), 'Paste stack: 1 left (⌃⌘V) · 3 cards');
  await page.keyboard.press('Meta+s');
  await page.waitForFunction(() => !document.querySelector('.card .stk'));
  await page.keyboard.press('Meta+Backspace');
  await cardCount(page, 2);
  assert.deepEqual(doCalls(page, mark).slice(4), [
    { what: 'paste', id: a }, { what: 'pin', id: a }, { what: 'stack', id: a }, { what: 'stack', id: a },
    { what: 'delete', id: a },
  ]);
  await page.close();
});

test('⌘ digits past the last card select the last and paste nothing', async () => {
  await cards('two', 'one');
  const page = await panel(2);
  const mark = page.calls.length;
  await page.keyboard.press('Meta+3');
  assert.equal(await selected(page), 'two');
  assert.deepEqual(doCalls(page, mark), []);
  await page.close();
});

test('choosing several and pasting them as one, in the order chosen', async () => {
  const [c3, c2, c1] = await cards('three', 'two', 'one');
  const page = await panel(3);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+m');        // three
  await page.click('.card:nth-child(1) .tick');  // one, with the mouse
  await page.keyboard.press('ArrowRight');    // select two, which is not chosen
  assert.deepEqual(await texts(page, '.tick.on'), ['2', '1']);
  assert.equal(await info(page), '2 chosen: ↩ pastes them as one · 3 cards');
  const border = await page.$eval('.card:nth-child(3)', (e) => getComputedStyle(e).borderTopColor);
  assert.equal(border, 'rgb(61, 220, 151)');
  await page.click('.card:nth-child(3) .body', { modifiers: ['Meta'] });  // ⌘-click unchooses three
  await page.click('.card:nth-child(3) .body', { modifiers: ['Meta'] });  // and chooses it again, last
  const mark = page.calls.length;
  await page.keyboard.press('ArrowLeft');  // two
  // Paste as plain text stays with its own card and keeps the choice.
  await page.keyboard.press('Shift+Enter');
  await page.click('.card:nth-child(1) .fb[title="Paste as plain text"]');
  assert.deepEqual(await doCallsAfter(page, mark, 2), [{ what: 'pastePlain', id: c2 }, { what: 'pastePlain', id: c1 }]);
  assert.deepEqual(await texts(page, '.tick.on'), ['1', '2']);
  await page.keyboard.press('ArrowRight');  // two again
  await page.keyboard.press('Enter');
  assert.deepEqual((await doCallsAfter(page, mark, 3))[2], { what: 'pasteMany', ids: [c1, c3] });
  assert.equal(page.calls.slice(mark).some((c) => c.kind === 'list'), false);
  assert.equal(await page.$('.tick.on'), null);
  assert.equal(await info(page), '3 cards');
  await page.close();
});

test('esc closes the look view, then unchooses, then empties the search, then hides', async () => {
  await cards('apple pie', 'apple', 'x'.repeat(750));
  const page = await panel(3);
  await page.keyboard.press('Meta+m');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('.look').textContent.length === 750);
  assert.equal(await page.$eval('.look', (e) => e.scrollTop), 0);
  assert.equal(await page.$eval('.look', (e) => getComputedStyle(e).backgroundColor), 'rgb(255, 255, 255)');
  assert.equal(page.calls.at(-1).kind, 'full');
  await page.keyboard.press(' ');
  assert.equal(await page.isHidden('.look'), true);
  await page.keyboard.press(' ');
  await page.waitForSelector('.look:not([hidden])');
  const mark = page.calls.length;
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('.look'), true);
  assert.deepEqual(await texts(page, '.tick.on'), ['1']);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.tick.on'), null);

  await page.keyboard.type('apple');
  await cardCount(page, 2);
  await page.keyboard.press(' ');  // typed into the search, as the search is not empty
  await page.keyboard.type('pi');
  await cardCount(page, 1);
  assert.equal(await page.textContent('.search'), 'apple pi');
  assert.equal(await page.isHidden('.look'), true);
  await page.keyboard.press('Escape');
  await cardCount(page, 3);
  assert.equal(await page.textContent('.search'), 'Type to search');
  assert.deepEqual(doCalls(page, mark), []);
  await page.keyboard.press('Escape');
  assert.deepEqual(await doCallsAfter(page, mark, 1), [{ what: 'hide' }]);
  await page.close();
});

test('the mouse: clicks, buttons, sideways scrolling, fetching ahead and dragging', async () => {
  const long = 'long '.repeat(300);
  const ids = await cards(long, ...Array.from({ length: 11 }, (_, i) => 'short ' + i));
  const page = await panel(12);
  let mark = page.calls.length;
  await page.click('.card:nth-child(2) .body');
  await page.click('.card:nth-child(3) .fb[title="Paste as plain text"]');
  await page.click('.card:nth-child(3) .fb[title="Delete"]');
  await cardCount(page, 11);
  assert.deepEqual(doCalls(page, mark), [
    { what: 'paste', id: ids[10] }, { what: 'pastePlain', id: ids[9] }, { what: 'delete', id: ids[9] },
  ]);
  await page.click('.card:nth-child(1) .pin');
  await page.waitForSelector('.card:nth-child(1) .pin.on');

  await page.mouse.move(600, 150);
  await page.mouse.wheel(0, 400);
  await page.waitForFunction(() => document.querySelector('.strip').scrollLeft === 400);

  // Over the long card its whole text is asked for once and used for dragging.
  await page.evaluate(() => { document.querySelector('.strip').scrollLeft = 99999; });
  mark = page.calls.length;
  await page.hover('.card:last-child .body');
  await page.hover('.card:nth-last-child(2) .body');
  await page.hover('.card:last-child .body');
  await waitFor(() => page.calls.slice(mark).some((c) => c.kind === 'full'));
  assert.deepEqual(page.calls.slice(mark).filter((c) => c.kind === 'full').map((c) => c.body), [{ id: ids[0] }]);
  const drag = (sel) => page.$eval(sel, (card) => {
    const dt = new DataTransfer();
    const ok = card.dispatchEvent(new DragEvent('dragstart', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return { ok, text: dt.getData('text/plain') };
  });
  await waitFor(async () => (await drag('.card:last-child')).text === long, 5000);
  assert.deepEqual(await drag('.card:last-child'), { ok: true, text: long });
  assert.deepEqual(await drag('.card:nth-child(2)'), { ok: true, text: 'short 9' });
  await page.close();
});

test('cbOpen opens fresh on a board; cbRefresh keeps the selection', async () => {
  const [a, b] = await cards('first', 'second', 'third');
  await api(env.app, 'do', { what: 'board', id: a, word: 'Work' });
  await api(env.app, 'do', { what: 'board', id: b, word: 'Home' });
  const page = await panel(3);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await addCard(env.app, 'fourth');
  await page.evaluate(() => window.cbRefresh());
  await cardCount(page, 4);
  assert.equal(await selected(page), 'first');

  await page.keyboard.type('fir');
  await cardCount(page, 1);
  await page.keyboard.press('Meta+b');
  await page.waitForSelector('.dlg');
  const mark = page.calls.length;
  await page.evaluate(() => window.cbRefresh());  // ignored while a dialog is open
  await reopen(page, 'Home');
  await cardCount(page, 1);
  assert.equal(await page.$('.dlg'), null);
  assert.equal(await page.textContent('.tab.on'), 'Home');
  assert.equal(await page.textContent('.search'), 'Type to search');
  assert.deepEqual(page.calls.slice(mark).map((c) => c.kind), ['state', 'list']);
  await reopen(page, 'Nowhere');
  await cardCount(page, 4);
  assert.equal(await page.textContent('.tab.on'), 'All');
  await page.close();
});

// Opening again with nothing copied meanwhile keeps the strip as drawn, but
// fresh: the first card selected, nothing chosen; a copy meanwhile is drawn.
test('an open with nothing new keeps the strip; a copy meanwhile is drawn', async () => {
  await cards('a1', 'b2', 'c3');
  const page = await panel(3);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+m');
  await page.waitForSelector('.card.chosen');
  await page.$$eval('.card', (all) => all.forEach((c) => (c.dataset.before = '1')));
  const mark = page.calls.length;
  await reopen(page);
  await waitFor(() => page.calls.slice(mark).some((c) => c.kind === 'list'));
  await page.waitForSelector('.card:first-child.sel');
  assert.equal(await page.$('.card.chosen'), null);
  assert.equal(await page.$$eval('.card[data-before]', (all) => all.length), 3);
  assert.equal(await selected(page), 'c3');
  assert.equal(await info(page), '3 cards');
  assert.equal(await page.getAttribute('.card:first-child', 'aria-selected'), 'true');
  assert.equal(await page.getAttribute('.card:nth-child(2)', 'aria-selected'), 'false');

  await addCard(env.app, 'd4');
  await reopen(page);
  await cardCount(page, 4);
  assert.deepEqual(await texts(page, '.card .body'), ['d4', 'c3', 'b2', 'a1']);
  assert.equal(await page.$$eval('.card[data-before]', (all) => all.length), 0);
  await page.close();
});

// In a desktop shell (one that answers to panelReady) the page reports each
// show's cards drawn with the show's number, once, and only for the lists of
// that show: never for a page that opened on its own, with no window shown.
test('the cards drawn are reported for their show', async () => {
  await cards('one', 'two');
  const shell = (page) => page.addInitScript(() => {
    window.webkit = { messageHandlers: { panelReady: { postMessage() {} } } };
  });
  const drawn = (page) => doCalls(page, 0, 'drawn');
  const page = await openPage(env, '&view=panel&open=4', undefined, shell);
  await waitFor(() => drawn(page).length === 1);
  const [first] = drawn(page);
  assert.equal(first.value, 4);
  assert.match(first.word, /^replied [\d.]+ built [\d.]+ painted [\d.]+$/);
  const [replied, built, painted] = first.word.split(' ').filter((_, i) => i % 2).map(Number);
  assert.ok(replied <= built && built <= painted, first.word);

  await reopen(page);  // as the page opens itself, ahead of any show
  await page.keyboard.type('tw');
  await cardCount(page, 1);
  await page.evaluate(() => window.cbOpen('', 5));
  await cardCount(page, 2);
  await waitFor(() => drawn(page).length === 2);
  await page.evaluate(() => window.cbRefresh());
  await page.keyboard.type('ne');
  await cardCount(page, 1);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  assert.deepEqual(drawn(page).map((d) => d.value), [4, 5]);
  await page.close();

  const ahead = await openPage(env, '&view=panel', undefined, shell);
  await cardCount(ahead, 2);
  await ahead.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await ahead.evaluate(() => window.cbRefresh());
  await cardCount(ahead, 2);
  assert.deepEqual(drawn(ahead), []);
  await ahead.close();
});

test('notices: the core\'s failures in red, a core that does not answer, and they go', async () => {
  await cards('some text');
  const page = await panel(1);
  await page.keyboard.press('Meta+k');  // the model is not ready on this machine
  const why = (await api(env.app, 'state')).state.aiWhy;
  await page.waitForSelector('#notice:not([hidden])');
  assert.equal(await page.textContent('#notice'), why);
  assert.equal(await page.$eval('#notice', (e) => getComputedStyle(e).backgroundColor), 'rgb(179, 38, 30)');
  await page.waitForSelector('#notice', { state: 'hidden', timeout: 10000 });
  await page.close();

  const refused = await openPage(env);
  await cardCount(refused, 1);
  await refused.route('**/api/**', (r) => r.fulfill({ status: 403, body: 'not available' }));
  await refused.evaluate(() => window.cbOpen(''));
  await refused.waitForSelector('#notice:not([hidden])');
  assert.equal(await refused.textContent('#notice'), 'The app is not answering. Open it again from the menu-bar icon.');
  assert.equal(await refused.$eval('#notice', (e) => e.classList.contains('error')), true);
  await cardCount(refused, 1);  // the strip stays as it was
  await refused.close();
});
