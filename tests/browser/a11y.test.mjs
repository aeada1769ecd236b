// Accessibility of the page: axe-core's WCAG 2.1 A and AA rules over the
// panel, its dialogs and each settings section in two themes (and its
// contrast rules in every theme and card style), and, from Chromium's own
// accessibility tree, a name for every control and the selected card as a
// screen reader hears it.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import {
  setUp, openPage, addCard, clearAll, api, cardCount, intercept, waitFor,
} from './helpers.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const WCAG = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => {
  await clearAll(env.app);
  for (const [key, value] of [['theme', 'navy'], ['cards', 'light'], ['ai', true]]) {
    await api(env.app, 'set', { key, value });
  }
});

// The violations axe finds in the page as it stands, as readable lines.
async function violations(page, rules) {
  if (!(await page.evaluate(() => !!window.axe))) {
    await page.addScriptTag({ path: AXE });
    // The page has no icon font; axe's guess at icon ligatures would take a
    // short word (a blank's name on a card) for an icon and leave it out of
    // the text that a name must hold.
    await page.evaluate(() => window.axe.configure({
      checks: [{ id: 'label-content-name-mismatch', options: { occurrenceThreshold: 0 } }],
    }));
  }
  const found = await page.evaluate(async (options) => {
    const r = await window.axe.run(document, options);
    // A card that the strip cuts off shows only some of its words: whether
    // its name holds what it shows is judged while it is all in view.
    const inView = (sel) => {
      const b = document.querySelector(sel).getBoundingClientRect();
      return b.left >= 0 && b.right <= innerWidth;
    };
    for (const v of r.violations) {
      if (v.id === 'label-content-name-mismatch') v.nodes = v.nodes.filter((n) => inView(n.target[0]));
    }
    return r.violations.filter((v) => v.nodes.length).map((v) => `${v.id} (${v.impact}) ×${v.nodes.length}: ` +
      v.nodes.slice(0, 3).map((n) => n.target.join(' ') + ' ' + (n.failureSummary || '').split('\n')[1]).join(' | '));
  }, rules ? { runOnly: { type: 'rule', values: rules } } : { runOnly: { type: 'tag', values: WCAG } });
  return found;
}

// Chromium's accessibility tree of the page, and the focused node in it.
async function axTree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes;
}
const focusedIn = (nodes) => nodes.filter((n) => n.properties?.some((p) => p.name === 'focused' && p.value.value)).pop();

// The controls in Chromium's accessibility tree that have no name.
async function unnamed(page) {
  const nodes = await axTree(page);
  const controls = new Set(['button', 'textbox', 'combobox', 'listbox', 'option', 'switch', 'checkbox', 'link',
    'tab', 'radio', 'slider', 'spinbutton', 'searchbox', 'menuitem', 'ColorWell', 'PopUpButton', 'ComboBoxSelect',
    'ComboBoxMenuButton', 'TextField', 'ListBox', 'dialog']);
  return nodes.filter((n) => !n.ignored && controls.has(n.role?.value) && !String(n.name?.value || '').trim())
    .map((n) => n.role.value);
}

async function clean(page, view) {
  assert.deepEqual(await violations(page), [], view);
  assert.deepEqual(await unnamed(page), [], view + ': controls without a name');
}

// The language model counts as ready; the first card becomes a files card
// and the second a picture.
async function panel(n) {
  const page = await openPage(env, '&view=panel', undefined, (p) => intercept(p, async (kind, body, real) => {
    const r = await real();
    if (r.state) r.state.aiReady = true;
    if (kind === 'list' && r.items?.length > 2) {
      r.items[0] = { ...r.items[0], kind: 'files', files: ['/home/mila/report.pdf', '/home/mila/notes.txt'] };
      r.items[1] = { ...r.items[1], kind: 'image', preview: '', w: 640, h: 480, words: true };
    }
    if (kind === 'do' && body.what === 'tool') Object.assign(r, { ok: true, text: 'CHANGED TEXT' });
    return r;
  }));
  await cardCount(page, n);
  return page;
}

