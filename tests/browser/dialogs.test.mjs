// The panel's dialogs: AI choice, waiting, result, tool choice, editing,
// blanks and board, with their texts, keys and calls. The language model is
// not ready on this machine, so its readiness and answers are put between
// the page and the core.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  setUp, openPage, addCard, clearAll, api, doCalls, doCallsAfter, cardCount, texts, intercept, waitFor,
} from './helpers.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => {
  await clearAll(env.app);
  await api(env.app, 'set', { key: 'ai', value: true });
});

// A reply the test hands over when it wants.
function held() {
  let release;
  const promise = new Promise((r) => { release = r; });
  return { promise, release };
}

// A panel whose core has a ready model. core.ai and core.tool, when set,
// give the answers of those actions; core.items and core.full change the
// card list and the whole texts.
async function panel(n, core = {}) {
  const page = await openPage(env, '&view=panel', undefined, (p) => intercept(p, async (kind, body, real) => {
    const held = kind === 'do' && core[body.what];
    const answer = held ? await held(body) : null;
    const r = await real();
    if (r.state) r.state.aiReady = true;
    if (answer) {
      delete r.msg;
      Object.assign(r, answer);
    }
    if (kind === 'list' && core.items) r.items = core.items(r.items);
    if (kind === 'full' && core.full) Object.assign(r, core.full(body));
    return r;
  }));
  await cardCount(page, n);
  return page;
}

const title = (page) => page.textContent('.dlg h3');
const hint = (page) => page.textContent('.dlg .hint');
const noDialog = async (page) => assert.equal(await page.$('.dlg'), null);

test('AI and tools refuse cards without text and AI that is switched off', async () => {
  await addCard(env.app, 'some text');
  await addCard(env.app, 'picture');
  const page = await panel(2, {
    items: (items) => items.map((c) => (c.preview === 'picture'
      ? { ...c, kind: 'image', preview: '', w: 40, h: 30, words: false } : c)),
  });
  for (const [key, message] of [
    ['Meta+k', 'This card has no text for the AI to work on.'],
    ['Meta+t', 'This card has no text to change.'],
  ]) {
    await page.keyboard.press(key);
    await page.waitForFunction((m) => document.querySelector('#notice').textContent === m, message);
    assert.equal(await page.$eval('#notice', (e) => e.className), 'error');
    await noDialog(page);
  }
  await api(env.app, 'set', { key: 'ai', value: false });
  await page.evaluate(() => window.cbOpen(''));
  await cardCount(page, 2);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+k');
  await page.waitForFunction(() => document.querySelector('#notice').textContent === 'The AI actions are switched off in Settings.');
  await noDialog(page);
  assert.equal(await page.$('.card .fb[title^="AI"]'), null);
  await page.close();
});

