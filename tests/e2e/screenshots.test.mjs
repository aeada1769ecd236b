// Screenshot files saved into the Desktop of a running Vantory become
// picture cards, and the words in them become searchable.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, api, waitFor, root, solidPNG } from '../lib.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const WORDS = readFileSync(join(root, 'src', 'shell', 'testdata', 'words.png'));

let app, home;
before(async () => {
  home = mkdtempSync(join(tmpdir(), 'vantory-shots-'));
  mkdirSync(join(home, 'Desktop'));
  // Already there at start: never becomes a card.
  writeFileSync(join(home, 'Desktop', 'Screenshot 2026-01-01 at 09.00.00.png'), solidPNG(8, 8, [9, 9, 9]));
  app = await start({ home });
});
after(async () => {
  await app?.stop();
  rmSync(home, { recursive: true, force: true });
});

const list = async (q = '') => (await api(app, 'list', { q })).items;
const desktop = (name) => join(home, 'Desktop', name);

// The libraries the program has loaded, by file name.
const loaded = () => readFileSync(`/proc/${app.proc.pid}/maps`, 'utf8');

test('without a desktop neither the desktop nor the picture libraries are loaded before a picture comes', async () => {
  await api(app, 'state');
  const maps = loaded();
  for (const lib of ['vantory-desktop.so', 'libgtk-3', 'libwebkit2gtk', 'vantory-pictures.so',
                     'libtesseract', 'liblept', 'libheif'])
    assert.ok(!maps.includes(lib), lib + ' is loaded');
});

test('a new screenshot becomes a picture card and its words become searchable', async () => {
  await sleep(1000);  // the loop has taken note of the files already there
  writeFileSync(desktop('notes.txt'), 'Screenshot of nothing');
  writeFileSync(desktop('holiday.png'), WORDS);
  writeFileSync(desktop('Screenshot broken.png'), 'not a picture');
  writeFileSync(desktop('Screenshot 2026-03-05 at 09.41.07.png'), WORDS);

  const cards = await waitFor(async () => { const l = await list(); return l.length > 0 && l; }, 10000);
  assert.ok(cards, 'no card appeared');
  assert.equal(cards.length, 1);
  const [card] = cards;
  assert.equal(card.kind, 'image');
  assert.equal(card.shot, true);
  assert.equal(card.app, 'Screenshot');
  assert.deepEqual([card.w, card.h], [600, 180]);
  assert.deepEqual(card.files, [desktop('Screenshot 2026-03-05 at 09.41.07.png')]);

  const found = await waitFor(async () => (await list('invoice 4821'))[0], 30000);
  assert.equal(found?.id, card.id, 'the words were not read');
  assert.equal(found.words, true);
  // The first picture brought the picture module, beside the program.
  assert.ok(loaded().includes('vantory-pictures.so'));

  // The copy on the pasteboard is the app's own and makes no second card.
  await sleep(1000);
  assert.equal((await list()).length, 1);
});

test('screenshots saved while collection is off become cards when it is on again', async () => {
  await api(app, 'set', { key: 'screenshots', value: false });
  const before = (await list()).length;
  writeFileSync(desktop('Screen Shot red.png'), solidPNG(10, 10, [200, 0, 0]));
  writeFileSync(desktop('CleanShot blue.png'), solidPNG(10, 10, [0, 0, 200]));
  await sleep(1500);
  assert.equal((await list()).length, before);

  await api(app, 'set', { key: 'screenshots', value: true });
  const after = await waitFor(async () => { const l = await list(); return l.length === before + 2 && l; }, 10000);
  assert.ok(after, 'the two screenshots did not become cards');
  assert.deepEqual(after.slice(0, 2).map((c) => c.shot), [true, true]);
});

test('a HEIC screenshot becomes a picture card', async () => {
  const before = (await list()).length;
  const name = 'Screenshot 2026-03-06 at 10.00.00.heic';
  writeFileSync(desktop(name), readFileSync(join(root, 'src', 'shell', 'testdata', 'corner.heic')));
  const cards = await waitFor(async () => { const l = await list(); return l.length > before && l; }, 10000);
  assert.ok(cards, 'the HEIC screenshot did not become a card');
  assert.equal(cards[0].kind, 'image');
  assert.deepEqual([cards[0].w, cards[0].h], [64, 32]);
  assert.deepEqual(cards[0].files, [desktop(name)]);
});
