// The settings window in Chromium against a running Vantory: its sections,
// switches, choices, colours, shortcut recording, tables, the two-click
// clears and the polling rule. Timers run on a fake clock where they matter.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  setUp, openPage, addCard, clearAll, api, doCalls, texts, intercept, waitFor, pageURL,
} from './helpers.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => {
  await clearAll(env.app);
  for (const [key, value] of [['theme', 'navy'], ['hotkey', 'backtick'], ['paused', false], ['keepDays', 0], ['maxItems', 5000]]) {
    await api(env.app, 'set', { key, value });
  }
});

// The settings window with its timers on a paused fake clock.
async function settings(prepare) {
  const page = await openPage(env, '&view=settings', { width: 940, height: 680 }, async (p) => {
    await p.clock.install();
    await p.clock.pauseAt(Date.now() + 1000);
    if (prepare) await prepare(p);
  });
  await page.waitForFunction(() => document.querySelector('.ver').textContent === 'Version 0.5.0');
  return page;
}

const setCalls = (page, since = 0) => page.calls.slice(since).filter((c) => c.kind === 'set').map((c) => c.body);
const stateCalls = (page) => page.calls.filter((c) => c.kind === 'state').length;
const visible = (page, sel) => page.$$eval(sel, (els) => els.filter((e) => e.offsetParent).map((e) => e.textContent));
const noticeIs = (page, text) => page.waitForFunction(
  (t) => !document.querySelector('#notice').hidden && document.querySelector('#notice').textContent === t, text);
const row = (page, label) => page.locator('.row', { hasText: new RegExp('^' + label) });

test('the side bar and the three sections', async () => {
  const id = await addCard(env.app, 'pasted once');
  await addCard(env.app, 'pinned');
  await api(env.app, 'do', { what: 'pin', id: (await api(env.app, 'list', { q: 'pinned' })).items[0].id });
  await api(env.app, 'do', { what: 'paste', id });
  await api(env.app, 'set', { key: 'hotkey', value: 'dbl_ctrl' });
  const page = await settings();
  assert.deepEqual(await texts(page, '.side > *'),
    ['Vantory', 'Version 0.5.0', 'Home', 'Privacy', 'Help', 'Everything you copy stays on this Mac. Nothing is sent anywhere.']);
  assert.equal(await page.$eval('.nav.on', (b) => [b.textContent, getComputedStyle(b).backgroundColor, getComputedStyle(b).color].join()),
    'Home,rgb(47, 107, 240),rgb(255, 255, 255)');
  assert.deepEqual(await visible(page, 'h2, .lead'), ['Home', 'Keeps everything you copy, so you can paste it again later.']);
  assert.deepEqual(await visible(page, '.box h3'), ['One permission is needed', 'Open the history', 'Colour and size',
    'Or any colour of your own', 'AI', 'Spreadsheets', 'Pictures and screenshots', 'How much to keep', 'Boards', 'Your numbers']);
  assert.equal(await page.$eval('.box', (b) => b.textContent.slice(24)),
    'To paste a card straight into the app you are using, macOS has to allow Vantory under Accessibility. Without it, a card is copied and you press ⌘V yourself.Give permission…');
  assert.equal(await row(page, 'Shortcut that opens').locator('.hint').textContent(), 'In use now: ⌃⌃ (Control twice, quickly)');
  const hotkey = await page.$eval('.box:nth-of-type(2) select', (s) => [s.options.length, s.value]);
  assert.deepEqual(hotkey, [14, 'dbl_ctrl']);
  const why = (await api(env.app, 'state')).state.aiWhy;
  assert.equal(await page.textContent('.box:has(h3:text-is("AI")) p'), 'Not available ' + why);
  assert.equal(await page.textContent('.box:has(h3:text-is("How much to keep")) p.hint'), 'In the history now: 2 cards, 1 pinned.');
  assert.deepEqual(await texts(page, '.box:has(h3:text-is("Your numbers")) tr'), [
    'TodayLast 7 daysSince you started', 'Pasted from the history111', 'Things copied and kept222',
    'pasted once1 time']);
  assert.equal(await page.textContent('.box:has(h3:text-is("Your numbers")) p'), 'Pasted most often');

  await page.click('.nav >> text=Privacy');
  assert.deepEqual(await visible(page, 'h2, .lead'), ['Privacy', 'You decide what is kept. Nothing leaves this Mac.']);
  assert.deepEqual(await visible(page, '.box h3'), ['Pause', 'Never keep what is copied in these apps', 'Clear the history']);
  await page.click('.nav >> text=Help');
  assert.deepEqual(await visible(page, 'h2, .lead'),
    ['Help', 'Press ⌃⌃ in any app to open the history. Help: support@hollisworks.com']);
  assert.deepEqual(await visible(page, '.box h3'),
    ['In the history', 'Fill-in cards', 'Paste stack: several things, in order', 'Something missing?']);
  assert.deepEqual(await visible(page, '.keys td:first-child'),
    ['type', '← →', '↩', '⇧↩', '⌘1–⌘9', '⌘T', 'space', '⌘P', '⌘B', '⌘K', '⌘M', 'drag', '⌘⌫']);
  const mark = page.calls.length;
  await page.click('text=Request a feature…');
  await api(env.app, 'set', { key: 'hotkey', value: 'backtick' });
  await page.clock.runFor(3000);
  await page.waitForFunction(() => document.querySelector('section:not([hidden]) .lead').textContent.startsWith('Press ` in'));
  await page.click('.nav >> text=Home');
  await page.click('text=Give permission…');
  await waitFor(() => doCalls(page, mark).length === 2);
  assert.deepEqual(doCalls(page, mark), [{ what: 'feature' }, { what: 'permission' }]);
  await page.close();
});