test('the AI choice, waiting and result, with its keys and calls', async () => {
  const id = await addCard(env.app, 'hello there');
  const asked = [];
  const page = await panel(1, { ai: () => { const h = held(); asked.push(h); return h.promise; } });
  // Answers the next question to the model, once it was asked.
  let answered = 0;
  const answer = async (reply) => {
    await waitFor(() => asked.length > answered);
    asked[answered++].release(reply);
  };
  assert.equal(await page.getAttribute('.card .fb[title^="AI"]', 'title'), 'AI: fix, rewrite, translate, pull out details');
  await page.click('.card .fb >> text=AI');
  assert.equal(await title(page), 'AI on this card');
  assert.deepEqual(await texts(page, '.dlg .list button'), [
    '1 · Fix spelling and grammar', '2 · Make it formal', '3 · Make it shorter', '4 · Summarise',
    '5 · Pull out the details', '6 · Translate']);
  assert.equal(await page.textContent('.dlg label'), 'Translate into' + (await texts(page, '.dlg option')).join(''));
  assert.equal(await page.$eval('.dlg select', (s) => s.value), 'English');
  assert.equal(await hint(page),
    'Press 1 to 6, or click · esc cancel · Done by Apple\'s AI on this Mac; nothing is sent anywhere.');
  const mark = page.calls.length;
  await page.keyboard.press('7');
  await page.focus('.dlg select');
  await page.keyboard.press('2');
  assert.deepEqual(doCalls(page, mark), []);
  await page.selectOption('.dlg select', 'French');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('6');
  await page.waitForFunction(() => document.querySelector('.dlg h3').textContent === 'Working on this Mac…');
  assert.equal(await page.textContent('.dlg .wait'), 'This can take a few seconds.');
  await page.keyboard.type('xy');  // swallowed while waiting
  await waitFor(() => doCalls(page, mark).length === 1);
  assert.deepEqual(doCalls(page, mark), [{ what: 'ai', id, word: 'translate', name: 'French' }]);
  await answer({ ok: true, text: 'Bonjour à tous' });
  await page.waitForSelector('.dlg .out');
  assert.equal(await title(page), 'AI result: check it before you use it');
  assert.equal(await page.textContent('.dlg .out'), 'Bonjour à tous');
  assert.equal(await hint(page), '↩ paste it · ⌘↩ keep it as a new card · esc throw it away. The original card is not changed.');
  await page.keyboard.press('Meta+Enter');
  await cardCount(page, 2);
  await noDialog(page);
  assert.deepEqual(doCalls(page, mark).slice(1), [{ what: 'keepText', q: 'Bonjour à tous', name: 'AI' }]);
  assert.deepEqual(await page.$eval('.card', (c) => [c.querySelector('.app').textContent, c.querySelector('.body').textContent]),
    ['AI', 'Bonjour à tous']);
  assert.equal(await page.textContent('.search'), 'Type to search');

  // The language stays chosen; ↩ on a result pastes it; a failure closes with its notice.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+k');
  assert.equal(await page.$eval('.dlg select', (s) => s.value), 'French');
  await page.keyboard.press('1');
  await answer({ ok: true, text: 'Hello there.' });
  await page.waitForSelector('.dlg .out');
  await page.keyboard.press('Enter');
  await noDialog(page);
  await waitFor(() => doCalls(page, mark).at(-1).what === 'useText');
  assert.deepEqual(doCalls(page, mark).at(-1), { what: 'useText', q: 'Hello there.', name: 'AI' });
  await page.keyboard.press('Meta+k');
  await page.keyboard.press('3');
  await answer({ ok: false, msg: 'The AI gave an empty answer. Please try again.' });
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  assert.equal(await page.textContent('#notice'), 'The AI gave an empty answer. Please try again.');
  await page.close();
});

test('an answer that arrives after its dialog was closed is not shown', async () => {
  await addCard(env.app, 'hello there');
  const answers = [];
  const page = await panel(1, {
    ai: () => { const h = held(); answers.push(h); return h.promise; },
    tool: () => { const h = held(); answers.push(h); return h.promise; },
  });
  // Hands over answer i and waits until the page has handled it.
  const late = async (i, reply) => {
    const seen = page.waitForResponse((r) => r.url().endsWith('/api/do') && /"(ai|tool)"/.test(r.request().postData()));
    answers[i].release(reply);
    await (await seen).finished();
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  };
  await page.evaluate(() => { document.querySelector('#notice').textContent = ''; });
  await page.keyboard.press('Meta+k');
  await page.keyboard.press('1');
  await waitFor(() => answers.length === 1);
  await page.keyboard.press('Escape');
  await late(0, { ok: false, msg: 'The AI gave an empty answer. Please try again.' });
  await noDialog(page);
  await page.keyboard.press('Meta+k');
  await page.keyboard.press('2');
  await waitFor(() => answers.length === 2);
  await page.keyboard.press('Escape');
  await late(1, { ok: true, text: 'late' });
  await noDialog(page);
  await page.keyboard.press('Meta+t');  // a tool dialog replaced by another dialog
  await page.keyboard.press('1');
  await waitFor(() => answers.length === 3);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Meta+b');
  await late(2, { ok: true, text: 'LATE' });
  assert.equal(await title(page), 'Put this card on a board');
  assert.equal(await page.textContent('#notice'), '');
  await page.close();
});

