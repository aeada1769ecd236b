// Start-up of the built program: --version, the automation variables, the
// data folder, readiness and the housekeeping loop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, existsSync, rmSync, statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, start, waitFor } from '../lib.mjs';

const mode = (path) => statSync(path).mode & 0o777;
const read = (path) => (existsSync(path) ? readFileSync(path, 'utf8') : '');

// A data folder made before the start, removed afterwards.
function dataFolder(files) {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-startup-'));
  const data = join(dir, 'data');
  mkdirSync(data, { mode: 0o700 });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(data, name), text);
  return { data, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

test('--version prints the version and touches no folder', async () => {
  for (const args of [['--version'], ['--version', '--background']]) {
    const app = await start({ args });
    try {
      assert.equal(await app.exited, 0);
      assert.equal(app.stdout, 'Vantory 0.5.0\n');
      assert.deepEqual(readdirSync(app.base), []);
    } finally {
      await app.stop();
    }
  }
});

test('a data folder that cannot be made ends start-up with status 1 and an alert', async () => {
  const app = await start({ data: '/dev/null/vantory' });
  try {
    assert.equal(await app.exited, 1);
    assert.match(app.stderr, /Could not open the history folder: /);
  } finally {
    await app.stop();
  }
});

test('a key shorter than 32 bytes leaves automation mode off', async () => {
  const app = await start({ env: { VYR_TEST_KEY: 'k'.repeat(31) } });
  try {
    const settings = join(app.home, '.local', 'share', 'Vantory', 'settings.json');
    assert.ok(await waitFor(() => read(settings).includes('"welcomed": true'), 20000), app.stderr);
    assert.equal(existsSync(app.data), false);
    assert.equal(existsSync(app.addrFile), false);
    const folder = join(app.home, '.local', 'share', 'Vantory');
    assert.equal(mode(folder), 0o700);
    assert.equal(mode(join(folder, 'blobs')), 0o700);
    assert.equal(mode(settings), 0o600);
  } finally {
    await app.stop();
  }
});

test('readiness, then the history is pruned and saved', async () => {
  // A data folder from an earlier run, with keys in any letter case.
  const card = (n, extra = '') =>
    `{"ID":"2025010100000${n}-${'abcd'[n - 1].repeat(8)}","KIND":"text","Text":"card ${n}",` +
    `"ts":${1735689600 - n}${extra},"Sig":"${'abcd'[n - 1].repeat(24)}","colour":"red"}`;
  const { data, remove } = dataFolder({
    'settings.json': '{"MaxItems": 2, "hotkey": "backtick"}',
    'history.json':
      `[${card(1)},${card(2, ',"Pinned":true,"board":"Work","uses":0')},${card(3)},${card(4)}]`,
  });
  const app = await start({ data, args: ['--background'] });
  try {
    const settings = join(data, 'settings.json');
    const history = join(data, 'history.json');
    assert.ok(await waitFor(() => read(settings).includes('"welcomed": true'), 20000), app.stderr);
    const saved = read(settings);
    assert.match(saved, /^\{\n {2}"hotkey": "backtick",\n {2}"pasteOnSelect": true,\n/);
    assert.match(saved, /\n {2}"maxItems": 2,\n/);
    assert.match(saved, /\n {2}"boards": null,\n {2}"welcomed": true,\n {2}"aiServer": "http:\/\/127\.0\.0\.1:11434",\n {2}"aiModel": ""\n\}$/);

    // Two unpinned cards stay, the pinned one is kept beside them.
    const expected =
      '[{"id":"20250101000001-aaaaaaaa","kind":"text","text":"card 1","ts":1735689599,' +
      '"sig":"aaaaaaaaaaaaaaaaaaaaaaaa"},' +
      '{"id":"20250101000002-bbbbbbbb","kind":"text","text":"card 2","ts":1735689598,' +
      '"pinned":true,"board":"Work","sig":"bbbbbbbbbbbbbbbbbbbbbbbb"},' +
      '{"id":"20250101000003-cccccccc","kind":"text","text":"card 3","ts":1735689597,' +
      '"sig":"cccccccccccccccccccccccc"}]';
    assert.ok(await waitFor(() => read(history) === expected, 30000), read(history));

    assert.equal(app.proc.exitCode, null);
    assert.equal(mode(join(data, 'blobs')), 0o700);
    assert.equal(mode(settings), 0o600);
    assert.equal(mode(history), 0o600);
    // The first start opens the settings window, even when started at login.
    assert.match(app.stdout, /Vantory settings: .*&view=settings/);
  } finally {
    await app.stop();
    remove();
  }
});

test('later starts in automation mode open no settings window', async () => {
  const { data, remove } = dataFolder({ 'settings.json': '{"welcomed": true}' });
  const app = await start({ data });
  try {
    // Readiness has saved the settings in their own format; the window
    // would have been asked for right after.
    assert.ok(await waitFor(() => read(join(data, 'settings.json')).startsWith('{\n'), 20000));
    await new Promise((r) => setTimeout(r, 500));
    assert.doesNotMatch(app.stdout, /Vantory settings:/);
    assert.equal(app.proc.exitCode, null);
  } finally {
    await app.stop();
    remove();
  }
});

// Every file in the folder tree with its mode, size and modification time.
function snapshot(dir) {
  const out = {};
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      const st = statSync(p);
      out[p] = [st.mode, st.size, st.mtimeMs];
      if (st.isDirectory()) walk(p);
    }
  };
  walk(dir);
  return out;
}