async function thirtyCards() {
  for (let i = 1; i <= 30; i++) await addCard(env.app, `card ${i} {name} with some text to read`, i % 2 ? 'Notes' : 'Terminal');
  const { items } = await api(env.app, 'list', {});
  await api(env.app, 'do', { what: 'pin', id: items[5].id });
  await api(env.app, 'do', { what: 'board', id: items[6].id, word: 'Bank' });
  await api(env.app, 'do', { what: 'stack', id: items[7].id });
}

for (const theme of ['navy', 'light']) {
  test(`the panel, its search and every dialog pass in ${theme}`, async () => {
    await thirtyCards();
    await api(env.app, 'set', { key: 'theme', value: theme });
    const page = await panel(30);
    await page.keyboard.press('Meta+M');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('.card.chosen'));
    await clean(page, 'panel');
    await page.keyboard.press('Shift+F10');
    await page.waitForFunction(() => document.activeElement.closest('[role=toolbar]'));
    await clean(page, 'card actions');
    await page.keyboard.press('Escape');

    await page.keyboard.type('card 1');
    await page.waitForFunction(() => document.querySelector('.info').textContent.endsWith(' · 12 cards'));
    await clean(page, 'search results');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await cardCount(page, 30);

    await page.keyboard.press('Space');
    await page.waitForFunction(() => !document.querySelector('.look').hidden);
    await clean(page, 'look view');
    await page.keyboard.press('Escape');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');

    const dialog = async (open, view) => {
      await open();
      await page.waitForSelector('.dlg');
      await clean(page, view);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.dlg', { state: 'detached' });
    };
    await dialog(() => page.keyboard.press('Meta+K'), 'AI choice');
    await dialog(() => page.keyboard.press('Meta+T'), 'tool choice');
    await dialog(async () => {
      await page.keyboard.press('Meta+T');
      await page.keyboard.press('1');
      await page.waitForSelector('.dlg .out');
    }, 'tool result');
    await dialog(async () => {
      await page.keyboard.press('Meta+T');
      await page.keyboard.press('e');
      await page.waitForSelector('.dlg textarea');
    }, 'editor');
    await dialog(() => page.keyboard.press('Meta+B'), 'board');
    await dialog(async () => {
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');  // the pinned card
      await page.keyboard.press('Enter');
    }, 'blanks');
    await page.close();
  });
}

for (const theme of ['navy', 'light']) {
  test(`each settings section passes in ${theme}`, async () => {
    await addCard(env.app, 'from the browser', 'Browser');
    await api(env.app, 'do', { what: 'exclude', word: 'test.Vault', name: 'Vault' });
    await api(env.app, 'do', { what: 'board', id: (await api(env.app, 'list', {})).items[0].id, word: 'Bank' });
    await api(env.app, 'set', { key: 'theme', value: theme });
    const page = await openPage(env, '&view=settings', { width: 940, height: 680 });
    await page.waitForFunction(() => document.querySelector('.ver').textContent === 'Version 0.5.0');
    for (const section of ['Home', 'Privacy', 'Help']) {
      await page.click(`.nav >> text=${section}`);
      await clean(page, section);
    }
    await api(env.app, 'do', { what: 'include', word: 'test.Vault' });
    await page.close();
  });
}

