// Colours and sizes: the built-in sets, colours of one's own (light and
// dark, mixed and rounded as worked out by hand below), light, dark and
// automatic cards, the three sizes; and screenshots of each for a person to
// look at in tests/browser/shots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, openPage, addCard, api, cardCount, shotPath } from './helpers.mjs';

let env;
let panel;
let side;

before(async () => {
  env = await setUp();
  const a = env.app;
  const ids = [];
  for (const [text, app] of [
    ['https://vantory.example/help/boards?from=panel', 'Safari'],
    ['IBAN DE89 3704 0044 0532 0130 00', 'Bank'],
    ['Dear {name},\nyour order {order number} was sent on {date}.\n\nKind regards,\nMila', 'Mail'],
    ['Meeting notes\n• ship the page\n• write the tests\n• look at every screenshot', 'Notes'],
    ['git log --oneline --graph --decorate --all', 'Terminal'],
    ['The quick brown fox jumps over the lazy dog. '.repeat(20), 'TextEdit'],
    ['+1 555 0100', 'Contacts'],
  ]) ids.push(await addCard(a, text, app));
  await api(a, 'do', { what: 'board', id: ids[1], word: 'Bank' });
  await api(a, 'do', { what: 'pin', id: ids[2] });
  await api(a, 'do', { what: 'stack', id: ids[4] });
  panel = await openPage(env);
  await cardCount(panel, 7);
  side = await openPage(env, '&view=settings', { width: 940, height: 680 });
  await side.waitForSelector('.box');
});
after(async () => { await env?.tearDown(); });

const rgb = (hex) => {
  const h = hex.length === 4 ? '#' + [...hex.slice(1)].map((c) => c + c).join('') : hex;
  return `rgb(${[1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)).join(', ')})`;
};

// Sets the settings, lets both views draw, and reads the colours they show.
async function show(settings) {
  for (const [key, value] of Object.entries(settings)) {
    const r = await api(env.app, 'set', { key, value });
    assert.equal(r.ok, true, r.msg);
  }
  await panel.evaluate(() => window.cbOpen(''));
  await cardCount(panel, 7);
  for (const key of ['ArrowRight', 'ArrowRight', 'Meta+m', 'ArrowLeft']) await panel.keyboard.press(key);
  await side.evaluate(() => call('state').then(drawSettings));
  const p = await panel.evaluate(() => {
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    return {
      bg: css('#panel', 'backgroundColor'), line: css('#panel', 'borderTopColor'), text: css('#panel', 'color'),
      soft: css('.info', 'color'), tab: css('.tab.on', 'backgroundColor'), hi: css('.card.sel', 'borderTopColor'),
    };
  });
  const s = await side.evaluate(() => {
    const st = getComputedStyle(document.querySelector('.side'));
    return { side: st.backgroundColor, sideText: st.color };
  });
  return { ...p, ...s };
}

function expected([bg, line, text, soft, tab, sideBar, sideText, hi]) {
  return { bg, line: rgb(line), text: rgb(text), soft: rgb(soft), tab: rgb(tab), hi: rgb(hi), side: rgb(sideBar), sideText: rgb(sideText) };
}

test('the eight built-in colour sets', async () => {
  // The panel is a rounded rectangle on a transparent page.
  assert.deepEqual(await panel.evaluate(() => [getComputedStyle(document.body).backgroundColor,
    getComputedStyle(document.querySelector('#panel')).borderTopLeftRadius]), ['rgba(0, 0, 0, 0)', '16px']);
  // Where a set's colour could not be read against its neighbour it is moved
  // just far enough: the chosen tab under white text towards black (green,
  // teal); in Light the soft text and the highlight towards navy.
  for (const [name, ...colours] of [
    ['navy', 'rgba(15, 31, 77, 0.97)', '#3B55A8', '#fff', '#9DB4FF', '#2F6BF0', '#0F1F4D'],
    ['blue', 'rgba(30, 79, 208, 0.97)', '#8FAEFF', '#fff', '#D6E2FF', '#0F1F4D', '#1E4FD0'],
    ['green', 'rgba(11, 90, 60, 0.97)', '#3DAA7C', '#fff', '#BDEBD5', '#0f8457', '#0B5A3C'],
    ['teal', 'rgba(9, 78, 92, 0.97)', '#3AA7BA', '#fff', '#BFE9F0', '#0b7f94', '#094E5C'],
    ['purple', 'rgba(58, 28, 113, 0.97)', '#8E6BD6', '#fff', '#D9C9FF', '#7B4FE0', '#3A1C71'],
    ['maroon', 'rgba(110, 22, 38, 0.97)', '#C8566B', '#fff', '#F6C9D1', '#C8324C', '#6E1626'],
    ['black', 'rgba(8, 10, 20, 0.97)', '#2F6BF0', '#fff', '#9DB4FF', '#2F6BF0', '#080A14'],
    ['light', 'rgba(244, 247, 255, 0.98)', '#C9D6FF', '#0F1F4D', '#2c64e1', '#2F6BF0', '#1E4FD0', '#fff', '#b0802f'],
  ]) {
    assert.deepEqual(await show({ theme: name }), expected(colours.length > 6 ? colours : [...colours, '#fff', '#FFB020']), name);
    await panel.screenshot({ path: shotPath('panel-theme-' + name), omitBackground: true });
  }
});