test('switches send their settings and show what the core keeps', async () => {
  const page = await settings();
  const before = (await api(env.app, 'state')).state;
  for (const [label, key] of [
    ['Paste straight away when I choose a card', 'pasteOnSelect'],
    ['Show the AI actions on cards', 'ai'],
    ['Keep cells copied in Excel or Numbers as text, not as a picture', 'cellsAsText'],
    ['Add screenshots to the history as soon as they are saved', 'screenshots'],
    ['Also put a new screenshot on the clipboard, ready to paste', 'shotToClip'],
    ['Read the words in pictures, so search finds them', 'readPictures'],
    ['Stop keeping what I copy, until I switch this off', 'paused'],
    ['Start Vantory when I log in', 'login'],
  ]) {
    const was = key === 'login' ? before.login : before.settings[key];
    const mark = page.calls.length;
    if (key === 'paused') await page.click('.nav >> text=Privacy');
    const sw = row(page, label).locator('input.sw');
    assert.equal(await sw.isChecked(), was, label);
    await sw.click();
    await waitFor(async () => {
      const s = (await api(env.app, 'state')).state;
      return (key === 'login' ? s.login : s.settings[key]) === !was;
    });
    assert.deepEqual(setCalls(page, mark), [{ key, value: !was }]);
    assert.equal(await waitFor(async () => (await sw.isChecked()) === !was), true, label);
    await sw.click();  // and back
    await waitFor(() => setCalls(page, mark).length === 2);
    if (key === 'paused') await page.click('.nav >> text=Home');
  }
  await page.close();

  // A refused setting shows the core's message and the stored value again.
  const refusing = await settings((p) => intercept(p, async (kind, body, real) => {
    if (kind !== 'set') return real();
    const r = await real({ url: pageURL(env.app).replace(/\/\?.*/, '/api/state'), postData: '{}' });
    return { ...r, ok: false, msg: 'That did not work.' };
  }));
  const sw = row(refusing, 'Show the AI actions on cards').locator('input.sw');
  assert.equal(await sw.isChecked(), true);
  await sw.click();
  await noticeIs(refusing, 'That did not work.');
  assert.equal(await refusing.$eval('#notice', (n) => n.className), 'error');
  assert.equal(await sw.isChecked(), true);
  await refusing.close();
});