test('the tool choice, its result, and editing by hand', async () => {
  const long = '\n' + 'y'.repeat(799);
  const longId = await addCard(env.app, long);
  const id = await addCard(env.app, 'hello world');
  await addCard(env.app, 'picture');
  const page = await panel(3, {
    items: (items) => items.map((c) => (c.preview === 'picture'
      ? { ...c, kind: 'image', preview: '', w: 40, h: 30, words: true } : c)),
    full: (body) => (body.id === longId ? undefined : { ok: true, text: 'words read in the picture' }),
  });
  await page.keyboard.press('Meta+t');  // a picture with words: its whole recognised text
  await page.keyboard.press('e');
  await page.waitForSelector('.dlg textarea');
  assert.equal(await page.$eval('.dlg textarea', (t) => t.value), 'words read in the picture');
  await page.keyboard.press('Escape');

  await page.keyboard.press('ArrowRight');
  const mark = page.calls.length;
  await page.click('.card.sel .fb >> text=T');
  assert.equal(await title(page), 'Change the text');
  const buttons = await texts(page, '.dlg .list button');
  assert.equal(buttons.length, 16);
  assert.deepEqual([buttons[0], buttons[8], buttons[9], buttons[15]],
    ['1 · CAPITALS', '9 · Number the lines', 'Make a bulleted list', 'E · Edit by hand']);
  assert.equal(await hint(page),
    'Press 1 to 9 or E, or click · esc cancel · Done on this computer at once; the original card is not changed.');
  await page.keyboard.press('1');
  await page.waitForSelector('.dlg .out');
  assert.equal(await title(page), 'Result');
  assert.equal(await page.textContent('.dlg .out'), 'HELLO WORLD');
  assert.equal(await hint(page), '↩ paste it · ⌘↩ keep it as a new card · esc throw it away. The original card is not changed.');
  await page.keyboard.press('Meta+Enter');
  await cardCount(page, 4);
  assert.deepEqual(await page.$eval('.card', (c) => [c.querySelector('.app').textContent, c.querySelector('.body').textContent]),
    ['Text tool', 'HELLO WORLD']);
  assert.deepEqual(doCalls(page, mark), [
    { what: 'tool', id, word: 'upper' }, { what: 'keepText', q: 'HELLO WORLD', name: 'Text tool' }]);

  // Editing a short card starts from its preview, without asking for it.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const before = page.calls.length;
  await page.keyboard.press('Meta+t');
  await page.keyboard.press('E');
  assert.equal(await title(page), 'Edit, then paste or keep');
  assert.deepEqual(await page.$eval('.dlg textarea', (t) => [t.value, t.rows, t.spellcheck, document.activeElement === t]),
    ['hello world', 8, true, true]);
  assert.equal(await hint(page), '⌘↩ paste it · esc cancel. The original card is not changed.');
  assert.equal(page.calls.slice(before).some((c) => c.kind === 'full'), false);
  await page.fill('.dlg textarea', '  \n ');
  await page.keyboard.press('Meta+Enter');  // only white space: nothing happens
  await page.click('.dlg button >> text=Keep as a new card');
  assert.equal(await title(page), 'Edit, then paste or keep');
  await page.fill('.dlg textarea', 'hello, edited');
  await page.click('.dlg button >> text=Keep as a new card');
  await cardCount(page, 5);
  assert.equal(await page.textContent('.card .app'), 'Edited');

  // A long card is edited whole, as the core keeps it.
  await page.evaluate(() => window.cbOpen(''));
  await cardCount(page, 5);
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
  assert.equal((await page.textContent('.card.sel .meta')), '800 characters');
  await page.keyboard.press('Meta+t');
  await page.keyboard.press('e');
  await page.waitForSelector('.dlg textarea');
  assert.deepEqual(page.calls.filter((c) => c.kind === 'full').at(-1).body, { id: longId });
  assert.equal(await page.$eval('.dlg textarea', (t) => t.value), long);
  await page.keyboard.press('Meta+Enter');
  await waitFor(() => doCalls(page).at(-1).what === 'useText');
  assert.deepEqual(doCalls(page).at(-1), { what: 'useText', q: long, name: 'Edited' });
  await noDialog(page);
  // The kept text moves the long card to the front; wait for it, so that the
  // request cannot land after the next test has cleared the history.
  assert.ok(await waitFor(async () => (await api(env.app, 'list')).items[0]?.id === longId));
  await page.close();
});

