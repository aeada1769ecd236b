// The API's actions over real HTTP: every `do` action's reply and effect,
// the snapshot, the card list, whole texts and the files on disk.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { start, api, waitFor } from '../lib.mjs';

const GONE = 'That card is no longer in the history.';
const NAME = 'Give the board a name of up to 30 characters.';
const NINE = 'There can be 9 boards. Remove one in Settings first.';
const MISSING = '19990101000000-deadbeef';

let app;
before(async () => { app = await start(); });
after(async () => { await app?.stop(); });

const act = (what, more = {}) => api(app, 'do', { what, ...more });
const add = async (word, name = 'Tests') => (await act('testAdd', { word, name })).id;
const card = async (id) => (await api(app, 'list', {})).items.find((c) => c.id === id);
const settingsFile = () => JSON.parse(readFileSync(join(app.data, 'settings.json'), 'utf8'));
const clearAll = () => act('clear', { word: 'all' });

test('the snapshot carries the constants, the lists and the counts', async () => {
  await clearAll();
  const { state } = await api(app, 'state');
  assert.equal(state.app, 'Vantory');
  assert.equal(state.version, '0.5.0');
  assert.equal(typeof state.support, 'string');
  assert.deepEqual(Object.keys(state), ['app', 'version', 'support', 'settings', 'shortcuts', 'shortcut',
    'trusted', 'desktop', 'login', 'collecting', 'stackLeft', 'total', 'pinnedN', 'apps', 'stats', 'aiReady', 'aiWhy',
    'aiActions', 'aiLangs', 'tools', 'top', 'warnings']);
  assert.equal(state.desktop, 'mac');  // the simulated backend speaks the Mac's words
  assert.equal(state.abilities, undefined);  // nothing to say of what works on a desktop
  assert.equal(state.shortcuts.length, 14);
  for (const s of state.shortcuts) assert.deepEqual(Object.keys(s), ['code', 'label']);
  assert.equal(state.shortcut, state.shortcuts[0].label);
  assert.equal(state.tools.length, 15);
  assert.equal(state.aiActions.length, 6);
  assert.equal(state.aiLangs.length, 14);
  assert.deepEqual(Object.keys(state.stats),
    ['CopiedToday', 'PastedToday', 'Copied7', 'Pasted7', 'CopiedAll', 'PastedAll']);
  assert.equal(state.settings.hotkey, 'backtick');
  assert.equal(state.apps, null);
  assert.equal(state.top, null);
  assert.equal(state.warnings, null);
  assert.deepEqual([state.total, state.pinnedN, state.stackLeft, state.collecting], [0, 0, 0, false]);

  const a = await add('first', 'Alpha');
  await add('second', 'Alpha');
  await add('third', 'Beta');
  await act('pin', { id: a });
  const after = (await api(app, 'state')).state;
  assert.deepEqual([after.total, after.pinnedN], [3, 1]);
  assert.deepEqual(after.apps, [{ bundle: 'test.Alpha', name: 'Alpha' }, { bundle: 'test.Beta', name: 'Beta' }]);
  assert.ok(after.stats.CopiedToday >= 3);

  await act('paste', { id: a });
  const used = (await api(app, 'state')).state;
  assert.deepEqual(used.top, [{ id: a, kind: 'text', preview: 'first', chars: 0, app: '', ts: 0,
    pinned: false, shot: false, rich: false, words: false, stack: 0, board: '', uses: 1 }]);
});

test('list filters by words, pins and boards and caps at 300 cards', async () => {
  await clearAll();
  const ids = [];
  for (let i = 0; i < 302; i++) ids.push(await add(`card number ${i}${i === 7 ? ' needle' : ''}`));
  await act('board', { id: ids[3], word: 'Work' });
  await act('pin', { id: ids[5] });

  const all = await api(app, 'list', {});
  assert.equal(all.total, 302);
  assert.equal(all.items.length, 300);
  assert.equal(all.items[0].id, ids[301]);
  // [request, expected ids]
  const cases = [
    [{ q: 'needle' }, [ids[7]]],
    [{ q: 'NEEDLE number' }, [ids[7]]],
    [{ q: 'no such words' }, []],
    [{ pinned: true }, [ids[5], ids[3]]],
    [{ board: 'Work' }, [ids[3]]],
    [{ board: 'work' }, []],
  ];
  for (const [req, want] of cases) {
    const r = await api(app, 'list', req);
    assert.deepEqual(r.items.map((c) => c.id), want, JSON.stringify(req));
    assert.equal(r.total, want.length);
  }
});