test('choices send their values; a stored value not offered selects none', async () => {
  await api(env.app, 'set', { key: 'keepDays', value: 45 });
  const page = await settings();
  const keep = row(page, 'Keep cards for').locator('select');
  const most = row(page, 'Keep at most').locator('select');
  assert.equal(await keep.evaluate((s) => s.selectedIndex), -1);
  assert.deepEqual(await keep.locator('option').allTextContents(), ['For ever', '7 days', '30 days', '90 days', '1 year']);
  assert.deepEqual(await most.locator('option').allTextContents(), ['500 cards', '1,000 cards', '5,000 cards', '20,000 cards', 'No limit']);
  assert.equal(await most.inputValue(), '5000');
  const mark = page.calls.length;
  await page.selectOption('.box:nth-of-type(2) select', 'opt_space');
  await row(page, 'Size of the history').locator('select').selectOption('large');
  await row(page, 'Cards').locator('select').selectOption('auto');
  await keep.selectOption('30');
  await most.selectOption('0');
  await waitFor(() => setCalls(page, mark).length === 5);
  assert.deepEqual(setCalls(page, mark), [
    { key: 'hotkey', value: 'opt_space' }, { key: 'size', value: 'large' }, { key: 'cards', value: 'auto' },
    { key: 'keepDays', value: 30 }, { key: 'maxItems', value: 0 }]);
  await page.waitForFunction(() => document.querySelector('.box:nth-of-type(2) .hint').textContent === 'In use now: ⌥Space');
  const s = (await api(env.app, 'state')).state.settings;
  assert.deepEqual([s.size, s.cards, s.keepDays, s.maxItems], ['large', 'auto', 30, 0]);
  await api(env.app, 'set', { key: 'size', value: 'medium' });
  await api(env.app, 'set', { key: 'cards', value: 'light' });
  await page.close();
});

test('colours: swatches, the palette, the colour code and the picker', async () => {
  const page = await settings();
  assert.deepEqual(await visible(page, '.swatch'), ['Navy', 'Blue', 'Green', 'Teal', 'Purple', 'Maroon', 'Black', 'Light']);
  assert.deepEqual(await texts(page, '.swatch.on'), ['Navy']);
  const mark = page.calls.length;
  await page.click('.swatch >> text=Green');
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.side')).backgroundColor === 'rgb(11, 90, 60)');
  assert.deepEqual(await texts(page, '.swatch.on'), ['Green']);

  // The palette: hues by 30 degrees in four rows; these worked out by hand.
  const palette = await page.$$eval('.palette button', (bs) => bs.map((b) => b.title));
  assert.equal(palette.length, 48);
  assert.deepEqual([0, 7, 16, 25, 26, 47].map((i) => palette[i]),
    ['#6b0f0f', '#0f3d6b', '#11ac11', '#ff8000', '#ffff00', '#fb60ad']);
  // Each is named by its colour, for those who do not see it.
  const names = await page.$$eval('.palette button', (bs) => bs.map((b) => b.getAttribute('aria-label')));
  assert.deepEqual([0, 7, 16, 25, 26, 47].map((i) => names[i]),
    ['Dark red', 'Dark azure', 'Deep green', 'Orange', 'Yellow', 'Light rose']);
  assert.equal(new Set(names).size, 48);
  await page.click('.palette button:nth-child(26)');
  await page.waitForSelector('.palette button.on');
  assert.deepEqual(await page.$$eval('.palette button[aria-pressed=true]', (bs) => bs.map((b) => b.title)), ['#ff8000']);
  assert.equal(await page.getAttribute('.swatch[data-theme=custom]', 'aria-pressed'), 'true');
  assert.equal(await page.$eval('.palette button.on', (b) => [b.title, getComputedStyle(b).outlineWidth, getComputedStyle(b).outlineColor].join()),
    '#ff8000,3px,rgb(255, 176, 32)');
  assert.deepEqual(await texts(page, '.swatch.on'), ['My own']);
  assert.equal(await page.inputValue('input.code'), '#FF8000');
  assert.equal(await page.inputValue('input[type=color]'), '#ff8000');

  // Six digits without # and ↩; the field keeps what was typed while it has the focus.
  await page.fill('input.code', '1e4fd0');
  await page.press('input.code', 'Enter');
  await page.waitForFunction(() => document.querySelector('.palette button.on') === null);
  assert.equal(await page.inputValue('input.code'), '1e4fd0');
  await page.click('h2');
  assert.equal(await page.inputValue('input.code'), '#1E4FD0');
  await page.fill('input.code', '  ');
  await page.click('text=Use this colour');
  await noticeIs(page, 'Give the colour as # and six characters, for example #1E4FD0.');
  await page.$eval('input[type=color]', (i) => { i.value = '#123456'; i.dispatchEvent(new Event('change')); });
  await waitFor(() => setCalls(page, mark).length === 5);
  assert.deepEqual(setCalls(page, mark), [
    { key: 'theme', value: 'green' }, { key: 'themeColour', value: '#ff8000' }, { key: 'themeColour', value: '#1e4fd0' },
    { key: 'themeColour', value: '' }, { key: 'themeColour', value: '#123456' }]);
  await page.click('.swatch >> text=My own');
  await waitFor(() => setCalls(page, mark).length === 6);
  assert.deepEqual(setCalls(page, mark).at(-1), { key: 'theme', value: 'custom' });
  await page.close();
});