test('the blanks dialog asks for each blank and pastes with them filled', async () => {
  const id = await addCard(env.app, 'Dear {name}, order {Order no} on {date}; {NAME} again.');
  await api(env.app, 'do', { what: 'pin', id });
  const page = await panel(1);
  const mark = page.calls.length;
  await page.keyboard.press('Shift+Enter');  // plain paste does not ask
  await noDialog(page);
  await page.keyboard.press('Enter');
  assert.equal(await title(page), 'Fill in, then press ↩');
  assert.deepEqual(await texts(page, '.dlg label'), ['name', 'Order no']);
  assert.deepEqual(await page.$eval('.dlg input', (i) => [document.activeElement === i, i.spellcheck, i.autocomplete]),
    [true, false, 'off']);
  assert.equal(await hint(page), '↩ paste · esc cancel');
  await page.keyboard.type('Ann');
  await page.keyboard.press('Enter');
  await noDialog(page);
  assert.deepEqual(await doCallsAfter(page, mark, 2), [
    { what: 'pastePlain', id }, { what: 'paste', id, fill: { name: 'Ann', 'Order no': '' } }]);
  await page.click('.card .body');
  await page.keyboard.press('Escape');
  await noDialog(page);
  assert.equal(doCalls(page, mark).length, 2);
  await page.close();
});

test('the board dialog names a new board or picks one', async () => {
  const [c, b, a] = [await addCard(env.app, 'c'), await addCard(env.app, 'b'), await addCard(env.app, 'a')];
  const page = await panel(3);
  await page.keyboard.press('Meta+b');
  assert.equal(await title(page), 'Put this card on a board');
  assert.equal(await page.$('.dlg .list'), null);
  assert.equal(await page.textContent('.dlg label'), 'Name of the new board');
  // The 30-character limit of the name is tested with emoji in edges.test.mjs.
  assert.deepEqual(await page.$eval('.dlg input', (i) => [i.placeholder, document.activeElement === i]),
    ['for example  Bank, Addresses, Replies', true]);
  assert.equal(await hint(page), '↩ save · esc cancel');
  await page.keyboard.press('Enter');  // an empty name does nothing
  assert.equal(await title(page), 'Put this card on a board');
  await page.keyboard.type('  Bank ');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.card .meta').textContent === 'Bank');
  assert.deepEqual(await texts(page, '.tab'), ['All', 'Pinned', 'Bank']);
  assert.equal(await page.textContent('.search'), 'Type to search');  // the typing went to the field

  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+b');
  assert.deepEqual(await texts(page, '.dlg .list button'), ['1 · Bank']);
  assert.equal(await page.textContent('.dlg label'), 'or a new board');
  assert.equal(await hint(page), '↩ save · esc cancel · or click a board');
  await page.keyboard.type('bank');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.card.sel .meta').textContent === 'Bank');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+b');
  await page.click('.dlg .list button');
  await page.waitForFunction(() => document.querySelectorAll('.card .pin.on').length === 3);
  assert.equal(await page.textContent('.card.sel .body'), 'c');
  assert.deepEqual(doCalls(page).filter((d) => d.what === 'board'), [
    { what: 'board', id: a, word: 'Bank' }, { what: 'board', id: b, word: 'bank' }, { what: 'board', id: c, word: 'Bank' }]);
  assert.deepEqual((await api(env.app, 'state')).state.settings.boards, ['Bank']);
  await page.close();
});