// Contrast alone, in the other themes, both card styles and colours of the
// user's own (light, dark, and amber, whose highlight turns white).
test('text and controls have contrast in every theme and card style', async () => {
  await thirtyCards();
  const page = await panel(30);
  await page.keyboard.press('Meta+M');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+F10');  // the card's actions in sight
  await page.waitForFunction(() => document.activeElement.closest('[role=toolbar]'));
  const settingsPage = await openPage(env, '&view=settings', { width: 940, height: 680 });
  const themes = ['navy', 'blue', 'green', 'teal', 'purple', 'maroon', 'black', 'light',
    ['custom', '#f0e68c'], ['custom', '#1e4fd0'], ['custom', '#d08020'], ['custom', '#b0b0b0']];
  for (const cards of ['light', 'dark']) {
    await api(env.app, 'set', { key: 'cards', value: cards });
    for (const t of themes) {
      const [theme, colour] = Array.isArray(t) ? t : [t, ''];
      if (colour) await api(env.app, 'set', { key: 'themeColour', value: colour });
      await api(env.app, 'set', { key: 'theme', value: theme });
      await page.evaluate(() => window.cbRefresh());
      await page.waitForFunction(([th, c]) => document.documentElement.style.getPropertyValue('--card-bg')
        === (c === 'dark' ? '#111A38' : '#fff') && S.settings.theme === th, [theme, cards]);
      const view = `${theme} ${colour} with ${cards} cards`;
      assert.ok(await page.evaluate(() => !!document.activeElement.closest('[role=toolbar]')), view + ': the card actions in sight');
      assert.deepEqual(await violations(page, ['color-contrast']), [], view);
      // Parts that are not text: the selected card's ring on the panel, the
      // pin and the round tick on the card's head.
      const parts = await page.evaluate(() => {
        const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
        const head = css('.card.sel .head', 'backgroundColor');
        return [
          ['ring', contrast(css('.card.sel', 'borderTopColor'), css('#panel', 'backgroundColor'))],
          ['pin', contrast(css('.card.sel .pin svg', 'stroke'), head)],
          ['tick', contrast(css('.card.sel .tick', 'borderTopColor'), head)],
        ].filter(([, ratio]) => ratio < 3).map(([part, ratio]) => part + ' ' + ratio.toFixed(2));
      });
      assert.deepEqual(parts, [], view);
      await settingsPage.evaluate(() => call('state').then(drawSettings));
      assert.deepEqual(await violations(settingsPage, ['color-contrast']), [], view + ', settings');
    }
  }
  await page.close();
  await settingsPage.close();
});

test('the selected card is announced from the search field', async () => {
  await thirtyCards();
  const page = await panel(30);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const heard = async () => {
    const nodes = await axTree(page);
    const focused = focusedIn(nodes);
    const active = focused.properties.find((p) => p.name === 'activedescendant');
    const option = nodes.find((n) => n.backendDOMNodeId === active?.value.relatedNodes[0].backendDOMNodeId);
    const prop = (name) => option?.properties.find((p) => p.name === name)?.value.value;
    const place = await page.$eval('.card.sel', (c) => [Number(c.getAttribute('aria-posinset')), Number(c.getAttribute('aria-setsize'))]);
    return [focused.role.value, option?.role.value, option?.name.value, prop('selected'), ...place];
  };
  await waitFor(async () => (await heard())[4] === 3, 10000);
  assert.deepEqual(await heard(), ['combobox', 'option', '⌘3 Text Terminal now card 28 {name} with some text to read 37 characters AI T Aa ✕', true, 3, 30]);

  // What each key does is read with the search field.
  assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-describedby').split(' ')
    .map((id) => document.getElementById(id).textContent).join(' · ')),
  /^↩ paste⇧↩ paste as plain text.*⌘P pin.* · ⇧F10 the selected card's buttons$/);
  await page.close();
});