test('a card shows its fields as the page needs them', async () => {
  await clearAll();
  const text = '\n' + 'é'.repeat(799);
  const id = await add(text, 'Editor');
  const c = await card(id);
  assert.deepEqual(Object.keys(c), ['id', 'kind', 'preview', 'chars', 'app', 'bundle', 'ts', 'pinned', 'shot',
    'rich', 'words', 'stack', 'board', 'uses']);
  assert.equal(c.kind, 'text');
  assert.equal(c.chars, 800);
  assert.equal(c.preview, 'é'.repeat(350));  // 700 bytes, no line feed
  assert.equal(c.app, 'Editor');
  assert.equal(c.bundle, 'test.Editor');
  assert.ok(Math.abs(c.ts - Date.now() / 1000) < 600);

  const tmpl = await add('Dear {name}, on {date} we met {place}.');
  assert.equal((await card(tmpl)).blanks, undefined);
  await act('pin', { id: tmpl });
  assert.deepEqual((await card(tmpl)).blanks, ['name', 'place']);

  const full = await api(app, 'full', { id });
  assert.deepEqual([full.ok, full.text], [true, text]);
  const gone = await api(app, 'full', { id: MISSING });
  assert.deepEqual([gone.ok, gone.msg, 'text' in gone], [false, GONE, false]);
});

test('every action answers with its notice or failure', async () => {
  await clearAll();
  const id = await add('some words here');
  // [what, request members, ok, msg (undefined for none)]
  const cases = [
    ['copy', { id }, true, 'Copied.'],
    ['copy', { id: MISSING }, false, GONE],
    ['paste', { id: MISSING }, false, GONE],
    ['pastePlain', { id: MISSING }, false, GONE],
    ['pin', { id: MISSING }, true, undefined],
    ['delete', { id: MISSING }, true, undefined],
    ['board', { id: MISSING, word: 'Spare' }, true, undefined],
    ['board', { id, word: '   ' }, false, NAME],
    ['board', { id, word: 'x'.repeat(31) }, false, NAME],
    ['stack', { id: MISSING }, true, undefined],
    ['stack', { id: MISSING }, true, undefined],
    ['tool', { id: MISSING, word: 'upper' }, false, GONE],
    ['tool', { id, word: 'no-such-tool' }, false, 'unknown tool'],
    ['keepText', { q: '   ', name: 'Edited' }, false, 'There is no text to keep.'],
    ['keepText', { q: 'kept words', name: 'Edited' }, true, 'Kept as a new card.'],
    ['hide', {}, true, undefined],
    ['settings', {}, true, undefined],
    ['permission', {}, true, undefined],
    ['feature', {}, true, undefined],
    ['', {}, false, 'unknown action'],
    ['Paste', { id }, false, 'unknown action'],
    ['nothing', {}, false, 'unknown action'],
  ];
  for (const [what, more, ok, msg] of cases) {
    const r = await act(what, more);
    assert.equal(r.ok, ok, `${what} ${JSON.stringify(more)}`);
    assert.equal(r.msg, msg, `${what} ${JSON.stringify(more)}`);
  }
  const paste = await act('paste', { id });
  assert.equal(paste.ok, true);
  assert.match(paste.msg ?? '', /^(|Copied\..*)$/);

  const tool = await act('tool', { id, word: 'upper' });
  assert.deepEqual([tool.ok, tool.text], [true, 'SOME WORDS HERE']);

  const ai = await act('ai', { id, word: 'fix', name: '' });
  if (!ai.ok) assert.ok(ai.msg && !('text' in ai));
  else assert.equal(typeof ai.text, 'string');
});

test('kept and used texts name their origin', async () => {
  await clearAll();
  for (const [name, origin] of [['Edited', 'Edited'], ['Text tool', 'Text tool'], ['edited', 'AI'], ['', 'AI']]) {
    const r = await act('keepText', { q: `kept by ${name || 'nobody'}`, name });
    assert.equal(r.ok, true);
    const found = (await api(app, 'list', { q: `kept by ${name || 'nobody'}` })).items;
    assert.equal(found[0].app, origin, name);
  }
  const used = await act('useText', { q: 'used text', name: 'Edited' });
  assert.equal(used.ok, true);
  assert.equal((await api(app, 'list', { q: 'used text' })).total, 1);
});