test('recording a shortcut of one\'s own', async () => {
  const page = await settings();
  const button = page.locator('button', { hasText: /^(Record my own…|Cancel)$/ });
  const recordRow = page.locator('.row', { has: button });
  const record = async () => {
    await button.click();
    assert.equal(await button.textContent(), 'Cancel');
    assert.equal(await recordRow.locator('.grow').textContent(), 'Press the keys now, for example ⌃⌥C. Esc cancels.');
  };
  let mark = page.calls.length;
  await record();
  assert.equal(await button.evaluate((b) => document.activeElement === b), false);
  await page.keyboard.press('Escape');
  assert.equal(await button.textContent(), 'Record my own…');
  await record();
  await button.click();
  assert.equal(await recordRow.locator('.grow').textContent(), 'Or use any keys you like: click Record, then press them together.');
  await record();
  await page.keyboard.press('Enter');
  assert.equal(await recordRow.locator('.grow').textContent(),
    'That key cannot be used in a shortcut. Try a letter, a number or a function key.');
  assert.deepEqual(setCalls(page, mark), []);

  // A key the core refuses: its message as an error.
  await record();
  await page.keyboard.down('Shift');  // a modifier alone waits for the real key
  assert.equal(await button.textContent(), 'Cancel');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Shift');
  await waitFor(() => setCalls(page, mark).length === 1);
  assert.deepEqual(setCalls(page, mark), [{ key: 'hotkeyCustom', value: { key: 0, mods: 2, label: '⇧A' } }]);
  await page.waitForFunction(() => document.querySelector('#notice').classList.contains('error'));
  assert.equal(await button.textContent(), 'Record my own…');

  for (const [press, value] of [
    ['F6', { key: 97, mods: 0, label: 'F6' }],
    ['Meta+Shift+Digit5', { key: 23, mods: 3, label: '⇧⌘5' }],
    ['Control+Backquote', { key: 50, mods: 8, label: '⌃`' }],
    ['Control+Alt+Slash', { key: 44, mods: 12, label: '⌃⌥/' }],
    ['Control+Alt+Space', { key: 49, mods: 12, label: '⌃⌥Space' }],
    ['Control+Alt+KeyK', { key: 40, mods: 12, label: '⌃⌥K' }],
  ]) {
    mark = page.calls.length;
    await record();
    await page.keyboard.press(press);
    await waitFor(() => setCalls(page, mark).length === 1);
    assert.deepEqual(setCalls(page, mark), [{ key: 'hotkeyCustom', value }], press);
    await noticeIs(page, 'The history now opens with ' + value.label + '.');
  }
  await page.waitForFunction(() => document.querySelector('.box:nth-of-type(2) .hint').textContent === 'In use now: ⌃⌥K');
  assert.deepEqual(await page.$eval('.box:nth-of-type(2) select', (s) => [s.value, s.selectedOptions[0].textContent]),
    ['custom', '⌃⌥K (my own)']);
  await page.close();
});