test('the actions of the selected card are reached by key, named for the card, and act on it', async () => {
  await thirtyCards();
  const page = await panel(30);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.querySelector('.card.sel')?.id === 'card-2');
  const third = (await api(env.app, 'list', {})).items[2];
  // The focused control as a screen reader hears it, and its toolbar's name.
  const heard = async () => {
    const nodes = await axTree(page);
    const focused = focusedIn(nodes);
    const bar = nodes.find((n) => n.role?.value === 'toolbar' && n.childIds?.includes(focused.nodeId));
    return [focused.role.value, focused.name.value, bar?.name.value];
  };
  await page.keyboard.press('Shift+F10');
  await page.waitForFunction(() => document.activeElement.closest('[role=toolbar]'));
  const names = [];
  for (let i = 0; i < 11; i++) {
    const [role, name, bar] = await heard();
    assert.deepEqual([role, bar], ['button', 'Actions for card 3'], name);
    names.push(name);
    await page.keyboard.press('ArrowRight');
  }
  assert.deepEqual(names, ['Paste card 3', 'Paste card 3 as plain text', 'Look at card 3', 'Choose card 3', 'Pin card 3',
    'Put card 3 on a board', 'Add card 3 to the paste stack', 'AI actions for card 3', 'Change the text of card 3',
    'Delete card 3', 'Paste card 3']);
  // Each tells the key that does the same from the search field.
  assert.deepEqual(await page.$$eval('[role=toolbar] button', (bs) => bs.map((b) => b.getAttribute('aria-keyshortcuts'))),
    ['Enter', 'Shift+Enter', 'Space', 'Meta+M', 'Meta+P', 'Meta+B', 'Meta+S', 'Meta+K', 'Meta+T', 'Meta+Backspace']);

  // Pinning through it pins the card and renames the button.
  await page.keyboard.press('End');
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowLeft');
  assert.equal((await heard())[1], 'Pin card 3');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement.textContent === 'Unpin card 3', null, { timeout: 10000 });
  assert.equal((await api(env.app, 'list', {})).items.find((c) => c.id === third.id).pinned, true);
  assert.match(await page.$eval('#card-2', (c) => c.getAttribute('aria-label')), /, pinned$/);

  // A dialog opened from it gives the focus back to it.
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Space');
  await page.waitForSelector('.dlg[aria-modal="true"]');
  await page.keyboard.press('Escape');
  await page.waitForSelector('.dlg', { state: 'detached' });
  assert.deepEqual(await heard(), ['button', 'Change the text of card 3', 'Actions for card 3']);

  // Moving on in the strip names the next card; Esc goes back to the search.
  await page.keyboard.press('Escape');
  assert.equal((await heard())[0], 'combobox');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ContextMenu');
  await page.waitForFunction(() => document.activeElement.textContent === 'Paste card 4');
  await page.keyboard.press('Shift+F10');
  assert.equal((await heard())[0], 'combobox');
  await page.close();
});

test('page keys, Home and End walk a long strip and scroll the look view, as the wheel does', async () => {
  const lines = Array.from({ length: 200 }, (_, i) => `line ${i + 1}`);
  await addCard(env.app, lines.join('\n'));  // the oldest
  await thirtyCards();
  const page = await panel(31);
  const sel = () => page.evaluate(() => Number(document.querySelector('.card.sel')?.dataset.i));
  const press = async (key) => {
    await page.keyboard.press(key);
    return sel();
  };
  assert.equal(await press('End'), 30);
  assert.ok(await page.$eval('.card.sel', (c) => c.getBoundingClientRect().right <= innerWidth), 'the last card in view');
  assert.equal(await press('Home'), 0);
  const step = await press('PageDown');
  assert.ok(step >= 2, `a page is ${step} cards`);
  assert.equal(await press('PageDown'), 2 * step);
  assert.equal(await press('PageUp'), step);
  assert.equal(await press('PageUp'), 0);

  await press('End');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.querySelector('.look').textContent.endsWith('line 200'));
  const where = () => page.$eval('.look', (l) => [l.scrollTop > 0, l.scrollTop + l.clientHeight >= l.scrollHeight - 1]);
  for (const [key, expected] of [['PageDown', [true, false]], ['End', [true, true]], ['PageUp', [true, false]], ['Home', [false, false]]]) {
    assert.deepEqual([await press(key), await where()], [30, expected], key);
  }
  await page.close();
});

