// Every setting over real HTTP: accepted values land in the reply's state
// and in settings.json, refused ones leave both as they were.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { start, api } from '../lib.mjs';

const DAYS = 'Choose between 0 and 3650 days.';
const CARDS = 'Choose between 0 and 100,000 cards.';
const COLOUR = 'Give the colour as # and six characters, for example #1E4FD0.';
const NOT_UNDERSTOOD = 'That shortcut was not understood. Please record it again.';
const REFUSED = 'macOS did not accept that shortcut; another app or macOS itself is using it. ' +
  'Your earlier shortcut is still in place.';

let app;
before(async () => { app = await start(); });
after(async () => { await app?.stop(); });

const set = (key, value) => api(app, 'set', { key, value });
const savedSettings = () => JSON.parse(readFileSync(join(app.data, 'settings.json'), 'utf8'));

// [key, value, failure message or null, expected settings members, expected shortcut label].
// The cases run in order: some rely on what earlier ones stored.
const cases = [
  ['ai', false, null, { ai: false }],
  ['ai', 'true', null, { ai: false }],
  ['ai', true, null, { ai: true }],
  ['paused', true, null, { paused: true }],
  ['paused', 'true', null, { paused: false }],
  ['pasteOnSelect', 1, null, { pasteOnSelect: false }],
  ['pasteOnSelect', true, null, { pasteOnSelect: true }],
  ['shotToClip', undefined, null, { shotToClip: false }],
  ['cellsAsText', {}, null, { cellsAsText: false }],
  ['keepSelections', true, null, { keepSelections: true }],
  ['screenshots', false, null, { screenshots: false }],
  ['readPictures', false, null, { readPictures: false }],
  ['size', 'small', null, { size: 'small' }],
  ['size', 'Small', 'unknown size'],
  ['size', 3, 'unknown size'],
  ['cards', 'dark', null, { cards: 'dark' }],
  ['cards', 'Dark', 'unknown choice'],
  ['theme', 'custom', 'unknown colour'],
  ['theme', 'navy blue', 'unknown colour'],
  ['theme', 'teal', null, { theme: 'teal' }],
  ['themeColour', '1E4FD0', COLOUR],
  ['themeColour', '#1E4FD', COLOUR],
  ['themeColour', '#1E4FDG', COLOUR],
  ['themeColour', 1234567, COLOUR],
  ['themeColour', '#1E4FD0', null, { themeColour: '#1e4fd0', theme: 'custom' }],
  ['theme', 'black', null, { theme: 'black', themeColour: '#1e4fd0' }],
  ['theme', 'custom', null, { theme: 'custom' }],
  ['keepDays', 7.9, null, { keepDays: 7 }],
  ['keepDays', -1, DAYS],
  ['keepDays', 3651, DAYS],
  ['keepDays', '7', null, { keepDays: 0 }],
  ['keepDays', 3650, null, { keepDays: 3650 }],
  ['maxItems', 100000, null, { maxItems: 100000 }],
  ['maxItems', 100001, CARDS],
  ['maxItems', -1, CARDS],
  ['maxItems', 0, null, { maxItems: 0 }],
  ['hotkey', 'custom', 'Record a shortcut of your own first.'],
  ['hotkey', 'F5', 'unknown shortcut'],
  ['hotkey', 'f5', null, { hotkey: 'f5' }, 'F5 (the key on its own)'],
  ['hotkey', 'no_such', 'unknown shortcut'],
  ['hotkeyCustom', { key: 0, mods: 2, label: '⇧A' },
    'Add ⌘, ⌥ or ⌃ to the key. A letter or number on its own could no longer be typed.'],
  ['hotkeyCustom', { key: 40, mods: 1, label: '⌘K' },
    '⌘ with one key is used by almost every app (copy, paste, quit). Add ⇧, ⌥ or ⌃ to it.'],
  ['hotkeyCustom', { key: 9, mods: 9, label: '⌃⌘V' },
    "⌃⌘V is this app's own shortcut for the paste stack. Choose another."],
  ['hotkeyCustom', { key: 40, mods: 5, label: 'k'.repeat(41) }, NOT_UNDERSTOOD],
  ['hotkeyCustom', { key: 40, mods: 5 }, NOT_UNDERSTOOD],
  ['hotkeyCustom', '⌥⌘K', NOT_UNDERSTOOD],
  ['hotkeyCustom', { key: 97, mods: 0, label: 'F6' }, null,
    { hotkey: 'custom', custom: { key: 97, mods: 0, label: 'F6' } }, 'F6'],
  ['hotkey', 'dbl_ctrl', null, { hotkey: 'dbl_ctrl' }, '⌃⌃ (Control twice, quickly)'],
  ['hotkey', 'custom', null, { hotkey: 'custom' }, 'F6'],
  ['hotkeyCustom', { key: 40.5, mods: 5.9, label: '⌥⌘K' }, null,
    { custom: { key: 40, mods: 5, label: '⌥⌘K' } }, '⌥⌘K'],
  ['Paused', true, 'unknown setting'],
  ['nonsense', 1, 'unknown setting'],
];

test('each setting accepts and refuses its values with the exact messages', async (t) => {
  for (const [key, value, failure, changes, shortcut] of cases) {
    await t.test(`${key} ${JSON.stringify(value)}`, async () => {
      const before = (await api(app, 'state')).state;
      const r = await set(key, value);
      if (failure) {
        assert.equal(r.ok, false);
        assert.equal(r.msg, failure);
        assert.deepEqual(r.state.settings, before.settings);
        assert.equal(r.state.shortcut, before.shortcut);
        return;
      }
      assert.equal(r.ok, true);
      assert.equal(r.msg, undefined);
      for (const [field, want] of Object.entries(changes)) {
        assert.deepEqual(r.state.settings[field], want, field);
      }
      if (shortcut) assert.equal(r.state.shortcut, shortcut);
      assert.deepEqual(savedSettings(), r.state.settings);
    });
  }
});

test('a shortcut the system refuses leaves the earlier one in place', async () => {
  await set('hotkey', 'opt_space');
  // Board 1 holds ⌃⌥1, so recording it for the history is refused.
  await api(app, 'do', { what: 'board', id: 'none', word: 'Work' });
  const before = (await api(app, 'state')).state;
  const r = await set('hotkeyCustom', { key: 18, mods: 12, label: '⌃⌥1' });
  assert.equal(r.ok, false);
  assert.equal(r.msg, REFUSED);
  assert.deepEqual(r.state.settings, before.settings);
  assert.equal(r.state.shortcut, '⌥Space');
  assert.deepEqual(savedSettings(), before.settings);
});

test('lowering the card limit prunes before the reply', async () => {
  for (const word of ['one', 'two', 'three']) {
    const r = await api(app, 'do', { what: 'testAdd', word, name: 'Editor' });
    assert.equal(r.ok, true);
  }
  const r = await set('maxItems', 2);
  assert.equal(r.ok, true);
  assert.equal(r.state.total, 2);
});