test('colours of one\'s own: light and dark rules, mixing and rounding', async () => {
  // background, lines, text, soft text, chosen tab, side bar, side-bar text, highlight
  for (const [colour, ...colours] of [
    // light: towards #0F1F4D by .35, .75 and .8; b of the soft text 159 - 61.5 = 97.5 rounds up to 98
    // (its soft text, #333f62, is then moved on towards navy to be read on the grey)
    ['#9f9f9f', 'rgba(159, 159, 159, 0.98)', '#6d7282', '#0F1F4D', '#243159', '#2c395d', '#9f9f9f', '#0F1F4D', '#0F1F4D'],
    ['#ffd6e0', 'rgba(255, 214, 224, 0.98)', '#ab96ad', '#0F1F4D', '#4b4d72', '#3f446a', '#ffd6e0', '#0F1F4D', '#0F1F4D'],
    // just below the lightness threshold (158 / 255 = .6196): dark
    // white text cannot be read on it, so the colour is darkened first (to #686868),
    // and the highlight lightened to stand out from it
    ['#9e9e9e', 'rgba(104, 104, 104, 0.97)', '#a4a4a4', '#fff', '#f2f2f2', '#747474', '#686868', '#fff', '#ffbd44'],
    // dark: towards white by .4, .75 and .25; r 33 + 166.5 and 33 + 55.5 round up
    ['#21405a', 'rgba(33, 64, 90, 0.97)', '#7a8c9c', '#fff', '#c8cfd6', '#597083', '#21405a', '#fff', '#FFB020'],
    // dark amber: a white highlight; darkened first (to #965a00) under white text
    ['#c87800', 'rgba(150, 90, 0, 0.97)', '#c09c66', '#fff', '#f5efe7', '#946e36', '#965a00', '#fff', '#fff'],
  ]) {
    assert.deepEqual(await show({ themeColour: colour }), expected(colours), colour);
  }
  await show({ themeColour: '#ffd6e0' });
  await panel.screenshot({ path: shotPath('panel-own-light'), omitBackground: true });
  await show({ themeColour: '#21405a' });
  await panel.screenshot({ path: shotPath('panel-own-dark'), omitBackground: true });
  await show({ theme: 'navy' });
});

test('light, dark and automatic cards', async () => {
  const cards = () => panel.evaluate(() => {
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    return [css('.card', 'backgroundColor'), css('.card', 'color'), css('.head', 'backgroundColor'),
      css('.kind', 'color'), css('.cmdn', 'backgroundColor')];
  });
  // The light cards' soft text, #2F6BF0, is moved towards navy to be read on the head.
  const light = ['#fff', '#0F1F4D', '#EEF3FF', '#2c65e3', '#0F1F4D'].map(rgb);
  const dark = ['#111A38', '#EEF3FF', '#1D2B5E', '#9DB4FF', '#2F6BF0'].map(rgb);
  await show({ cards: 'dark' });
  assert.deepEqual(await cards(), dark);
  await panel.screenshot({ path: shotPath('panel-cards-dark'), omitBackground: true });
  await show({ cards: 'light' });
  assert.deepEqual(await cards(), light);
  await panel.screenshot({ path: shotPath('panel-cards-light'), omitBackground: true });
  await show({ cards: 'auto' });
  assert.deepEqual(await cards(), light);
  await panel.emulateMedia({ colorScheme: 'dark' });  // the Mac turns dark: drawn again at once
  await panel.waitForFunction(() => getComputedStyle(document.querySelector('.card')).backgroundColor === 'rgb(17, 26, 56)');
  await panel.emulateMedia({ colorScheme: 'light' });
  await panel.waitForFunction(() => getComputedStyle(document.querySelector('.card')).backgroundColor === 'rgb(255, 255, 255)');
  await show({ cards: 'light' });
});

test('the three sizes', async () => {
  for (const [size, width, font, height] of [['small', 188, '11.5px', 250], ['medium', 232, '12.5px', 330], ['large', 300, '14px', 450]]) {
    await panel.setViewportSize({ width: 1200, height });
    await show({ size });
    const got = await panel.$eval('.card', (c) => [c.getBoundingClientRect().width, getComputedStyle(c).fontSize]);
    assert.deepEqual(got, [width, font], size);
    await panel.screenshot({ path: shotPath('panel-size-' + size), omitBackground: true });
  }
  await panel.setViewportSize({ width: 1200, height: 330 });
  await show({ size: 'medium' });
});

test('screenshots of the settings sections and the dialogs', async () => {
  await show({ theme: 'navy' });
  for (const name of ['Home', 'Privacy', 'Help']) {
    await side.click(`.side .nav >> text=${name}`);
    await side.screenshot({ path: shotPath('settings-' + name.toLowerCase()), fullPage: false });
    await side.setViewportSize({ width: 940, height: await side.evaluate(() => document.querySelector('.content').scrollHeight) });
    await side.screenshot({ path: shotPath('settings-' + name.toLowerCase() + '-whole') });
    await side.setViewportSize({ width: 940, height: 680 });
  }
  await side.click('.side .nav >> text=Home');
  for (const [key, name] of [['Meta+t', 'tools'], ['Meta+b', 'board']]) {
    await panel.keyboard.press(key);
    await panel.waitForSelector('.dlg');
    await panel.screenshot({ path: shotPath('panel-dialog-' + name), omitBackground: true });
    await panel.keyboard.press('Escape');
  }
  await panel.keyboard.press(' ');
  await panel.waitForSelector('.look:not([hidden])');
  await panel.screenshot({ path: shotPath('panel-look'), omitBackground: true });
  await panel.keyboard.press(' ');
});
