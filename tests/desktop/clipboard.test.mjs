// The real clipboard on X11: copies become cards with their forms, secrets
// are not kept, and a card put back on the clipboard serves every form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, root, waitFor, KEY } from '../lib.mjs';
import { startSession, startApp, spawnInSession, copyFrom, pasteOut } from './session.mjs';

// A red picture of 7x5 pixels.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFCAIAAAAG+GGPAAAAEklEQVR4nGP4z8CAibAIUUUUAKEvIt57lX2fAAAAAElFTkSuQmCC',
  'base64');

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
  const card = await waitFor(async () => (await cards()).find((c) => c.kind === 'files'));
  owner.kill();
  assert.ok(card, app.stderr);
  assert.deepEqual(card.files, paths);
  await api(app, 'do', { what: 'copy', id: card.id });
  assert.equal(String(await pasteOut(session, 'text/uri-list')), list);
});

test('a files card whose files are gone takes the clipboard and leaves it empty', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-gone-'));
  const path = join(dir, 'gone soon.txt');
  writeFileSync(path, 'x');
  const owner = await copyFrom(session, { 'text/uri-list': 'file://' + encodeURI(path) + '\r\n' });
  const card = await waitFor(async () =>
    (await cards()).find((c) => c.kind === 'files' && c.files[0] === path));
  owner.kill();
  assert.ok(card, app.stderr);
  rmSync(dir, { recursive: true, force: true });
  await api(app, 'do', { what: 'copy', id: card.id });
  assert.ok(await waitFor(async () => (await pasteOut(session, 'text/uri-list')) === null),
    'the card is no longer offered');
  assert.equal(await pasteOut(session, 'UTF8_STRING'), null);
});

test('a copy marked as a password manager secret is not kept', async () => {
  const secret = await copyFrom(session, {
    UTF8_STRING: 'hunter2-secret',
    'x-kde-passwordManagerHint': 'secret',
  });
  const owner = await copyFrom(session, { UTF8_STRING: 'after the secret' });
  assert.ok(await cardWith('after the secret'), app.stderr);
  secret.kill();
  owner.kill();
  assert.equal((await cards()).find((c) => c.preview === 'hunter2-secret'), undefined);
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
