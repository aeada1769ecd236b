// The user's whole loop on a desktop session: the hotkey opens the panel over
// the window in front, typing filters the cards, Enter pastes the chosen one
// into that window, Esc hands the focus back; a double tap; the settings
// window's remembered place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { api, root, waitFor } from '../lib.mjs';
import { startSession, startApp, spawnInSession, run } from './session.mjs';

const receiverBin = join(root, 'build', 'desktop_receiver');

let session;
// The first GTK window on a fresh session can be slow to come up; a
// throwaway receiver takes that wait before the tests start.
before(async () => {
  session = await startSession();
  const warm = spawnInSession(session, receiverBin, []);
  let said = '';
  warm.stdout.on('data', (d) => (said += d));
  await waitFor(() => said.includes('ready '), 30000);
  warm.kill();
});
after(async () => { await session?.stop(); });

// Starts the tests' text window (args: receiver.c's); its lines collect in
// lines.
async function receiver(args = []) {
  const child = spawnInSession(session, receiverBin, args);
  const w = { child, lines: [], id: '' };
  let text = '';
  child.stdout.on('data', (d) => {
    text += d;
    let end;
    while ((end = text.indexOf('\n')) >= 0) {
      w.lines.push(text.slice(0, end));
      text = text.slice(end + 1);
    }
  });
  assert.ok(await waitFor(() => w.lines.find((l) => l.startsWith('ready ')), 15000), 'receiver ready');
  w.id = w.lines.find((l) => l.startsWith('ready ')).slice(6);
  await activate(w);
  return w;
}

const xdotool = (...args) => run(session, 'xdotool', args);
const activeWindow = async () => (await xdotool('getactivewindow')).stdout.trim();

async function activate(w) {
  await xdotool('windowactivate', '--sync', w.id);
  assert.ok(await waitFor(async () => (await activeWindow()) === w.id), 'the receiver is in front');
}

// The history shortcut a Linux desktop starts with.
const HISTORY = ['shift+super+v'];

const panel = async (app) => (await api(app, 'do', { what: 'testPanel' })).panel;

// Presses keys once and waits for the panel to show with the keyboard. The
// hotkeys are in place before the settings window first shows, which
// withApp waits for. Pressing again would be wrong: on a busy machine the
// first press may still be on its way, and the second would close the panel.
async function openPanel(app, keys) {
  const seen = [];
  await xdotool('key', '--clearmodifiers', ...keys);
  const opened = await waitFor(async () => {
    const p = await panel(app);
    if (seen[seen.length - 1] !== p) seen.push(p);
    return p === 2;
  }, 15000);
  assert.ok(opened, `the panel opens with the keyboard (states seen: ${seen.join(' ')}; ` +
    `active window ${await activeWindow()})\n${app.stderr}`);
}

// Presses Esc until the panel hides. The page loads in the background after
// the start, and until it has, keys typed into the panel do nothing.
async function escapePanel(app) {
  const hidden = await waitFor(async () => {
    await xdotool('key', 'Escape');
    return waitFor(async () => (await panel(app)) === 0, 1500);
  }, 15000);
  assert.ok(hidden, 'Esc hides the panel');
}

// Opens the panel once its page answers keys.
async function openLoadedPanel(app, keys) {
  await openPanel(app, keys);
  await escapePanel(app);
  await openPanel(app, keys);
}

// On a first start the settings window opens and takes the focus; the
// tests bring the receiver back in front once it has (w: the receiver).
async function withApp(fn, opts = {}, w = null) {
  const app = await startApp(session, opts);
  try {
    if (w) {
      const shown = await waitFor(async () =>
        (await xdotool('search', '--onlyvisible', '--name', '^Vantory$')).stdout.trim(), 10000);
      assert.ok(shown, 'the settings window opens on the first start');
      await activate(w);
    }
    await fn(app);
  } finally {
    await app.stop();
  }
}

async function addCards(app, texts) {
  for (const word of texts) await api(app, 'do', { what: 'testAdd', word, name: 'Tests' });
}

