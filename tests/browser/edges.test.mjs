// The panel where work is easily lost: deleting in a row, long texts in the
// editor, the look view and a drag, results too long to send, long notices,
// input methods, shortcuts under other keyboard layouts and board names
// of emoji.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  setUp, openPage, addCard, clearAll, api, doCalls, cardCount, texts, intercept, waitFor,
} from './helpers.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => { await clearAll(env.app); });

// Adds cards oldest first, so the strip shows them in reverse; returns ids.
async function cards(...list) {
  const ids = [];
  for (const t of list) ids.push(await addCard(env.app, t));
  return ids;
}

// A panel showing n cards; change(kind, body, reply) may alter the core's replies.
async function panel(n, change) {
  const page = await openPage(env, '&view=panel', undefined,
    change && ((p) => intercept(p, async (kind, body, real) => change(kind, body, await real()))));
  await cardCount(page, n);
  return page;
}

const selected = (page) => page.$eval('.card.sel .body', (e) => e.textContent);
const title = (page) => page.textContent('.dlg h3');

// A key as a layout other than the Latin one gives it: the character differs,
// the physical key (code) is the same.
const pressAs = (page, key, code, meta) => page.evaluate(([key, code, meta]) => {
  document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, code, metaKey: meta, bubbles: true, cancelable: true }));
}, [key, code, meta]);

test('a delete selects the card that took the deleted card\'s place', async () => {
  await cards('one', 'two', 'three', 'four');
  const page = await panel(4);
  await page.keyboard.press('ArrowRight');
  assert.equal(await selected(page), 'three');
  await page.keyboard.press('Meta+Backspace');
  await cardCount(page, 3);
  assert.equal(await selected(page), 'two');
  await page.keyboard.press('Meta+Backspace');
  await cardCount(page, 2);
  assert.deepEqual(await texts(page, '.card .body'), ['four', 'one']);
  assert.equal(await selected(page), 'one');
  // At the end, the card before it.
  await page.keyboard.press('Meta+Backspace');
  await cardCount(page, 1);
  assert.equal(await selected(page), 'four');
  await page.close();
});

test('a long card is edited, looked at and dragged whole, and a shortened text is never kept', async () => {
  const long = 'Lorem ipsum dolor sit amet. '.repeat(2000).trim();  // 56,000 bytes
  const id = await addCard(env.app, long);
  let failFull = false;
  const page = await panel(1, (kind, body, r) => (kind === 'full' && failFull
    ? { ok: false, msg: 'That card is no longer in the history.' } : r));

  await page.keyboard.press(' ');
  await page.waitForFunction((n) => document.querySelector('.look').textContent.length === n, long.length);
  await page.keyboard.press(' ');

  await page.keyboard.press('Meta+t');
  await page.keyboard.press('e');
  await page.waitForSelector('.dlg textarea');
  assert.equal(await page.$eval('.dlg textarea', (t) => t.value), long);
  await page.keyboard.press('Escape');

  // Without the whole text there is no editor, so nothing shortened is kept.
  failFull = true;
  const mark = page.calls.length;
  await page.keyboard.press('Meta+t');
  await page.keyboard.press('e');
  await waitFor(() => page.calls.slice(mark).some((c) => c.kind === 'full'));
  await page.waitForSelector('#notice:not([hidden])');
  assert.equal(await page.$('.dlg'), null);
  assert.deepEqual(doCalls(page, mark), []);
  failFull = false;

  // A drag waits for the whole text; a preview is never dragged out.
  const drag = () => page.$eval('.card', (card) => {
    const dt = new DataTransfer();
    const ev = new DragEvent('dragstart', { dataTransfer: dt, bubbles: true, cancelable: true });
    card.dispatchEvent(ev);
    return { prevented: ev.defaultPrevented, text: dt.getData('text/plain') };
  });
  assert.deepEqual(await drag(), { prevented: true, text: '' });
  await page.hover('.card .body');
  await waitFor(async () => !(await drag()).prevented);
  assert.deepEqual(await drag(), { prevented: false, text: long });
  assert.equal(id.length > 0, true);
  await page.close();
});

test('a result too long to send keeps its dialog and says so', async () => {
  const huge = 'word '.repeat(220000);
  await cards('short text');
  const page = await panel(1, (kind, body, r) => (kind === 'do' && body.what === 'tool'
    ? { ...r, ok: true, text: huge, msg: '' } : r));
  await page.keyboard.press('Meta+t');
  await page.keyboard.press('1');
  await page.waitForFunction(() => document.querySelector('.dlg h3')?.textContent === 'Result');
  const mark = page.calls.length;
  for (const key of ['Enter', 'Meta+Enter']) {
    await page.keyboard.press(key);
    await page.waitForSelector('#notice.error:not([hidden])');
    assert.equal(await page.textContent('#notice'),
      'This text is too long to paste or keep from here. Copy a shorter part of it.');
    assert.equal(await title(page), 'Result');
    assert.equal(await page.$eval('.dlg .out', (o) => o.textContent.length), huge.length);
  }
  assert.deepEqual(doCalls(page, mark), []);
  await page.close();
});

