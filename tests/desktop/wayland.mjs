// A Wayland desktop of the tests' own: a private session bus, headless sway
// (software rendering, one 1280x800 output) and a keyboard that lives as
// long as the session. sway will not run as root: as root (in CI) the whole
// session runs as the test user vantory-wl, made when missing, and the
// programs it runs are copied into the session's folder (install()), where
// that user can reach them. Everything a session starts is ended by pid in
// stop(), and also when the test process ends.
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, chownSync, copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync,
  rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { api, root, start, waitFor } from '../lib.mjs';

const testUser = 'vantory-wl';
const children = new Set();
process.on('exit', () => {
  for (const child of children) if (child.exitCode === null) child.kill('SIGKILL');
});

// The user the session runs as: none to change to when not root.
function sessionUser() {
  if (process.getuid() !== 0) return null;
  try {
    execFileSync('id', ['-u', testUser], { stdio: 'ignore' });
  } catch {
    execFileSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', testUser]);
  }
  const id = (flag) => Number(execFileSync('id', [flag, testUser]).toString().trim());
  return { uid: id('-u'), gid: id('-g') };
}

// Lines a child writes, and a wait for the first that passes a test.
function lines(stream) {
  const seen = [];
  let text = '';
  stream.on('data', (d) => {
    text += d;
    for (let end; (end = text.indexOf('\n')) >= 0; text = text.slice(end + 1)) seen.push(text.slice(0, end));
  });
  return seen;
}

