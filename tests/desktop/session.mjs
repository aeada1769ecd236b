// A desktop session of the tests' own: Xvfb on a free display, a session bus
// and openbox, and Vantory started on it in automation mode. Everything a
// session starts is stopped by stop(), and also when the test process ends.
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, root, start, waitFor } from '../lib.mjs';

const children = new Set();
process.on('exit', () => {
  for (const child of children) if (child.exitCode === null) child.kill('SIGKILL');
});

function launch(cmd, args, opts = {}) {
  const child = spawn(cmd, args, opts);
  children.add(child);
  child.exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  child.exited.then(() => children.delete(child));
  return child;
}

// Writes the input, if any, to the child's standard input; a child that
// ends without reading it is no error.
function feed(child, input) {
  if (input === undefined) return;
  child.stdin.on('error', () => {});
  child.stdin.end(input);
}

// Resolves the first line a stream writes.
function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (d) => {
      text += d;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on('end', () => reject(new Error(what + ' ended without a line: ' + text)));
  });
}

// Runs a program to its end. Resolves { code, stdout, stderr }; stdout is a
// Buffer when opts.binary.
export function run(session, cmd, args, opts = {}) {
  return new Promise((resolve) => {
    const child = launch(cmd, args, {
      env: { ...process.env, ...session.env },
      stdio: [opts.input !== undefined ? 'pipe' : 'ignore', 'pipe', 'pipe'],
    });
    feed(child, opts.input);
    const out = [];
    let err = '';
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (code) => {
      const bytes = Buffer.concat(out);
      resolve({ code, stdout: opts.binary ? bytes : bytes.toString('utf8'), stderr: err });
    });
  });
}

// Starts a program that keeps running (a window, a clipboard owner) until
// the session stops or its kill() is called. opts: { env, input, or
// keepStdin to write to its standard input later }.
export function spawnInSession(session, cmd, args, opts = {}) {
  const child = launch(cmd, args, {
    env: { ...process.env, ...session.env, ...(opts.env ?? {}) },
    stdio: [opts.input !== undefined || opts.keepStdin ? 'pipe' : 'ignore', 'pipe', 'pipe'],
  });
  feed(child, opts.input);
  child.stdout.on('data', () => {});
  child.stderr.on('data', () => {});
  session.owned.push(child);
  return child;
}

// Starts Xvfb, a session bus and openbox. opts: { width, height }. Now and
// then openbox ends as soon as it starts, an X server and a window manager
// that are not what is tested here: the session is then started afresh,
// and what openbox said is written to standard error.
export async function startSession(opts = {}) {
  for (let attempt = 1; ; attempt++) {
    const session = await startServers(opts);
    const wm = spawnInSession(session, 'openbox', ['--sm-disable']);
    let said = '';
    wm.stderr.on('data', (d) => (said += d));
    // A loaded machine can take several seconds to start it.
    const ready = await waitFor(async () => wm.exitCode !== null || wm.signalCode !== null ||
      (await run(session, 'xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).stdout.includes('window id'),
    30000);
    const ended = wm.exitCode !== null || wm.signalCode !== null;
    if (ready && !ended) return session;
    await session.stop();
    const why = ended
      ? `openbox ended (${wm.exitCode ?? wm.signalCode}): ${said.trim()}; Xvfb said: ${session.xvfbSaid.trim()}`
      : 'openbox did not start';
    if (!ended || attempt === 3) throw new Error(why);
    console.error(`${why}; the session is started again`);
  }
}

// Starts Xvfb and a session bus; the session's stop() ends them and all it
// started after.
async function startServers(opts) {
  const size = `${opts.width ?? 1280}x${opts.height ?? 800}x24`;
  const xvfb = launch('Xvfb', ['-displayfd', '3', '-screen', '0', size, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  // Read, so that its messages never fill the pipe and stop it; the last
  // of them are kept for a failure to show.
  let xvfbSaid = '';
  xvfb.stderr.on('data', (d) => (xvfbSaid = (xvfbSaid + d).slice(-2000)));
  const display = ':' + (await firstLine(xvfb.stdio[3], 'Xvfb'));
  const bus = launch('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await firstLine(bus.stdout, 'dbus-daemon');
  // GTK programs would start an accessibility bus through the session bus,
  // which outlives it; only the test that reads that bus asks for one.
  const session = {
    env: { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: '1' },
    owned: [xvfb, bus],
    get xvfbSaid() { return xvfbSaid; },
    async stop() {
      for (const child of session.owned.reverse()) {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        await child.exited;
      }
    },
  };
  return session;
}

// Starts Vantory on the session's display (tests/lib.mjs's start). Unless
// it runs --headless, resolves once it captures copies: it copies probes
// until one becomes a card, and deletes that card.
export async function startApp(session, opts = {}) {
  const app = await start({ ...opts, env: { ...session.env, ...(opts.env ?? {}) } });
  if ((opts.args ?? []).includes('--headless') || app.proc.exitCode !== null) return app;
  for (let i = 0; i < 20; i++) {
    const probe = `probe ${i} of ${process.pid}`;
    const xclip = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
      input: probe,
    });
    const card = await waitFor(async () =>
      (await api(app, 'list', {})).items.find((c) => c.preview === probe), 500);
    xclip.kill();
    if (card) {
      // The probe's owner is gone: wait until the program has taken the
      // clipboard over, so that the tests' first copy does not meet it.
      await waitFor(async () => String(await pasteOut(session, 'UTF8_STRING')) === probe, 5000);
      await api(app, 'do', { what: 'delete', id: card.id });
      return app;
    }
  }
  throw new Error('vantory does not capture copies: ' + app.stderr);
}
// Makes a copy the way an application does: build/clip_owner owns the
// CLIPBOARD with these targets ({ target: string or Buffer }), optionally
// from a window of the given class that is active first. Resolves once it
// owns the selection; kill() ends it. With opts.store it hands the clipboard
// to the clipboard manager at once and ends.
export async function copyFrom(session, targets, opts = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-copy-'));
  const args = opts.windowClass ? ['--window', opts.windowClass] : [];
  if (opts.store) args.push('--store');
  Object.entries(targets).forEach(([target, content], i) => {
    const file = join(dir, String(i));
    writeFileSync(file, content);
    args.push(target, file);
  });
  const child = spawnInSession(session, join(root, 'build', 'clip_owner'), args);
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const ready = await waitFor(() => out.includes('ready') || child.exitCode !== null, 10000);
  rmSync(dir, { recursive: true, force: true });
  if (!out.includes('ready')) throw new Error('clip_owner did not take the clipboard');
  return child;
}

// What the CLIPBOARD gives for a target, as a Buffer (xclip -o).
export async function pasteOut(session, target) {
  const r = await run(session, 'xclip', ['-selection', 'clipboard', '-o', '-t', target], { binary: true });
  return r.code === 0 ? r.stdout : null;
}