test('the hotkey opens the panel; typing filters, Enter pastes into the window in front', async () => {
  const w = await receiver();
  try {
    await withApp(async (app) => {
      // A first start on a Linux desktop: its own shortcut and password managers.
      const { state } = await api(app, 'state');
      assert.equal(state.desktop, 'linux');
      assert.equal(state.settings.hotkey, 'shift_cmd_v');
      assert.ok(state.settings.excluded.some((e) => e.bundle === 'org.keepassxc.KeePassXC'),
        JSON.stringify(state.settings.excluded));
      await addCards(app, ['alpha one', 'beta two', 'gamma three']);
      await openLoadedPanel(app, HISTORY);
      assert.notEqual(await activeWindow(), w.id);
      w.lines.length = 0;
      await xdotool('type', '--delay', '40', 'beta');
      // The page filters as it is typed into; the first match is chosen.
      await waitFor(async () => false, 400);
      await xdotool('key', 'Return');
      assert.ok(await waitFor(() => w.lines.includes('paste ctrl+v beta two')), w.lines.join('\n'));
      assert.equal(await panel(app), 0);
      assert.equal(await activeWindow(), w.id);
      // Nothing of the search reached the window.
      assert.ok(!w.lines.some((l) => l.startsWith('key ')), w.lines.join('\n'));
    }, {}, w);
  } finally {
    w.child.kill();
  }
});

// How many web processes run below the program.
function webProcesses(pid) {
  const below = new Set([pid]);
  let count = 0;
  // Children have higher numbers than their parents here, most of the time;
  // a few rounds take the rest.
  for (let round = 0; round < 3; round++) {
    for (const name of readdirSync('/proc')) {
      if (!/^\d+$/.test(name) || below.has(Number(name))) continue;
      try {
        const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
        if (!below.has(Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))) continue;
        below.add(Number(name));
        if (readFileSync(`/proc/${name}/comm`, 'utf8').startsWith('WebKitWebProces')) count++;
      } catch {}
    }
  }
  return count;
}

// A data folder of a user who has seen the welcome: a start in the
// background shows no window.
function welcomedData() {
  const data = mkdtempSync(join(tmpdir(), 'vantory-welcomed-'));
  writeFileSync(join(data, 'settings.json'), JSON.stringify({ welcomed: true, hotkey: 'shift_cmd_v' }));
  return data;
}

test('the panel\'s page loads soon after a start and is let go after a while with no window; ' +
  'the panel then opens anew, and keys typed while its page loads pick the card', async () => {
  const w = await receiver();
  const data = welcomedData();
  try {
    await withApp(async (app) => {
      const web = () => webProcesses(app.proc.pid);
      assert.ok(await waitFor(() => web() > 0, 30000), 'the web process starts with no window shown');
      assert.ok(await waitFor(() => web() === 0, 60000), 'the web process is let go');
      await addCards(app, ['zebra ahead', 'newest']);
      await activate(w);
      await openPanel(app, HISTORY);
      w.lines.length = 0;
      await xdotool('key', ...'zebra', 'Return');
      assert.ok(await waitFor(() => w.lines.some((l) => l.startsWith('paste ')), 30000), w.lines.join('\n'));
      assert.equal(w.lines.find((l) => l.startsWith('paste ')), 'paste ctrl+v zebra ahead');
      assert.ok(await waitFor(() => web() === 0, 60000), 'the web process is let go once the panel hid');
    }, { data, args: ['--background'], env: { VANTORY_WEB_IDLE_SECONDS: '3' } });
  } finally {
    w.child.kill();
    rmSync(data, { recursive: true, force: true });
  }
});

