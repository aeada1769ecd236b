// Nothing the user copied is lost without a word: a damaged history is kept
// aside with its pictures and said, one that cannot be read stops the
// start, saves that fail (here at a file-size limit set on the running
// program, as a full disk would make them) are said and tried again, the
// data folder is held by one program whatever is done to it, and no link
// in it is followed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync, chownSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, request, start, waitFor, KEY } from '../lib.mjs';

const read = (path) => (existsSync(path) ? readFileSync(path, 'utf8') : '');

// A data folder made before the start, removed afterwards.
function folder() {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-keeping-'));
  const data = join(dir, 'data');
  mkdirSync(join(data, 'blobs'), { recursive: true, mode: 0o700 });
  return { dir, data, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Fifty picture cards as the program writes them, each with its picture.
function pictureHistory(data) {
  const ids = [];
  const cards = [];
  for (let i = 0; i < 50; i++) {
    const id = `20250131094${String(i).padStart(3, '0')}-${(0xa0000000 + i).toString(16)}`;
    ids.push(id);
    cards.push(`{"id":"${id}","kind":"image","w":2,"h":2,"ts":${1738305912 + i},"sig":"${(0xa0000000 + i).toString(16)}0000000000000000"}`);
    writeFileSync(join(data, 'blobs', `${id}.png`), `picture ${i}`);
  }
  return { ids, file: '[' + cards.join(',') + ']' };
}

const damagedFiles = (data) => readdirSync(data).filter((n) => n.startsWith('history.damaged-'));

test('a damaged history is kept aside and said; the cards around the damage and every picture are kept', async () => {
  // [what, damage, how many cards are read]
  const cases = [
    ['a bad byte near the start', (f) => f.slice(0, 2) + '\x01' + f.slice(3), 49],
    ['a structural error mid-file', (f) => f.replace('},{"id":"20250131094025', '}]{"id":"20250131094025'), 50],
    ['cut short', (f) => f.slice(0, f.indexOf('{"id":"20250131094030') + 40), 30],
    ['wrong structure', (f) => `{"cards":${f}}`, 0],
    ['wrong types', (f) => f.replace('"ts":1738305922', '"ts":"1738305922"'), 50],
  ];
  for (const [what, damage, read_] of cases) {
    const f = folder();
    try {
      const { file } = pictureHistory(f.data);
      const damaged = damage(file);
      writeFileSync(join(f.data, 'history.json'), damaged);
      const app = await start({ data: f.data });
      try {
        const { state } = await api(app, 'state');
        assert.equal(state.total, read_, what);
        const [kept] = damagedFiles(f.data);
        assert.ok(kept, `${what}: nothing kept aside`);
        assert.equal(readFileSync(join(f.data, kept), 'utf8'), damaged, what);
        assert.ok(state.warnings?.some((w) => w.includes(join(f.data, kept))), `${what}: ${JSON.stringify(state.warnings)}`);
        assert.ok(await waitFor(() => app.stderr.includes(`Vantory: Vantory could not read all of its history`)), `${what}: no alert: ${app.stderr}`);
        // The cards read are saved whole at once; no picture goes.
        assert.ok(await waitFor(() => existsSync(join(f.data, 'history.json'))), what);
        app.proc.kill('SIGTERM');
        assert.equal(await app.exited, 0, what);
      } finally {
        await app.stop();
      }
      assert.equal(JSON.parse(read(join(f.data, 'history.json'))).length, read_, what);
      assert.equal(readdirSync(join(f.data, 'blobs')).length, 50, what);
      // A second start reads a whole history and still removes no picture.
      const again = await start({ data: f.data });
      try {
        const { state } = await api(again, 'state');
        assert.equal(state.total, read_, what);
        assert.equal(state.warnings, null, what);
        assert.equal(damagedFiles(f.data).length, 1, what);
      } finally {
        await again.stop();
      }
      assert.equal(readdirSync(join(f.data, 'blobs')).length, 50, what);
    } finally {
      f.remove();
    }
  }
});

test('a history that cannot be read ends the start with status 1 and the reason, and nothing changes', async () => {
  const outside = mkdtempSync(join(tmpdir(), 'vantory-outside-'));
  writeFileSync(join(outside, 'mine.png'), 'not Vantory\'s');
  chmodSync(outside, 0o755);
  // [what, make, what the alert says]
  const cases = [
    ['a folder for the history', (data) => mkdirSync(join(data, 'history.json')), /history\.json is not a file/],
    ['a link for the history', (data) => symlinkSync(join(outside, 'mine.png'), join(data, 'history.json')), /history\.json is a link/],
    ['a link for the pictures', (data) => { rmSync(join(data, 'blobs'), { recursive: true }); symlinkSync(outside, join(data, 'blobs')); }, /blobs is a link/],
  ];
  try {
    for (const [what, make, says] of cases) {
      const f = folder();
      try {
        chmodSync(f.data, 0o755);
        writeFileSync(join(f.data, 'history.json.tmp'), 'left by a crash');
        make(f.data);
        const before = readdirSync(f.data).sort();
        const app = await start({ data: f.data });
        try {
          assert.equal(await app.exited, 1, what);
          assert.match(app.stderr, /Could not open the history folder: /, what);
          assert.match(app.stderr, says, what);
        } finally {
          await app.stop();
        }
        assert.deepEqual(readdirSync(f.data).sort(), before, what);
        assert.equal(statSync(f.data).mode & 0o777, 0o755, what);
      } finally {
        f.remove();
      }
    }
    assert.deepEqual(readdirSync(outside), ['mine.png']);
    assert.equal(statSync(outside).mode & 0o777, 0o755);
  } finally {
    rmSync(outside, { recursive: true, force: true });
  }
});

test('a history of another owner that the program may not read ends the start the same way', async (t) => {
  if (process.getuid() !== 0) return t.skip('needs root, to run the program as another user');
  const user = 62000 + (process.pid % 1000);
  const f = folder();
  try {
    for (const d of [f.dir, f.data, join(f.data, 'blobs')]) chownSync(d, user, user);
    writeFileSync(join(f.data, 'history.json'), '[]', { mode: 0o600 });  // root's
    const app = await start({ data: f.data, user });
    try {
      assert.equal(await app.exited, 1);
      assert.match(app.stderr, /Could not open the history folder: open .*history\.json: Permission denied/);
    } finally {
      await app.stop();
    }
    assert.deepEqual(readdirSync(f.data).sort(), ['blobs', 'history.json']);
    assert.equal(readFileSync(join(f.data, 'history.json'), 'utf8'), '[]');
  } finally {
    f.remove();
  }
});

// The running program's file-size limit: writes past it fail as on a full
// disk. Its hard limit stays, so it can be raised again.
const fileSizeLimit = (app, bytes) =>
  execFileSync('prlimit', ['--pid', String(app.proc.pid), `--fsize=${bytes}:`]);

test('saves that fail are said and tried again; set answers no; Quit that cannot save ends with status 1', async () => {
  const app = await start();
  try {
    assert.ok((await api(app, 'do', { what: 'testAdd', word: 'saved first', name: 'Notes' })).id);
    const history = join(app.data, 'history.json');
    assert.ok(await waitFor(() => read(history).includes('saved first'), 8000));
    const saved = read(history);

    fileSizeLimit(app, 64);
    assert.ok((await api(app, 'do', { what: 'testAdd', word: 'waits for room', name: 'Notes' })).id);
    const said = /Vantory could not save the history \(write [^)]*history\.json\.tmp: File too large\) and tries again\./g;
    assert.ok(await waitFor(() => app.stderr.match(said), 8000), app.stderr);
    const failing = await waitFor(async () => (await api(app, 'state')).state.warnings, 8000);
    assert.match(failing.join(' '), /cannot save your history \(write .*File too large\)/);
    const set = await api(app, 'set', { key: 'size', value: 'large' });
    assert.equal(set.ok, false);
    assert.match(set.msg, /could not save it \(write .*settings\.json\.tmp: File too large\)/);
    assert.equal(set.state.settings.size, 'large');
    assert.equal(read(history), saved);

    // Room again: both are saved, and the warnings go.
    fileSizeLimit(app, 'unlimited');
    assert.ok(await waitFor(async () => (await api(app, 'state')).state.warnings === null, 8000), app.stderr);
    assert.match(read(history), /waits for room/);
    assert.match(read(join(app.data, 'settings.json')), /"size": "large"/);
    assert.match(app.stderr, /Vantory saved the history again\./);
    // Each cause was said once, however many passes tried.
    assert.equal(app.stderr.match(said)?.length, 1, app.stderr);

    // Quit while nothing can be written: tried for a few seconds, then said.
    fileSizeLimit(app, 64);
    assert.ok((await api(app, 'do', { what: 'testAdd', word: 'lost at quit', name: 'Notes' })).id);
    app.proc.kill('SIGTERM');
    assert.equal(await app.exited, 1);
    assert.match(app.stderr, /Vantory could not save the history before quitting \(write .*File too large\), so what was copied since its last save is lost\./);
    assert.doesNotMatch(read(history), /lost at quit/);
    assert.match(read(history), /waits for room/);
    assert.equal(existsSync(history + '.tmp'), false);
  } finally {
    await app.stop();
  }
});

test('one program per data folder, whatever is done to a lock file in it', async () => {
  const f = folder();
  mkdirSync(join(f.data, 'vantory.lock'));
  const first = await start({ data: f.data });
  try {
    await api(first, 'state');
    for (const [what, change] of [
      ['a folder named as the lock', () => {}],
      ['the lock removed', () => rmSync(join(f.data, 'vantory.lock'), { recursive: true })],
      ['a link named as the lock', () => symlinkSync('/nowhere', join(f.data, 'vantory.lock'))],
    ]) {
      change();
      const second = await start({ data: f.data });
      try {
        assert.equal(await second.exited, 1, what);
        assert.match(second.stderr, /Vantory is already running\./, what);
      } finally {
        await second.stop();
      }
    }
    assert.equal((await api(first, 'state')).ok, true);
  } finally {
    await first.stop();
    f.remove();
  }
});

test('pictures are served and swept without following a link, and leftovers of saves go at start', async () => {
  const f = folder();
  const outside = join(f.dir, 'outside.png');
  writeFileSync(outside, 'not Vantory\'s');
  const id = '20250101000000-deadbeef';
  symlinkSync(outside, join(f.data, 'blobs', `${id}.png`));
  for (const name of ['history.json.tmp', 'stats.json.tmp', 'settings.json.tmp']) writeFileSync(join(f.data, name), 'cut short');
  const app = await start({ data: f.data });
  try {
    const r = await request(app.addr, { path: `/img/${id}?k=${KEY}` });
    assert.equal(r.status, 404);
    assert.doesNotMatch(r.body, /not Vantory's/);
    await api(app, 'state');
    assert.deepEqual(readdirSync(join(f.data, 'blobs')), []);  // the link, swept
    assert.equal(read(outside), 'not Vantory\'s');
    // (A save under way has a temporary file of its own.)
    for (const name of ['history.json.tmp', 'stats.json.tmp', 'settings.json.tmp']) assert.notEqual(read(join(f.data, name)), 'cut short', name);
  } finally {
    await app.stop();
    f.remove();
  }
});
