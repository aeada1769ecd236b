// The program on a desktop session: which backend runs, a second start on
// the same data folder handing over to the first, and Quit from the tray.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, root, start, waitFor } from '../lib.mjs';
import { startSession, startApp, run, spawnInSession, pasteOut } from './session.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.stop(); });

const visibleSettings = async () =>
  (await run(session, 'xdotool', ['search', '--onlyvisible', '--name', '^Vantory$'])).stdout.trim();

test('a second start on the same data folder opens the first one\'s settings window and ends', async () => {
  const first = await startApp(session);
  try {
    // The first start opens the settings window; the user closes it.
    const window = await waitFor(visibleSettings, 10000);
    assert.ok(window, 'the settings window did not open');
    await run(session, 'xdotool', ['windowactivate', '--sync', window.split('\n')[0], 'key', 'alt+F4']);
    assert.ok(await waitFor(async () => !(await visibleSettings())), 'the window did not close');

    const second = await start({ data: first.data, env: session.env });
    assert.equal(await second.exited, 0);
    assert.equal(second.addr, null);
    await second.stop();
    assert.ok(await waitFor(visibleSettings, 10000), 'the settings window did not reopen');
    assert.equal(first.proc.exitCode, null);
  } finally {
    await first.stop();
  }
});

test('a start asked for the panel with none running starts the program and opens the panel', async () => {
  // Not the first start ever, which opens the settings window instead.
  const data = mkdtempSync(join(tmpdir(), 'vantory-toggle-'));
  const first = await startApp(session, { data, args: ['--background'] });
  await first.stop();
  const app = await startApp(session, { data, args: ['--toggle', '--background'] });
  try {
    assert.ok(app.addr, 'the program did not start: ' + app.stderr);
    const panel = async () => (await api(app, 'do', { what: 'testPanel' })).panel;
    assert.ok(await waitFor(async () => (await panel()) !== 0, 15000), 'the panel did not open');
    assert.equal(app.proc.exitCode, null);
  } finally {
    await app.stop();
    rmSync(data, { recursive: true, force: true });
  }
});

// The tray menu as a StatusNotifier host sees it: the menu exported by the
// process on the session bus (com.canonical.dbusmenu).
async function trayMenu(pid) {
  const bus = ['--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus'];
  const names = (await run(session, 'gdbus', ['call', ...bus, '--method', 'org.freedesktop.DBus.ListNames'])).stdout;
  for (const quoted of names.match(/':[0-9.]+'/g) ?? []) {
    const name = quoted.slice(1, -1);
    const owner = (await run(session, 'gdbus',
      ['call', ...bus, '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name])).stdout;
    if (!owner.includes(`uint32 ${pid},`)) continue;
    const path = '/org/ayatana/NotificationItem/vantory/Menu';
    const layout = await run(session, 'gdbus', ['call', '--session', '--timeout', '3', '--dest', name, '--object-path', path,
      '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
    if (layout.code === 0) return { name, path, layout: layout.stdout };
  }
  return null;
}

// The menu's layout now, and a click on its item with this label.
const layout = async (menu) => (await run(session, 'gdbus', ['call', '--session', '--dest', menu.name,
  '--object-path', menu.path, '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]'])).stdout;
async function click(menu, label) {
  const escaped = label.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const item = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${escaped}'>`).exec(await layout(menu));
  assert.ok(item, `no item ${label} in the menu`);
  await run(session, 'gdbus', ['call', '--session', '--dest', menu.name, '--object-path', menu.path,
    '--method', 'com.canonical.dbusmenu.Event', '--', item[1], 'clicked', '<int32 0>', '0']);
}

test('the tray shows the paused symbol and the paste-stack count, docked in a classic tray without a StatusNotifier host', async () => {
  const tray = spawnInSession(session, join(root, 'build', 'desktop_tray'), []);
  let docks = '';
  tray.stdout.on('data', (d) => (docks += d));
  assert.ok(await waitFor(() => docks.includes('tray')), 'the tray did not start');
  const app = await startApp(session, { args: ['--background'] });
  try {
    // No StatusNotifierWatcher runs on the tests' session bus, and the
    // program is the only one here with a tray icon.
    assert.ok(await waitFor(() => docks.includes('dock'), 10000), 'the icon did not dock in the classic tray');

    const menu = await waitFor(() => trayMenu(app.proc.pid), 10000);
    assert.ok(menu, 'no tray menu on the bus');
    const icon = async () => (await run(session, 'gdbus', ['call', '--session', '--dest', menu.name,
      '--object-path', '/org/ayatana/NotificationItem/vantory', '--method',
      'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'IconName'])).stdout;
    const shows = (want) => waitFor(async () => want.test(await icon() + await layout(menu)));
    assert.match(await icon(), /'vantory-symbolic'/);
    await click(menu, 'Pause');
    assert.ok(await shows(/'vantory-paused-symbolic'.*<'Resume'>/s), await layout(menu));
    await click(menu, 'Resume');
    assert.ok(await shows(/'vantory-symbolic'.*<'Pause'>/s), await layout(menu));

    await click(menu, 'Start collecting for the paste stack');
    assert.ok(await shows(/<'Stop collecting \(0 in the stack, [^)]+ pastes the next\)'>/), await layout(menu));
    const xclip = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
      input: 'stacked from the tray',
    });
    assert.ok(await shows(/<'Stop collecting \(1 in the stack, [^)]+ pastes the next\)'>/), await layout(menu));
    xclip.kill();
  } finally {
    tray.kill();
    await app.stop();
  }
});

test('Quit from the tray menu saves the history, hands the clipboard to the running manager and ends', async () => {
  // The manager runs first, so the program does not become one; it knows a
  // text only when asked to save the clipboard.
  const manager = spawnInSession(session, join(root, 'build', 'desktop_manager'), []);
  let managed = '';
  manager.stdout.on('data', (d) => (managed += d));
  assert.ok(await waitFor(() => managed.includes('managing')), 'the manager did not start');
  const app = await startApp(session, { args: ['--background'] });
  try {
    const xclip = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
      input: 'kept across Quit',
    });
    assert.ok(await waitFor(async () =>
      (await api(app, 'list', {})).items.find((c) => c.preview === 'kept across Quit')));
    xclip.kill();
    // The copier is gone: the program serves the text now.
    assert.ok(await waitFor(async () =>
      String(await pasteOut(session, 'UTF8_STRING')) === 'kept across Quit'), app.stderr);
    const menu = await waitFor(() => trayMenu(app.proc.pid), 10000);
    assert.ok(menu, 'no tray menu on the bus');
    const quit = menu.layout.match(/\((\d+), \{[^}]*'label': <'Quit Vantory'>/);
    assert.ok(quit, menu.layout);
    await run(session, 'gdbus', ['call', '--session', '--dest', menu.name, '--object-path', menu.path,
      '--method', 'com.canonical.dbusmenu.Event', '--', quit[1], 'clicked', '<int32 0>', '0']);
    assert.equal(await app.exited, 0);
    assert.match(readFileSync(join(app.data, 'history.json'), 'utf8'), /kept across Quit/);
    assert.match(managed, /saved kept across Quit/);
    assert.ok(await waitFor(async () =>
      String(await pasteOut(session, 'UTF8_STRING')) === 'kept across Quit'), managed);
  } finally {
    manager.kill();
    await app.stop();
  }
});

test('--headless runs the simulated backend, which prints the settings address', async () => {
  const app = await startApp(session, { args: ['--headless'] });
  try {
    assert.ok(await waitFor(() => app.stdout.includes('http://')), app.stdout);
  } finally {
    await app.stop();
  }
});