test('boards, excluded apps and the two-click clears', async () => {
  await addCard(env.app, 'from notes', 'Notes');
  const page = await settings();
  const boards = '.box:has(h3:text-is("Boards")) tr';
  assert.deepEqual(await texts(page, boards), ['No boards yet.']);
  const id = (await api(env.app, 'list', {})).items[0].id;
  await api(env.app, 'do', { what: 'board', id, word: 'Bank' });
  await page.clock.runFor(3000);
  await waitFor(async () => (await texts(page, boards)).join() === 'Bankopens with ⌃⌥1Remove');
  assert.deepEqual(await texts(page, boards), ['Bankopens with ⌃⌥1Remove']);
  await page.click(boards + ' button');
  await noticeIs(page, 'The board was removed. Its cards are still pinned.');
  assert.deepEqual(await texts(page, boards), ['No boards yet.']);

  await page.click('.nav >> text=Privacy');
  const apps = '.box:has(h3:text-is("Never keep what is copied in these apps"))';
  assert.equal((await texts(page, apps + ' tr')).length, 8);
  assert.equal(await page.textContent(apps + ' tr'), '1Passwordcom.1password.1passwordRemove');
  const mark = page.calls.length;
  await page.click(apps + ' tr >> nth=0 >> button');
  await waitFor(async () => (await texts(page, apps + ' tr')).length === 7);
  assert.deepEqual(await texts(page, apps + ' option'), ['Notes']);
  await page.click(apps + ' button >> text=Add');
  await waitFor(async () => (await texts(page, apps + ' tr')).length === 8);
  assert.deepEqual(await texts(page, apps + ' option'), ['Copy something in the app first, then it is offered here']);
  await page.click(apps + ' button >> text=Add');  // nothing to add
  assert.deepEqual(doCalls(page, mark), [
    { what: 'include', word: 'com.1password.1password' }, { what: 'exclude', word: 'test.Notes', name: 'Notes' }]);
  await api(env.app, 'do', { what: 'include', word: 'test.Notes' });
  await api(env.app, 'do', { what: 'exclude', word: 'com.1password.1password', name: '1Password' });

  const clear = page.locator('button', { hasText: /^(Clear|Click again to confirm)$/ });
  const clearAllButton = page.locator('.row', { hasText: 'Remove everything' }).locator('button');
  await clear.click();
  assert.equal(await clear.textContent(), 'Click again to confirm');
  await page.clock.runFor(4000);
  assert.equal(await clear.textContent(), 'Clear');
  await clear.click();
  await page.clock.runFor(3900);
  await clear.click();
  assert.equal(await clear.textContent(), 'Clear');
  await noticeIs(page, 'The history was cleared.');
  await clearAllButton.click();
  assert.equal(await clearAllButton.textContent(), 'Click again to confirm');
  await clearAllButton.click();
  assert.equal(await clearAllButton.textContent(), 'Clear all');
  await waitFor(() => doCalls(page, mark).length === 4);
  assert.deepEqual(doCalls(page, mark).slice(2), [{ what: 'clear', word: '' }, { what: 'clear', word: 'all' }]);
  // The calls are counted as the page sends them: the clearing may still be under way.
  assert.ok(await waitFor(async () => (await api(env.app, 'state')).state.total === 0), 'the history was not cleared');
  await page.close();
});

test('polls every 3 seconds, but not while a choice or a field has the focus', async () => {
  const page = await settings();
  await page.click('.nav >> text=Privacy');
  const paused = row(page, 'Stop keeping what I copy').locator('input.sw');
  let n = stateCalls(page);
  await page.clock.runFor(2900);
  assert.equal(stateCalls(page), n);
  await api(env.app, 'set', { key: 'paused', value: true });
  await page.clock.runFor(100);
  await waitFor(() => stateCalls(page) === n + 1);
  // The poll's reply is drawn once it arrives.
  assert.equal(await waitFor(() => paused.isChecked()), true);

  await page.click('.nav >> text=Home');
  for (const sel of ['.row:has-text("Keep cards for") select', 'input.code']) {
    await page.focus(sel);
    n = stateCalls(page);
    await page.clock.runFor(9000);
    assert.equal(stateCalls(page), n, sel);
  }
  await page.click('h2');
  n = stateCalls(page);
  await page.clock.runFor(3000);
  await waitFor(() => stateCalls(page) === n + 1);
  await page.close();
});