test('keys typed right after the hotkey go to the panel\'s search and none to the window in front; ' +
  'Enter pastes the card they chose', async () => {
  const w = await receiver();
  const data = welcomedData();
  try {
    await withApp(async (app) => {
      // The page made ahead starts loading a few seconds after the start;
      // the hotkeys are in place long before.
      assert.ok(await waitFor(() => webProcesses(app.proc.pid) > 0, 30000), 'the page loads ahead');
      await addCards(app, ['zebra ahead', 'newest']);
      await activate(w);
      w.lines.length = 0;
      await xdotool('key', '--clearmodifiers', ...HISTORY, ...'zebra');
      assert.ok(await waitFor(async () => (await panel(app)) === 2, 15000), 'the panel has the keyboard');
      await xdotool('key', 'Return');
      assert.ok(await waitFor(() => w.lines.some((l) => l.startsWith('paste ')), 30000), w.lines.join('\n'));
      assert.equal(w.lines.find((l) => l.startsWith('paste ')), 'paste ctrl+v zebra ahead');
      assert.ok(!w.lines.some((l) => l.startsWith('key ')), w.lines.join('\n'));
    }, { data, args: ['--background'] });
  } finally {
    w.child.kill();
    rmSync(data, { recursive: true, force: true });
  }
});

test('Esc hides the panel and the window that was in front has the focus again', async () => {
  const w = await receiver();
  try {
    await withApp(async (app) => {
      await addCards(app, ['one card']);
      await openPanel(app, HISTORY);
      await escapePanel(app);
      assert.ok(await waitFor(async () => (await activeWindow()) === w.id));
    }, {}, w);
  } finally {
    w.child.kill();
  }
});

test('the history hotkey pressed again closes the panel, and it stays closed', async () => {
  const w = await receiver();
  try {
    await withApp(async (app) => {
      await addCards(app, ['one card']);
      await openLoadedPanel(app, HISTORY);
      for (let round = 0; round < 3; round++) {
        await xdotool('key', '--clearmodifiers', ...HISTORY);
        // Closed, and the focus handed back: the press did not open it again.
        assert.ok(await waitFor(async () => (await panel(app)) === 0 &&
          (await activeWindow()) === w.id, 15000),
          `round ${round}: the second press closes the panel (panel ${await panel(app)})`);
        assert.equal(await panel(app), 0, `round ${round}: the panel stays closed`);
        await openPanel(app, HISTORY);
      }
      await escapePanel(app);
    }, {}, w);
  } finally {
    w.child.kill();
  }
});

// A window that is slow to read the clipboard: each press of the stack's
// hotkey comes as soon as the window has had its paste chord (down and up),
// while it has not read the card yet; the next card must wait for that read.
test('the paste-stack hotkey pastes the stacked cards in order, into an editor and a terminal', async () => {
  for (const [args, chord] of [[['--slow'], 'ctrl+v'], [['--slow', 'kitty'], 'ctrl+shift+v']]) {
    const w = await receiver(args);
    try {
      await withApp(async (app) => {
        const texts = ['stacked first', 'stacked second', 'stacked third'];
        await addCards(app, texts);
        const items = (await api(app, 'list', {})).items;
        for (const text of texts)
          await api(app, 'do', { what: 'stack', id: items.find((c) => c.preview === text).id });
        // The hotkeys are in place once the history hotkey works.
        await openPanel(app, HISTORY);
        await escapePanel(app);
        assert.ok(await waitFor(async () => (await activeWindow()) === w.id), 'the window is in front');
        w.lines.length = 0;
        // The lines after the i-th paste chord, once it went down.
        const after = (i) => {
          const at = w.lines.map((l, n) => (l === 'pasting ' + chord ? n : -1)).filter((n) => n >= 0);
          return at.length >= i ? w.lines.slice(at[i - 1]) : null;
        };
        for (let i = 1; i <= texts.length; i++) {
          await xdotool('key', 'ctrl+super+v');
          assert.ok(await waitFor(() => after(i)?.includes('ctrl up'), 10000),
            `paste ${i}, ${(await api(app, 'state')).state.stackLeft} left:\n${w.lines.join('\n')}\n${app.stderr}`);
        }
        const pasted = () => w.lines.filter((l) => l.startsWith('paste '));
        assert.ok(await waitFor(() => pasted().length === texts.length), w.lines.join('\n'));
        assert.deepEqual(pasted(), texts.map((t) => `paste ${chord} ${t}`));
        assert.equal((await api(app, 'state')).state.stackLeft, 0);
        // Keys of the hotkey still held when the chord comes, as a person
        // holds them, do not swallow it.
        await api(app, 'do', { what: 'stack', id: items.find((c) => c.preview === texts[0]).id });
        w.lines.length = 0;
        await xdotool('keydown', 'ctrl+super+v');
        const held = await waitFor(() => w.lines.includes(`paste ${chord} ${texts[0]}`), 10000);
        await xdotool('keyup', 'ctrl+super+v');
        assert.ok(held, `a paste with the hotkey held:\n${w.lines.join('\n')}\n${app.stderr}`);
      }, {}, w);
    } finally {
      w.child.kill();
    }
  }
});