test('a second start on the same data folder touches nothing and ends with status 1', async () => {
  const { data, remove } = dataFolder({ 'settings.json': '{"welcomed": true}' });
  const first = await start({ data });
  let second;
  try {
    await api(first, 'do', { what: 'testAdd', word: 'kept by the first', name: 'Tests' });
    // Everything the first one writes of its own accord is written: the
    // settings when it is ready, the history and then the counts.
    assert.ok(await waitFor(() => read(join(data, 'history.json')).includes('kept by the first') &&
      existsSync(join(data, 'stats.json')) && read(join(data, 'settings.json')) !== '{"welcomed": true}', 10000));
    const before = snapshot(data);
    second = await start({ data });
    assert.equal(await second.exited, 1);
    assert.equal(second.stderr, 'Vantory is already running.\n');
    assert.equal(second.addr, null);
    assert.deepEqual(snapshot(data), before);
    // The first one goes on.
    assert.equal((await api(first, 'do', { what: 'testAdd', word: 'still here', name: 'Tests' })).id.length > 0, true);
  } finally {
    await second?.stop();
    await first.stop();
  }
  // The lock ends with its holder, even a killed one.
  const third = await start({ data });
  try {
    const state = await api(third, 'list', { query: 'kept by the first' });
    assert.ok(JSON.stringify(state).includes('kept by the first'));
  } finally {
    await third.stop();
    remove();
  }
});

test('SIGTERM, SIGINT and SIGHUP save the history and the counts, then end with status 0', async () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    const { data, remove } = dataFolder({ 'settings.json': '{"welcomed": true}' });
    const app = await start({ data });
    try {
      await api(app, 'do', { what: 'testAdd', word: `copied just before ${signal}`, name: 'Tests' });
      app.proc.kill(signal);
      assert.equal(await app.exited, 0, `${signal}: ${app.stderr}`);
      assert.match(read(join(data, 'history.json')), new RegExp(`copied just before ${signal}`));
      assert.match(read(join(data, 'stats.json')), /^\{"\d{4}-\d\d-\d\d":\[1,0\]\}$/);
    } finally {
      await app.stop();
      remove();
    }
  }
});

test('start makes the folder and its files owner-only and removes blobs no card names', async () => {
  const id = '20250101000001-aaaaaaaa';
  const { data, remove } = dataFolder({
    'settings.json': '{"welcomed": true}',
    'history.json': `[{"id":"${id}","kind":"image","w":1,"h":1,"ts":1735689599,"sig":"${'a'.repeat(24)}"}]`,
  });
  mkdirSync(join(data, 'blobs'), { mode: 0o755 });
  writeFileSync(join(data, 'blobs', `${id}.png`), 'a picture', { mode: 0o644 });
  writeFileSync(join(data, 'blobs', '20250101000002-bbbbbbbb.png'), 'left by a crash');
  writeFileSync(join(data, 'blobs', '20250101000003-cccccccc.rtf'), 'left by a crash');
  chmodSync(data, 0o755);
  chmodSync(join(data, 'settings.json'), 0o644);
  const app = await start({ data });
  try {
    assert.equal(mode(data), 0o700);
    assert.equal(mode(join(data, 'blobs')), 0o700);
    assert.equal(mode(join(data, 'settings.json')), 0o600);
    assert.equal(mode(join(data, 'blobs', `${id}.png`)), 0o600);
    assert.deepEqual(readdirSync(join(data, 'blobs')), [`${id}.png`]);
    assert.match(app.stderr, /Removed 2 blob files that no card uses\.\n/);
  } finally {
    await app.stop();
    remove();
  }
});