test('the board and the number of cards are told when the tab or the search changes', async () => {
  await thirtyCards();
  const page = await panel(30);
  const told = () => page.$eval('#strip-told', (e) => [e.getAttribute('role'), e.textContent]);
  for (const [keys, expected] of [
    [['Tab'], 'Pinned: 2 cards'],
    [['Tab'], 'Bank: 1 card'],
    [['Shift+Tab', 'Shift+Tab'], 'All: 30 cards'],
    [['c', 'a', 'r', 'd', ' ', '1'], 'All: 12 cards found'],
    [['z'], 'Nothing matches “card 1z”.'],
  ]) {
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForFunction((t) => document.getElementById('strip-told').textContent === t, expected)
      .catch(async () => assert.fail(`${keys}: ${(await told())[1]}`));
    assert.deepEqual(await told(), ['status', expected]);
  }
  // The tab of the board shown is marked current.
  assert.deepEqual(await page.$$eval('.tab', (bs) => bs.map((b) => b.getAttribute('aria-current'))), ['true', null, null]);
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('.tab[aria-current]')?.textContent === 'Pinned');
  await page.close();
});

test('a dialog takes the focus, keeps Tab inside and gives the focus back', async () => {
  await thirtyCards();
  const page = await panel(30);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Meta+T');
  await page.waitForSelector('.dlg[aria-modal="true"]');
  const focus = () => page.evaluate(() => [!!document.activeElement.closest('.dlg'), document.activeElement.textContent]);
  assert.deepEqual(await focus(), [true, '1 · ' + (await api(env.app, 'state')).state.tools[0].label]);
  // Tab reaches the tools past the ninth, which have no digit, and comes round again.
  const seen = new Set();
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press('Tab');
    const [inside, text] = await focus();
    assert.ok(inside, 'Tab left the dialog');
    seen.add(text);
  }
  assert.equal(seen.size, 16);
  await page.keyboard.press('Shift+Tab');
  assert.ok((await focus())[0]);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.dlg', { state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'combobox');
  await page.close();
});

test('a keyboard walk through Settings › Privacy reaches its end while the page polls', async () => {
  for (const [bundle, name] of [['test.Vault', 'Vault'], ['test.Keys', 'Keys'], ['test.Safe', 'Safe']]) {
    await api(env.app, 'do', { what: 'exclude', word: bundle, name });
  }
  try {
    const page = await openPage(env, '&view=settings&desktop=linux', { width: 940, height: 680 });
    await page.waitForFunction(() => document.querySelector('.ver').textContent === 'Version 0.5.0');
    await page.click('.nav >> text=Privacy');
    assert.deepEqual(await page.$$eval('.nav', (bs) => bs.map((b) => [b.textContent, b.getAttribute('aria-current')])),
      [['Home', null], ['Privacy', 'page'], ['Help', null]]);
    await clean(page, 'Privacy on Linux');

    // What the keyboard should reach, in order, and where focus is.
    const name = (e) => e.getAttribute('aria-label') || e.textContent.trim() || e.tagName;
    const expected = await page.$$eval('section:not([hidden]) :is(button, input, select, a[href])',
      (es) => es.filter((e) => e.getClientRects().length && !e.disabled)
        .map((e) => e.getAttribute('aria-label') || e.textContent.trim() || e.tagName));
    const focused = () => page.evaluate(`(${name})(document.activeElement)`);
    await page.focus('section:not([hidden]) input.sw');
    const walked = [await focused()];
    while (walked.length < expected.length + 3 && walked.at(-1) !== expected.at(-1)) {
      await page.keyboard.press('Tab');
      walked.push(await focused());
      if (walked.at(-1) === 'Remove Keys') {
        // The page asks for the state again; the list is not drawn anew
        // under the focused button.
        const asked = page.calls.filter((c) => c.kind === 'state').length;
        await waitFor(() => page.calls.filter((c) => c.kind === 'state').length > asked + 1, 15000);
        assert.equal(await focused(), 'Remove Keys');
      }
    }
    assert.deepEqual(walked, expected);
    assert.ok(expected.includes('Remove Keys') && expected.includes('Keep selections too'), expected.join(' | '));
    await page.close();
  } finally {
    for (const bundle of ['test.Vault', 'test.Keys', 'test.Safe']) await api(env.app, 'do', { what: 'include', word: bundle });
  }
});