// Real terminals, each running a reader that writes what it is given to a
// file: xterm pastes the primary selection with Shift+Insert, st the
// clipboard with Ctrl+Shift+V.
test('a card pastes into real terminals with the chord each takes', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-terminals-'));
  try {
    const terminals = [
      ['xterm', (title, args) => spawnInSession(session, 'xterm', ['-title', title, ...args])],
      ['stterm', (title, args) => spawnInSession(session, 'stterm', ['-t', title, ...args])],
    ];
    for (const [program, start] of terminals) {
      const text = `pasted into ${program}`;
      const title = `paste target ${program}`;
      const out = join(dir, program);
      const reader = `stty -icanon; head -c ${Buffer.byteLength(text)} > "$1"`;
      const term = start(title, ['-e', 'sh', '-c', reader, 'sh', out]);
      try {
        const id = await waitFor(async () =>
          (await xdotool('search', '--onlyvisible', '--name', `^${title}$`)).stdout.trim().split('\n')[0], 15000);
        assert.ok(id, `${program} shows its window`);
        const w = { id };
        await activate(w);
        await withApp(async (app) => {
          await addCards(app, [text]);
          const card = (await api(app, 'list', {})).items.find((c) => c.preview === text);
          await api(app, 'do', { what: 'paste', id: card.id });
          const read = () => { try { return readFileSync(out, 'utf8'); } catch { return ''; } };
          assert.ok(await waitFor(() => read() === text, 15000),
            `${program} got ${JSON.stringify(read())}\n${app.stderr}`);
        }, {}, w);
      } finally {
        term.kill();
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a double tap of the chosen modifier opens the panel', async () => {
  const w = await receiver();
  try {
    await withApp(async (app) => {
      await api(app, 'set', { key: 'hotkey', value: 'dbl_ctrl' });
      await openPanel(app, ['Control_L', 'Control_L']);
      await escapePanel(app);
      // Control, then a key, then Control is no double tap.
      await xdotool('key', 'Control_L', 'x', 'Control_L');
      await waitFor(async () => false, 500);
      assert.equal(await panel(app), 0);
    }, {}, w);
  } finally {
    w.child.kill();
  }
});

async function settingsWindow() {
  return waitFor(async () => {
    const r = await xdotool('search', '--onlyvisible', '--name', '^Vantory$');
    return r.stdout.trim().split('\n')[0];
  }, 10000);
}

test('the settings window first opens centred, and Ctrl+W closes it', async () => {
  await withApp(async (app) => {
    const found = await settingsWindow();
    assert.ok(found, 'the settings window opens on the first start');
    // Its size is the one it is made with once the window manager placed it.
    const geometry = async () => (await xdotool('getwindowgeometry', found)).stdout;
    const placed = await waitFor(async () => /Geometry: 940x680/.test(await geometry()), 10000);
    assert.ok(placed, await geometry());
    // Centred on the 1280x800 screen, the window manager's frame included
    // (its title bar's height follows the desktop's font).
    const info = (await run(session, 'xwininfo', ['-id', found])).stdout;
    const x = Number(info.match(/Absolute upper-left X: +(-?\d+)/)[1]);
    const y = Number(info.match(/Absolute upper-left Y: +(-?\d+)/)[1]);
    const extents = (await run(session, 'xprop', ['-id', found, '_NET_FRAME_EXTENTS'])).stdout;
    const [left, right, top, bottom] = (extents.match(/= (.*)/)?.[1] ?? '0, 0, 0, 0').split(',').map(Number);
    const centreX = x - left + (left + 940 + right) / 2;
    const centreY = y - top + (top + 680 + bottom) / 2;
    assert.ok(Math.abs(centreX - 640) <= 20 && Math.abs(centreY - 400) <= 20, `${info}\n${extents}`);
    await xdotool('windowactivate', '--sync', found);
    assert.ok(await waitFor(async () => (await activeWindow()) === found), 'the settings window is in front');
    await xdotool('key', '--clearmodifiers', 'ctrl+w');
    assert.ok(await waitFor(async () =>
      !(await xdotool('search', '--onlyvisible', '--name', '^Vantory$')).stdout.trim(), 10000),
      'Ctrl+W closes the settings window');
    // Closed, not quit: the program still serves.
    assert.equal((await api(app, 'state')).state.desktop, 'linux');
    assert.equal(app.proc.exitCode, null);
  });
});

test('the settings window opens at the place it was left', async () => {
  const data = mkdtempSync(join(tmpdir(), 'vantory-places-'));
  writeFileSync(join(data, 'window-places.json'),
    JSON.stringify({ VYRMainWindow: { x: 200, y: 90, width: 820, height: 600 } }));
  await withApp(async (app) => {
    await api(app, 'do', { what: 'settings' });
    const found = await waitFor(async () => {
      const r = await xdotool('search', '--onlyvisible', '--name', '^Vantory$');
      return r.stdout.trim().split('\n')[0];
    }, 10000);
    assert.ok(found, 'the settings window is shown');
    const geometry = await waitFor(async () => {
      const r = (await xdotool('getwindowgeometry', found)).stdout;
      return /Geometry: 820x600/.test(r) ? r : '';
    });
    assert.ok(geometry, (await xdotool('getwindowgeometry', found)).stdout);
    // Moved, it remembers the new place.
    await xdotool('windowmove', found, '300', '120');
    assert.ok(await waitFor(() => {
      try {
        return JSON.parse(readFileSync(join(app.data, 'window-places.json'), 'utf8')).VYRMainWindow.x !== 200;
      } catch { return false; }
    }));
  }, { data });
  rmSync(data, { recursive: true, force: true });
});

// Holds a shortcut the way another program does (build/desktop_grabber).
async function grabber(...keys) {
  const child = spawnInSession(session, join(root, 'build', 'desktop_grabber'), keys);
  let said = '';
  child.stdout.on('data', (d) => (said += d));
  assert.ok(await waitFor(() => said.includes('grabbed'), 10000), 'the grabber holds ' + keys);
  return child;
}

test('a shortcut another program holds is refused, and the earlier one stays in place', async () => {
  const grave = await grabber('grave');
  const shiftSuperV = await grabber('v', 'shift', 'super');
  try {
    await withApp(async (app) => {
      // At start the history shortcut is taken: an alert says so, and the
      // program goes on serving.
      assert.ok(await waitFor(() => app.stderr.includes(
        'The desktop did not accept the shortcut for the history. Another program may be using ' +
        'it. Choose a different one in Settings.'), 15000), app.stderr);
      const alertShown = await waitFor(async () =>
        (await xdotool('search', '--onlyvisible', '--name', '^Vantory$')).stdout.trim()
          .split('\n').length >= 2, 10000);
      assert.ok(alertShown, 'the alert is on screen beside the settings window');
      grave.kill();
      await grave.exited;
      assert.equal((await api(app, 'set', { key: 'hotkey', value: 'opt_v' })).ok, true);
      assert.equal((await api(app, 'set', { key: 'hotkey', value: 'backtick' })).ok, true);
      // A newly chosen shortcut that is taken is refused with the message,
      // and the earlier choice stays, chosen and working.
      const refused = await api(app, 'set', { key: 'hotkey', value: 'shift_cmd_v' });
      assert.equal(refused.ok, false);
      assert.equal(refused.msg, 'The desktop did not accept that shortcut; another program or ' +
        'the desktop itself is using it. Your earlier shortcut is still in place.');
      assert.equal((await api(app, 'state')).state.settings.hotkey, 'backtick');
      await openPanel(app, ['grave']);
      await escapePanel(app);
    });
  } finally {
    grave.kill();
    shiftSuperV.kill();
  }
});
