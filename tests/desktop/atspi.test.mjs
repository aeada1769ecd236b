// The native windows as the desktop's screen reader finds them: an
// accessibility bus of the test's own (at-spi2-core's bus launcher, which
// starts the registry) on the session bus before Vantory starts, and the
// bus read through libatspi: the program is among the registered
// applications, its panel and settings windows and their web views carry
// their names, and the page inside the panel is there, down to the
// selected card and its actions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, root, waitFor } from '../lib.mjs';
import { startSession, startApp, run } from './session.mjs';

let session, launcher, runtime;
before(async () => {
  session = await startSession();
  // The accessibility bus's socket goes in a folder of the test's own, and
  // the launcher leads a process group, so that the bus and the registry
  // it starts end with it.
  runtime = mkdtempSync(join(tmpdir(), 'vantory-a11y-'));
  launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
    env: { ...process.env, ...session.env, XDG_RUNTIME_DIR: runtime }, stdio: 'ignore', detached: true,
  });
  const up = await waitFor(async () => (await run(session, 'gdbus', ['call', '--session', '--dest', 'org.a11y.Bus',
    '--object-path', '/org/a11y/bus', '--method', 'org.a11y.Bus.GetAddress'])).stdout.includes(runtime), 15000);
  assert.ok(up, 'the accessibility bus starts');
});
after(async () => {
  if (launcher?.pid) {
    try { process.kill(-launcher.pid, 'SIGKILL'); } catch {}
  }
  await session?.stop();
  if (runtime) rmSync(runtime, { recursive: true, force: true });
});

// What the bus shows of Vantory.
async function tree() {
  const r = await run(session, '/usr/bin/python3', [join(root, 'tests', 'desktop', 'atspi_tree.py'), 'vantory']);
  try {
    return JSON.parse(r.stdout);
  } catch {
    return { apps: [], windows: [], error: r.stderr };
  }
}

// Waits until the bus shows what ok() wants; fails with what it showed.
async function shows(what, ok) {
  let seen;
  const found = await waitFor(async () => ok((seen = await tree())), 30000);
  assert.ok(found, `${what}: ${JSON.stringify(seen)}`);
  return seen;
}

const windowOf = (seen, name) => seen.windows.find((w) => w.name === name);

// The lists, toolbars and selected items of the panel, the cards' age left
// out (a slow machine may take a minute).
const panelParts = (seen) => windowOf(seen, 'Vantory clipboard history')?.parts
  .map(([role, name]) => [role, name.replace(/ (now|\d+ min) /, ' ')]);

test('the settings and panel windows, the page and its selected card reach the screen reader', async () => {
  // The bridge the other desktop tests leave out (an unset variable is not
  // passed on).
  const app = await startApp(session, { env: { NO_AT_BRIDGE: undefined } });
  try {
    // On a first start the settings window opens.
    const settings = windowOf(await shows('the settings window', (t) => windowOf(t, 'Vantory settings')), 'Vantory settings');
    assert.deepEqual([settings.role, settings.view], ['frame', 'Settings']);

    for (const word of ['first card', 'second card', 'third card']) {
      await api(app, 'do', { what: 'testAdd', word, name: 'Tests' });
    }
    await run(session, 'xdotool', ['key', '--clearmodifiers', 'shift+super+v']);
    assert.ok(await waitFor(async () => (await api(app, 'do', { what: 'testPanel' })).panel === 2, 15000),
      'the panel opens');
    const seen = await shows('the panel with its cards', (t) => windowOf(t, 'Vantory clipboard history')?.parts
      .some(([role]) => role === 'list item'));
    const panel = windowOf(seen, 'Vantory clipboard history');
    assert.deepEqual([panel.role, panel.view], ['frame', 'Clipboard history']);
    assert.deepEqual(panelParts(seen), [
      ['list box', 'Cards'],
      ['list item', 'Ctrl+1 Text Tests third card 10 characters T Aa ✕'],
      ['tool bar', 'Actions for card 1'],
    ]);

    // The selection moved with the keyboard is what the reader finds then.
    await run(session, 'xdotool', ['key', 'Right']);
    await shows('the second card selected', (t) => JSON.stringify(panelParts(t)) ===
      JSON.stringify([['list box', 'Cards'], ['list item', 'Ctrl+2 Text Tests second card 11 characters T Aa ✕'],
        ['tool bar', 'Actions for card 2']]));
  } finally {
    await app.stop();
  }
});