// Under the Linux desktop the page names what a Linux user has: no Mac, no
// Mac key symbols, no menu bar, System Settings or Accessibility. The
// shortcut choices' labels come from the core, whose own tables are tested
// beside it.
test('under the Linux desktop no text of the page names the Mac', async () => {
  await addCard(env.app, 'a card');
  const macWords = /\bMac\b|macOS|Apple|⌘|⌥|⌃|⇧|menu bar|menu-bar|System Settings|Accessibility|\bDock\b/;
  const textsOf = (page) => page.evaluate(() => {
    const out = [];
    for (const e of document.body.querySelectorAll('*')) {
      if (['SCRIPT', 'STYLE', 'OPTION'].includes(e.tagName)) continue;
      for (const n of e.childNodes) if (n.nodeType === 3 && n.textContent.trim()) out.push(n.textContent);
      for (const a of ['title', 'placeholder', 'aria-label']) if (e.getAttribute(a)) out.push(e.getAttribute(a));
    }
    return out;
  });
  const views = [['&view=settings&desktop=linux', { width: 940, height: 680 }],
    ['&view=panel&desktop=linux', { width: 1200, height: 330 }]];
  for (const [extra, size] of views) {
    const page = await openPage(env, extra, size);
    await page.waitForFunction(() => document.querySelector(
      document.body.classList.contains('panel') ? '.card' : '.ver'));
    const found = (await textsOf(page)).filter((t) => macWords.test(t));
    assert.deepEqual(found, [], extra);
    await page.close();
  }
});

// Wherever the page names a key, a Linux user reads the name on the
// keyboard: Enter, Backspace, Ctrl+Alt+C. The Wayland desktop speaks the
// Linux words.
test('under the Linux desktop, as under Wayland, keys go by their Linux names', async () => {
  const id = await addCard(env.app, 'Dear {name}');
  await api(env.app, 'do', { what: 'pin', id });
  for (const desktop of ['linux', 'wayland']) {
    const panel = await openPage(env, '&view=panel&desktop=' + desktop);
    await panel.waitForSelector('.card');
    assert.deepEqual(await texts(panel, '.hints span'), ['Enter paste', 'Shift+Enter paste as plain text',
      'Ctrl+1–9 quick paste', 'Space look', 'Ctrl+P pin', 'Ctrl+B board', 'Ctrl+K AI',
      'Ctrl+M or the round tick: choose several', 'Ctrl+S paste stack', 'Ctrl+Backspace delete', 'Tab next board',
      'Ctrl+, settings', 'Esc close'], desktop);
    await panel.keyboard.press('Enter');
    await panel.waitForSelector('.dlg');
    assert.deepEqual([await panel.textContent('.dlg h3'), await panel.textContent('.dlg .hint')],
      ['Fill in, then press Enter', 'Enter paste · Esc cancel'], desktop);
    await panel.keyboard.press('Escape');
    await panel.close();

    const page = await openPage(env, '&view=settings&desktop=' + desktop, { width: 940, height: 680 });
    await page.waitForFunction(() => document.querySelector('.ver').textContent === 'Version 0.5.0');
    assert.deepEqual(await texts(page, '.keys kbd'), ['← →', 'Enter', 'Shift+Enter', 'Ctrl+1–9', 'Ctrl+T', 'Space',
      'Space', 'Esc', 'Ctrl+P', 'Ctrl+B', 'Ctrl+Alt+1', 'Ctrl+Alt+9', 'Ctrl+K', 'Ctrl+M', 'Enter', 'Ctrl+Backspace'], desktop);
    // The spreadsheets named are the Linux ones.
    assert.ok(await page.isVisible('text=Keep cells copied in LibreOffice Calc or Gnumeric as text'), desktop);
    await page.click('button >> text=Record my own…');
    assert.equal(await page.textContent('.recording'), 'Press the keys now, for example Ctrl+Alt+C. Esc cancels.');
    await page.keyboard.press('Escape');
    await page.close();
  }
});

