// The real clipboard on X11: copies become cards with their forms, secrets
// are not kept, and a card put back on the clipboard serves every form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, root, waitFor, KEY } from '../lib.mjs';
import { startSession, startApp, spawnInSession, copyFrom, pasteOut } from './session.mjs';

// A red picture of 7x5 pixels.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFCAIAAAAG+GGPAAAAEklEQVR4nGP4z8CAibAIUUUUAKEvIt57lX2fAAAAAElFTkSuQmCC',
  'base64');

// A JPEG of 8x6 pixels.
const jpeg = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxOUlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT0//wAARCAAGAAgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDAooor6U8w/9k=',
  'base64');

// A BMP of w x h green pixels: 24 bits, rows bottom up, each padded to 4 bytes.
function bmp(w, h) {
  const row = Math.ceil((w * 3) / 4) * 4;
  const b = Buffer.alloc(54 + row * h);
  b.write('BM', 0);
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(w, 18);
  b.writeInt32LE(h, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * h, 34);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) b[54 + y * row + x * 3 + 1] = 0xc0;
  return b;
}

// The user's own desktop entry of the copying window's application, with an
// icon in the user's icon theme folder.
const home = mkdtempSync(join(tmpdir(), 'vantory-home-'));
const share = join(home, '.local', 'share');
mkdirSync(join(share, 'applications'), { recursive: true });
writeFileSync(join(share, 'applications', 'vantory-test-copier.desktop'), [
  '[Desktop Entry]', 'Type=Application', 'Name=Test Copier', 'Exec=true',
  'Icon=vantory-test-copier', 'StartupWMClass=VantoryIconCopier', ''].join('\n'));
mkdirSync(join(share, 'icons', 'hicolor', '16x16', 'apps'), { recursive: true });
writeFileSync(join(share, 'icons', 'hicolor', '16x16', 'apps', 'vantory-test-copier.png'), png);

let session, app;
before(async () => {
  session = await startSession();
  app = await startApp(session, { home });
});
after(async () => {
  await app?.stop();
  await session?.stop();
  rmSync(home, { recursive: true, force: true });
});

const cards = async () => (await api(app, 'list', {})).items;
const cardWith = (preview) =>
  waitFor(async () => (await cards()).find((c) => c.preview === preview), 15000);
test('a text copied with xclip becomes a card', async () => {
  const xclip = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
    input: 'copied with xclip',
  });
  const card = await cardWith('copied with xclip');
  xclip.kill();
  assert.ok(card, app.stderr);
  assert.equal(card.kind, 'text');
});

test('a copy made in a window becomes a card of that window\'s application', async () => {
  const owner = await copyFrom(session, { UTF8_STRING: 'from a window' }, { windowClass: 'VantoryCopier' });
  const card = await cardWith('from a window');
  owner.kill();
  assert.ok(card, app.stderr);
  assert.equal(card.app, 'VantoryCopier');
});

test('a card of an application with a desktop entry is served its icon from the icon theme', async () => {
  const owner = await copyFrom(session, { UTF8_STRING: 'from an application' }, { windowClass: 'VantoryIconCopier' });
  const card = await cardWith('from an application');
  owner.kill();
  assert.ok(card, app.stderr);
  assert.equal(card.app, 'Test Copier');
  assert.equal(card.bundle, 'vantory-test-copier');
  const icon = await fetch(`http://${app.addr}/icon/${card.bundle}?k=${KEY}`);
  assert.equal(icon.status, 200);
  assert.equal(icon.headers.get('content-type'), 'image/png');
  // Scaled to the size of an icon on a card: 32 pixels wide.
  const body = Buffer.from(await icon.arrayBuffer());
  assert.equal(body.subarray(1, 4).toString(), 'PNG');
  assert.equal(body.readUInt32BE(16), 32);
});

test('an HTML copy keeps its HTML form, and the card serves it back by target', async () => {
  const owner = await copyFrom(session, {
    UTF8_STRING: 'bold words',
    'text/html': '<b>bold words</b>',
  });
  const card = await cardWith('bold words');
  owner.kill();
  assert.ok(card, app.stderr);
  assert.equal(card.rich, true);
  // The look view reads the HTML with the whole text.
  const full = await api(app, 'full', { id: card.id });
  assert.deepEqual([full.text, full.html], ['bold words', '<b>bold words</b>']);
  await api(app, 'do', { what: 'copy', id: card.id });
  assert.equal(String(await pasteOut(session, 'UTF8_STRING')), 'bold words');
  assert.equal(String(await pasteOut(session, 'text/html')), '<b>bold words</b>');
  assert.equal(String(await pasteOut(session, 'text/plain;charset=utf-8')), 'bold words');
});