// A session's folder, environment and programs, with its private session
// bus started: what every desktop of the tests shares. `name` prefixes
// the folder.
export async function openSession(name) {
  const user = sessionUser();
  const dir = mkdtempSync(join(tmpdir(), name));
  chmodSync(dir, 0o755);
  const own = (path, mode) => {
    mkdirSync(path, { recursive: true, mode });
    chmodSync(path, mode);
    if (user) chownSync(path, user.uid, user.gid);
    return path;
  };
  const runtime = own(join(dir, 'runtime'), 0o700);
  const home = own(join(dir, 'home'), 0o755);
  const out = own(join(dir, 'out'), 0o777);
  own(join(dir, 'bin'), 0o755);
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${runtime}/bus`,
    GIO_USE_VFS: 'local',
    GVFS_DISABLE_FUSE: '1',
    NO_AT_BRIDGE: '1',
    GDK_BACKEND: 'wayland',
  };
  const owned = [];
  const session = {
    dir,
    out,
    env,
    user,  // { uid, gid } of the test user, null when not root
    // Starts a program of the session; its output lines gather in .lines.
    spawn(cmd, args = [], extra = {}) {
      const child = spawn(cmd, args, {
        env: { ...session.env, ...(extra.env ?? {}) },
        stdio: ['pipe', 'pipe', 'pipe'],
        ...(user ? { uid: user.uid, gid: user.gid } : {}),
      });
      children.add(child);
      owned.push(child);
      child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
      child.exited.then(() => children.delete(child));
      child.stdin.on('error', () => {});
      child.lines = lines(child.stdout);
      child.said = '';
      child.stderr.on('data', (d) => (child.said = (child.said + d).slice(-4000)));
      child.waitLine = async (test, ms = 15000) => {
        let found;
        await waitFor(() => (found = child.lines.find((l) => test(l))), ms);
        return found;
      };
      return child;
    },
    // Runs a program to its end: { code, stdout (a Buffer), stderr }.
    async run(cmd, args = [], input) {
      const child = session.spawn(cmd, args);
      const chunks = [];
      child.stdout.removeAllListeners('data');
      child.stdout.on('data', (d) => chunks.push(d));
      child.stdin.end(input ?? '');
      const code = await child.exited;
      return { code, stdout: Buffer.concat(chunks), stderr: child.said };
    },
    // A copy of a file in the session's folder, where the session's user
    // reaches it; `as` names it (a path under the folder, which is made).
    // A name installed already is not copied again.
    install(path, as = basename(path)) {
      const target = join(dir, 'bin', as);
      if (existsSync(target)) return target;
      mkdirSync(join(target, '..'), { recursive: true, mode: 0o755 });
      copyFileSync(path, target);
      chmodSync(target, 0o755);
      return target;
    },
    // Presses and lets go of evdev keys: keys('d 125', 'd 47', 'u 47', 'u 125').
    async keys(...steps) {
      const before = session.keyboard.lines.length;
      session.keyboard.stdin.write(steps.join('\n') + '\n');
      await waitFor(() => session.keyboard.lines.length >= before + steps.length, 10000);
    },
    async stop() {
      for (const child of owned.reverse()) {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        await child.exited;
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
  try {
    const bus = session.spawn('dbus-daemon', ['--session', '--nofork', `--address=${env.DBUS_SESSION_BUS_ADDRESS}`]);
    if (!(await waitFor(() => existsSync(join(runtime, 'bus')) || bus.exitCode !== null, 15000)) ||
        bus.exitCode !== null)
      throw new Error('dbus-daemon did not start: ' + bus.said);
  } catch (e) {
    await session.stop();
    throw e;
  }
  return session;
}

// Runs the built program in the session, in the background, with its
// modules and icons copied where the session's user reaches them and that
// user's own data folder (which the starts a desktop runs for hotkeys find
// too). Resolves { app, program } once a copy made with wl-copy becomes a
// card; `env` is added to the session's environment.
export async function startProgram(session, env = {}) {
  const build = session.build ?? join(root, 'build');
  const program = session.install(join(build, 'vantory'));
  for (const module of ['vantory-desktop.so', 'vantory-pictures.so'])
    session.install(join(build, module));
  cpSync(join(build, 'share'), join(session.dir, 'bin', 'share'), { recursive: true });
  const own = { VYR_DATA_DIR: undefined, XDG_DATA_HOME: undefined, XDG_CONFIG_HOME: undefined };
  const app = await start({
    binary: program,
    args: ['--background'],
    env: { ...session.env, ...own, ...env },
    ...(session.user ? { user: session.user.uid } : {}),
  });
  if (!app.addr) {
    await app.stop();
    throw new Error('the program did not start: ' + app.stderr);
  }
  // Copies count once the program watches the clipboard.
  for (let i = 0; ; i++) {
    await session.run('wl-copy', [`probe ${i}`]);
    const probed = await waitFor(async () =>
      (await api(app, 'list', {})).items.find((c) => c.preview === `probe ${i}`), 1000);
    if (probed) {
      await api(app, 'do', { what: 'delete', id: probed.id });
      return { app, program };
    }
    if (i >= 20) {
      await app.stop();
      throw new Error('the program does not capture copies: ' + app.stderr);
    }
  }
}

// Starts the session; opts.layout and opts.variant name the keyboard's,
// opts.config holds lines of the user's own sway configuration, opts.build
// the build whose programs run in it (default build/).
export async function startWayland(opts = {}) {
  const session = await openSession('vantory-wl-');
  const { dir, out, env } = session;
  session.build = opts.build ?? join(root, 'build');
  try {
    // Ready once its own exec has run: a socket file alone may be stale.
    const ready = join(out, 'ready');
    writeFileSync(join(dir, 'sway.conf'), [
      'output HEADLESS-1 resolution 1280x800',
      'xwayland disable',
      `exec sh -c 'echo "$WAYLAND_DISPLAY $SWAYSOCK" > ${ready}.new && mv ${ready}.new ${ready}'`,
      ...(opts.config ?? []),
      '',
    ].join('\n'));
    const sway = session.spawn('sway', ['-c', join(dir, 'sway.conf')], {
      env: { WLR_BACKENDS: 'headless', WLR_LIBINPUT_NO_DEVICES: '1', WLR_RENDERER: 'pixman' },
    });
    session.sway = sway;
    if (!(await waitFor(() => existsSync(ready) || sway.exitCode !== null, 30000)) || sway.exitCode !== null)
      throw new Error('sway did not start: ' + sway.said);
    const [display, socket] = readFileSync(ready, 'utf8').trim().split(' ');
    Object.assign(env, { WAYLAND_DISPLAY: display, SWAYSOCK: socket });
    session.keyboard = session.spawn(session.install(join(session.build, 'wl_keyboard')),
      [opts.layout ?? 'us', opts.variant ?? '']);
    if (!(await session.keyboard.waitLine((l) => l === 'ready', 15000)))
      throw new Error('the keyboard did not start: ' + session.keyboard.said);
  } catch (e) {
    await session.stop();
    throw e;
  }
  return session;
}