test('pin, delete and boards change the cards and the board list', async () => {
  await clearAll();
  for (const b of settingsFile().boards ?? []) await act('boardRemove', { word: b });
  const id = await add('board card');

  await act('board', { id, word: '  Bank  ' });
  let c = await card(id);
  assert.deepEqual([c.pinned, c.board], [true, 'Bank']);
  assert.deepEqual(settingsFile().boards, ['Bank']);

  // The same name in other capitals is the same board.
  const other = await add('other card');
  await act('board', { id: other, word: 'bank' });
  assert.equal((await card(other)).board, 'Bank');
  assert.deepEqual((await api(app, 'state')).state.settings.boards, ['Bank']);

  const accents = 'é'.repeat(30);
  assert.equal((await act('board', { id: other, word: accents })).ok, true);
  assert.equal((await card(other)).board, accents);

  // pin on a card on a board takes it off; pin again pins it with no board.
  await act('pin', { id });
  c = await card(id);
  assert.deepEqual([c.pinned, c.board], [false, '']);
  await act('pin', { id });
  c = await card(id);
  assert.deepEqual([c.pinned, c.board], [true, '']);

  // Nine boards at most; a tenth name fails and leaves the card alone.
  for (let i = 3; i <= 9; i++) await act('board', { id, word: `B${i}` });
  assert.equal(settingsFile().boards.length, 9);
  const loose = await add('loose card');
  assert.deepEqual(await act('board', { id: loose, word: 'Tenth' }).then((r) => [r.ok, r.msg]), [false, NINE]);
  assert.equal((await card(loose)).pinned, false);
  assert.equal((await act('board', { id: loose, word: 'BANK' })).ok, true);

  // Removing takes the exact name only; the cards stay pinned.
  const removed = await act('boardRemove', { word: 'bank' });
  assert.equal(removed.msg, 'The board was removed. Its cards are still pinned.');
  assert.ok(settingsFile().boards.includes('Bank'));
  await act('boardRemove', { word: 'Bank' });
  assert.ok(!settingsFile().boards.includes('Bank'));
  c = await card(loose);
  assert.deepEqual([c.pinned, c.board], [true, '']);

  await act('delete', { id: loose });
  assert.equal(await card(loose), undefined);
  for (const b of settingsFile().boards) await act('boardRemove', { word: b });
  assert.equal(settingsFile().boards, null);
});

test('clear keeps pinned cards unless the word is exactly all, and empties the stack', async () => {
  await clearAll();
  const pinned = await add('pinned one');
  const loose = await add('loose one');
  await act('pin', { id: pinned });
  await act('stack', { id: loose });
  await act('collect');

  const r = await act('clear', { word: 'All' });
  assert.deepEqual([r.ok, r.msg], [true, 'The history was cleared.']);
  assert.deepEqual((await api(app, 'list', {})).items.map((c) => c.id), [pinned]);
  assert.deepEqual([r.state.stackLeft, r.state.collecting], [0, false]);

  await act('clear', { word: 'all' });
  assert.equal((await api(app, 'state')).state.total, 0);
});

test('the paste stack: toggling cards, collecting and emptying', async () => {
  await clearAll();
  const a = await add('stack a');
  const b = await add('stack b');
  await act('stack', { id: a });
  let r = await act('stack', { id: b });
  assert.equal(r.state.stackLeft, 2);
  assert.deepEqual([(await card(a)).stack, (await card(b)).stack], [1, 2]);
  r = await act('stack', { id: a });
  assert.equal(r.state.stackLeft, 1);
  assert.equal((await card(b)).stack, 1);

  r = await act('stackClear');
  assert.deepEqual([r.state.stackLeft, r.state.collecting], [0, false]);

  // Collecting: a copy goes onto the stack; stop keeps it, again empties.
  r = await act('collect');
  assert.equal(r.state.collecting, true);
  await add('copied while collecting');
  r = await act('collect');
  assert.deepEqual([r.state.collecting, r.state.stackLeft], [false, 1]);
  r = await act('collect');
  assert.deepEqual([r.state.collecting, r.state.stackLeft], [false, 0]);
});

test('excluded applications are added once and removed by bundle', async () => {
  const bundles = () => settingsFile().excluded.map((e) => `${e.bundle}=${e.name}`);
  const before = bundles();
  await act('exclude', { word: 'com.example.notes', name: 'Notes' });
  await act('exclude', { word: 'com.example.notes', name: 'Other name' });
  await act('exclude', { word: '', name: 'Nameless' });
  assert.deepEqual(bundles(), [...before, 'com.example.notes=Notes']);
  const r = await act('include', { word: 'com.example.notes' });
  assert.deepEqual(r.state.settings.excluded.map((e) => `${e.bundle}=${e.name}`), before);
  assert.deepEqual(bundles(), before);
});

test('test actions: panel reports and reading words', async () => {
  const shown = await act('testShow', { word: '' });
  assert.ok([0, 1, 2].includes(shown.panel));
  assert.ok(await waitFor(async () => (await act('testPanel')).panel > 0));
  await act('hide');
  assert.equal((await act('testPanel')).panel, 0);

  for (const id of ['../settings', 'a/b', '..', 'x\u0000y']) {
    const r = await act('testWords', { id });
    assert.deepEqual([r.ok, r.text], [true, ''], id);
  }
  const missing = await act('testWords', { id: MISSING });
  assert.equal(typeof missing.text, 'string');
});

test('changed cards reach history.json within a few seconds', async () => {
  await clearAll();
  const id = await add('saved to disk');
  await act('pin', { id });
  const saved = await waitFor(() => {
    if (!existsSync(join(app.data, 'history.json'))) return null;
    try {
      const cards = JSON.parse(readFileSync(join(app.data, 'history.json'), 'utf8'));
      return cards.find((c) => c.id === id && c.pinned);
    } catch { return null; }
  }, 10000);
  assert.ok(saved, 'history.json holds the pinned card');
});