test('a long notice wraps onto a second line instead of being cut', async () => {
  const page = await panel(0);
  const text = 'This is a long notice that says a great deal, far more than fits on one line of the panel at this width, and every word of it must stay readable.';
  const box = await page.evaluate((t) => {
    window.notice(t, true);
    const n = document.getElementById('notice');
    const lineHeight = parseFloat(getComputedStyle(n).lineHeight) || 18;
    return { lines: Math.round((n.clientHeight - 16) / lineHeight), cut: n.scrollWidth > n.clientWidth, text: n.textContent };
  }, text);
  assert.equal(box.text, text);
  assert.equal(box.cut, false);
  assert.ok(box.lines >= 2, 'the notice stays on one line');
  await page.close();
});

test('an input method composes the search', async () => {
  await cards('東京の天気', '日本語の本', 'plain words');
  const page = await panel(3);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'にほん', selectionStart: 3, selectionEnd: 3 });
  await page.waitForFunction(() => document.querySelector('.search').textContent === 'にほん');
  await cdp.send('Input.insertText', { text: '日本' });
  await cardCount(page, 1);
  assert.equal(await page.textContent('.search'), '日本');
  assert.equal(await page.textContent('.card .body'), '日本語の本');
  // Plain keys still search as before.
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.querySelector('.search').textContent === '日');
  await cardCount(page, 1);
  await page.close();
});

test('letter shortcuts follow the physical key under another layout', async () => {
  const [id] = await cards('pin me');
  const page = await panel(1);
  let mark = page.calls.length;
  await pressAs(page, 'з', 'KeyP', true);  // ⌘P on a Russian layout
  await waitFor(() => doCalls(page, mark).length > 0);
  assert.deepEqual(doCalls(page, mark), [{ what: 'pin', id }]);

  await pressAs(page, 'е', 'KeyT', true);  // ⌘T
  await page.waitForSelector('.dlg');
  assert.equal(await title(page), 'Change the text');
  await pressAs(page, 'у', 'KeyE', false);  // E in the tool dialog
  await page.waitForSelector('.dlg textarea');
  await page.keyboard.press('Escape');

  mark = page.calls.length;
  await pressAs(page, 'и', 'KeyB', true);  // ⌘B
  await page.waitForSelector('.dlg input');
  assert.equal(await title(page), 'Put this card on a board');
  await page.close();
});

test('a board name holds 30 characters, emoji included', async () => {
  const [id] = await cards('for a board');
  const page = await panel(1);
  await page.keyboard.press('Meta+b');
  await page.waitForSelector('.dlg input');
  await page.keyboard.insertText('🍎'.repeat(35));
  assert.equal(await page.$eval('.dlg input', (i) => Array.from(i.value).length), 30);
  const mark = page.calls.length;
  await page.keyboard.press('Enter');
  await waitFor(() => doCalls(page, mark).length > 0);
  assert.deepEqual(doCalls(page, mark), [{ what: 'board', id, word: '🍎'.repeat(30) }]);
  await waitFor(async () => ((await api(env.app, 'state')).state.settings.boards || []).includes('🍎'.repeat(30)));
  await page.close();
});

test('what the core says about keeping the data stays in view while it holds, unless hidden', async () => {
  const failing = 'Vantory cannot save your history (write history.json.tmp: No space left on device). It keeps trying.';
  const damaged = 'Vantory could not read all of its history: the file was damaged.';
  let warnings = [failing];
  const page = await panel(0, (kind, body, reply) => ({ ...reply, state: { ...reply.state, warnings } }));
  const shown = () => page.$eval('#warnings', (e) => (e.hidden ? '' : [...e.querySelectorAll('p')].map((p) => p.textContent).join('|')));
  // Each step: what the core says, what the page then shows.
  const refresh = async (want) => {
    await page.evaluate(() => window.cbRefresh());
    await page.waitForFunction((want) => {
      const e = document.querySelector('#warnings');
      return (e.hidden ? '' : [...e.querySelectorAll('p')].map((p) => p.textContent).join('|')) === want;
    }, want);
  };
  assert.equal(await shown(), failing);
  await refresh(failing);  // stays through later replies
  await page.getByRole('button', { name: 'Hide the warnings' }).click();
  assert.equal(await shown(), '');
  await refresh('');  // hidden while it says the same
  warnings = [damaged, failing];
  await refresh(`${damaged}|${failing}`);  // something new shows again
  warnings = null;
  await refresh('');  // gone once it no longer holds
  await page.close();
});