test('a copy offered in only one of the usual forms becomes a card', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-gnome-'));
  const file = join(dir, 'a copied file.txt');
  writeFileSync(file, 'x');
  const text = (t) => (c) => c.kind === 'text' && c.preview === t;
  const image = (w, h) => (c) => c.kind === 'image' && c.w === w && c.h === h;
  const offers = [
    ['text/plain', 'offered as text/plain', text('offered as text/plain')],
    ['text/plain;charset=utf-8', 'offered as UTF-8 text ✓', text('offered as UTF-8 text ✓')],
    ['STRING', 'offered as STRING', text('offered as STRING')],
    ['image/jpeg', jpeg, image(8, 6)],
    ['image/bmp', bmp(3, 2), image(3, 2)],
    ['x-special/gnome-copied-files', 'copy\nfile://' + encodeURI(file),
      (c) => c.kind === 'files' && c.files[0] === file],
  ];
  try {
    for (const [target, content, is] of offers) {
      const owner = await copyFrom(session, { [target]: content });
      const card = await waitFor(async () => (await cards()).find(is), 15000);
      owner.kill();
      assert.ok(card, `${target} made no card: ${app.stderr}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Cells copied in a spreadsheet come as text and a picture of them; the
// picture is kept only when the copy is from another program.
test('cells copied in a spreadsheet keep their text and drop their picture', async () => {
  const cases = [['libreoffice-calc', false], ['Gnumeric', false], ['VantoryWriter', true]];
  for (const [windowClass, keepsPicture] of cases) {
    const words = `cells from ${windowClass}`;
    const picture = bmp(4 + cases.findIndex((c) => c[0] === windowClass), 9);
    const owner = await copyFrom(session, { UTF8_STRING: words, 'image/bmp': picture }, { windowClass });
    const card = await cardWith(words);
    // The copy that follows shows the read of this one is over.
    const next = await copyFrom(session, { UTF8_STRING: words + ' done' });
    assert.ok(await cardWith(words + ' done'), app.stderr);
    owner.kill();
    next.kill();
    assert.ok(card, app.stderr);
    const pictures = (await cards()).filter((c) => c.kind === 'image' && c.h === 9 &&
      c.w === picture.readInt32LE(18));
    assert.equal(pictures.length, keepsPicture ? 1 : 0, windowClass);
  }
});

test('a PNG copy becomes a picture card with its size, served back as PNG', async () => {
  const owner = await copyFrom(session, { 'image/png': png });
  const card = await waitFor(async () =>
    (await cards()).find((c) => c.kind === 'image' && c.w === 7 && c.h === 5));
  owner.kill();
  assert.ok(card, app.stderr);
  await api(app, 'do', { what: 'copy', id: card.id });
  const back = await pasteOut(session, 'image/png');
  assert.ok(back && back.subarray(1, 4).toString() === 'PNG');
  assert.equal(back.readUInt32BE(16), 7);
  assert.equal(back.readUInt32BE(20), 5);
});

test('a text/uri-list copy becomes a files card', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-files-'));
  const paths = ['a note.txt', 'b.txt'].map((name) => join(dir, name));
  for (const p of paths) writeFileSync(p, 'x');
  const list = paths.map((p) => 'file://' + encodeURI(p)).join('\r\n') + '\r\n';
  const owner = await copyFrom(session, { 'text/uri-list': list });
  const card = await waitFor(async () =>
    (await cards()).find((c) => c.kind === 'files' && c.files[0] === paths[0]));
  owner.kill();
  assert.ok(card, app.stderr);
  assert.deepEqual(card.files, paths);
  await api(app, 'do', { what: 'copy', id: card.id });
  assert.equal(String(await pasteOut(session, 'text/uri-list')), list);
});

// Nothing of another program's content is left to be pasted instead.
test('a card whose files or picture are gone takes the clipboard and leaves it empty', async () => {
  const cases = [
    ['files', async () => {
      const dir = mkdtempSync(join(tmpdir(), 'vantory-gone-'));
      const path = join(dir, 'gone soon.txt');
      writeFileSync(path, 'x');
      const owner = await copyFrom(session, { 'text/uri-list': 'file://' + encodeURI(path) + '\r\n' });
      const card = await waitFor(async () =>
        (await cards()).find((c) => c.kind === 'files' && c.files[0] === path));
      owner.kill();
      rmSync(dir, { recursive: true, force: true });
      return card;
    }],
    ['picture', async () => {
      const owner = await copyFrom(session, { 'image/bmp': bmp(11, 3) });
      const card = await waitFor(async () =>
        (await cards()).find((c) => c.kind === 'image' && c.w === 11 && c.h === 3));
      owner.kill();
      const blobs = join(app.data, 'blobs');
      if (card) {
        for (const name of readdirSync(blobs))
          if (name.startsWith(card.id + '.')) rmSync(join(blobs, name));
      }
      return card;
    }],
  ];
  for (const [kind, make] of cases) {
    const card = await make();
    assert.ok(card, `${kind}: ${app.stderr}`);
    // Someone else's text is on the clipboard when the card is copied.
    const other = await copyFrom(session, { UTF8_STRING: `not to be pasted for ${kind}` });
    assert.ok(await cardWith(`not to be pasted for ${kind}`), app.stderr);
    await api(app, 'do', { what: 'copy', id: card.id });
    assert.ok(await waitFor(async () => (await pasteOut(session, 'UTF8_STRING')) === null),
      `${kind}: the other program's text is no longer offered`);
    other.kill();
    for (const target of ['text/uri-list', 'image/png'])
      assert.equal(await pasteOut(session, target), null, `${kind}: ${target}`);
  }
});

test('a copy marked as a password manager secret is not kept', async () => {
  const marks = [['x-kde-passwordManagerHint', 'secret'], ['org.nspasteboard.ConcealedType', '']];
  for (const [mark, value] of marks) {
    const secret = await copyFrom(session, {
      UTF8_STRING: `hunter2-secret ${mark}`,
      [mark]: value,
    });
    const owner = await copyFrom(session, { UTF8_STRING: `after the secret ${mark}` });
    assert.ok(await cardWith(`after the secret ${mark}`), app.stderr);
    secret.kill();
    owner.kill();
    assert.equal((await cards()).find((c) => c.preview === `hunter2-secret ${mark}`), undefined, mark);
  }
});

test('a copy made the moment the last owner gave the clipboard up is read, never taken over', async () => {
  // Each owner of the chain gives way to the next at once: the program sees
  // the clipboard ownerless only after the next one already owns it.
  const prefix = `relay ${process.pid}`;
  const relay = spawnInSession(session, join(root, 'build', 'desktop_relay'), [prefix, '8'], {
    keepStdin: true,
  });
  let out = '';
  relay.stdout.on('data', (d) => (out += d));
  try {
    for (let i = 0; i < 8; i++) {
      assert.ok(await waitFor(() => out.includes(`owned ${i}\n`), 5000), out);
      assert.ok(await cardWith(`${prefix} ${i}`), `copy ${i} never became a card: ${out}`);
      relay.stdin.write('next\n');
    }
  } finally {
    relay.kill();
  }
  assert.doesNotMatch(out, /lost/);
});

test('an application that quits hands its clipboard over: it stays pasteable and counts once', async () => {
  const copied = async () => (await api(app, 'state')).state.stats.CopiedToday;
  const before = await copied();
  // It asks the moment it has copied, so the answer must wait for the read.
  const owner = await copyFrom(session, { UTF8_STRING: 'handed over at quit' }, { store: true });
  assert.equal(await owner.exited, 0);
  assert.ok(await waitFor(async () =>
    String(await pasteOut(session, 'UTF8_STRING')) === 'handed over at quit'), app.stderr);
  assert.ok(await cardWith('handed over at quit'), app.stderr);
  assert.equal(await copied(), before + 1);
});

test('selections become cards only when asked for, and a growing selection keeps one card', async () => {
  const select = (text, loops) => spawnInSession(session, 'xclip',
    ['-quiet', ...(loops ? ['-l', String(loops)] : []), '-selection', 'primary', '-i'], { input: text });
  const texts = async () => (await cards()).map((c) => c.preview);

  // Off: the selection is read (xclip ends once its text was asked for),
  // and the copy made after it shows that it was handed over before.
  const unkept = select('a selection not asked for', 1);
  assert.ok(await waitFor(() => unkept.exitCode !== null, 15000), 'the selection was not read: ' + app.stderr);
  const marker = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'],
    { input: 'copied after the selection' });
  assert.ok(await cardWith('copied after the selection'), app.stderr);
  marker.kill();
  assert.ok(!(await texts()).includes('a selection not asked for'));

  await api(app, 'set', { key: 'keepSelections', value: true });
  try {
    const first = select('the quick');
    assert.ok(await cardWith('the quick'), app.stderr);
    const grown = select('the quick brown fox');
    assert.ok(await cardWith('the quick brown fox'), app.stderr);
    first.kill();
    grown.kill();
    const now = await texts();
    assert.ok(!now.includes('the quick'), now.join(' | '));
    assert.equal(now.filter((t) => t.startsWith('the quick')).length, 1);
  } finally {
    await api(app, 'set', { key: 'keepSelections', value: false });
  }
});