// Home says what works on this desktop, as the core's snapshot tells it:
// nothing under the simulated backend, a line each for the clipboard, the
// hotkeys and pasting elsewhere, and the command to bind where the desktop
// binds nothing, selected whole with one click.
test('lines on what works on this desktop, and the command to bind', async () => {
  const command = "'/opt/my apps/vantory' --toggle";
  const cases = [
    [null, []],
    [{ watching: 'x11', hotkey: 'x11', paste: 'x11' }, ['Clipboard: every copy is seen and kept.',
      'Hotkeys: work in every application.', 'Paste: Vantory types the paste keys for you.']],
    [{ watching: 'dataControl', hotkey: 'bindSway', paste: 'virtualKeyboard' }, [
      'Clipboard: watched through data control, so every copy is kept.', 'Hotkeys: bound in sway.',
      'Paste: typed for you through a virtual keyboard.']],
    [{ watching: 'dataControl', hotkey: 'bindCommand', paste: 'pressCtrlV', command }, [
      'Clipboard: watched through data control, so every copy is kept.',
      'Hotkeys: this desktop binds none for Vantory. In its keyboard settings, bind a shortcut to this command: '
        + command + ' For the paste stack, the same with --stack in place of --toggle; for board 1 to 9, --board and its number.',
      'Paste: press Ctrl+V yourself.']],
    [{ watching: 'dataControl', hotkey: 'bindKDE', paste: 'askedOnce', command }, [
      'Clipboard: watched through data control, so every copy is kept.',
      'Hotkeys: the desktop has not bound them. In System Settings › Shortcuts, choose Add New › Command or Script and give it this command: '
        + command + ' For the paste stack, the same with --stack in place of --toggle; for board 1 to 9, --board and its number.',
      'Paste: asked once']],
    [{ watching: 'dataControl', hotkey: 'portal', paste: 'portal' }, [
      'Clipboard: watched through data control, so every copy is kept.',
      'Hotkeys: bound by the desktop through its shortcuts portal.',
      'Paste: typed for you through the desktop\'s remote control portal.']],
    // A word this page does not know says nothing rather than something wrong.
    [{ watching: 'somethingNew', hotkey: 'bindHyprland' }, ['Hotkeys: bound in Hyprland.']],
  ];
  for (const [abilities, lines] of cases) {
    const page = await settings((p) => intercept(p, async (kind, body, real) => {
      const r = await real();
      if (r.state && abilities) r.state.abilities = abilities;
      return r;
    }));
    assert.deepEqual(await texts(page, '.abilities p'), lines, JSON.stringify(abilities));
    assert.equal(await page.isVisible('.abilities'), lines.length > 0);
    if (abilities?.command) {
      await page.click('.abilities code');
      assert.equal(await page.evaluate(() => getSelection().toString()), command);
    }
    await page.close();
  }
});

// On GNOME the lines say how the clipboard, the shortcut and pasting work,
// and where GNOME's own keybinding is the way, a button beside them adds
// it, or removes it once added; it asks only when pressed.
test('on GNOME the shortcut is added to GNOME, and removed, by a button', async () => {
  const cases = [
    [{ watching: 'xwaylandMirror', hotkey: 'addToGnome', paste: 'askedOnce' },
      ['Watching: through Xwayland', 'Hotkey: add it to GNOME', 'Paste: asked once'], 'Add the shortcut to GNOME', true],
    [{ watching: 'xwaylandMirror', hotkey: 'addedToGnome', paste: 'pressCtrlV' },
      ['Watching: through Xwayland', 'Hotkey: added to GNOME', 'Paste: press Ctrl+V yourself.'], 'Remove the shortcut from GNOME', false],
    [{ watching: 'xwaylandMirror', hotkey: 'portal', paste: 'askedOnce' },
      ['Watching: through Xwayland', 'Hotkeys: bound by the desktop through its shortcuts portal.', 'Paste: asked once'], null],
  ];
  for (const [abilities, lines, button, add] of cases) {
    const asked = [];
    const page = await settings((p) => intercept(p, async (kind, body, real) => {
      if (kind === 'do' && body.what === 'gnomeShortcut') asked.push(body.value);
      const r = await real();
      if (r.state) r.state.abilities = abilities;
      return r;
    }));
    assert.deepEqual(await texts(page, '.abilities p'), lines, JSON.stringify(abilities));
    assert.equal(await page.isVisible('.gnome-shortcut'), button !== null);
    if (button) {
      assert.equal(await page.textContent('.gnome-shortcut button'), button);
      assert.deepEqual(asked, []);
      await page.click('.gnome-shortcut button');
      assert.ok(await waitFor(() => asked.length === 1), 'the button asked nothing');
      assert.deepEqual(asked, [add]);
    }
    await page.close();
  }
});
