// A GNOME desktop of the tests' own: headless mutter (Wayland, with
// Xwayland, one 1280x800 virtual monitor) on the session's private bus,
// and a keyboard through mutter's remote-desktop bus service (for tests
// only). The session's environment names both displays as a GNOME session
// does: WAYLAND_DISPLAY, DISPLAY and XAUTHORITY, with XDG_CURRENT_DESKTOP
// GNOME. Everything it starts is ended by pid in stop().
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { root, waitFor } from '../lib.mjs';
import { openSession } from './wayland.mjs';

// The pid of an Xwayland whose parent is `parent`, or null.
function xwaylandUnder(parent) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (name === 'Xwayland' && ppid === parent) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

export async function startGnome() {
  const session = await openSession('vantory-gnome-');
  const { env } = session;
  try {
    Object.assign(env, { XDG_CURRENT_DESKTOP: 'GNOME', XDG_SESSION_TYPE: 'wayland' });
    const socket = join(env.XDG_RUNTIME_DIR, 'wayland-vantory');
    const mutter = session.spawn('mutter', ['--headless', '--wayland', '--wayland-display', 'wayland-vantory',
      '--virtual-monitor', '1280x800', '--sm-disable']);
    session.mutter = mutter;
    // The runtime folder is new: a socket there is mutter's own.
    if (!(await waitFor(() => existsSync(socket) || mutter.exitCode !== null, 30000)) || mutter.exitCode !== null)
      throw new Error('mutter did not start: ' + mutter.said);
    env.WAYLAND_DISPLAY = 'wayland-vantory';
    session.keyboard = session.spawn('/usr/bin/python3', [session.install(join(root, 'tests', 'desktop', 'gnome_keys.py'))]);
    if (!(await session.keyboard.waitLine((l) => l === 'ready', 30000)))
      throw new Error('no keyboard for mutter: ' + session.keyboard.said);
    // A key press gives the seat its keyboard (Shift, harmless).
    await session.keys('d 42', 'u 42');
    let xwayland;
    if (!(await waitFor(() => (xwayland = xwaylandUnder(mutter.pid)), 30000)))
      throw new Error('no Xwayland under mutter: ' + mutter.said);
    const args = readFileSync(`/proc/${xwayland}/cmdline`, 'utf8').split('\0');
    env.DISPLAY = args.find((a) => /^:\d+$/.test(a));
    env.XAUTHORITY = args[args.indexOf('-auth') + 1];
    // Xwayland answers once its display's socket is there.
    const xsocket = `/tmp/.X11-unix/X${env.DISPLAY.slice(1)}`;
    if (!(await waitFor(() => existsSync(xsocket), 30000))) throw new Error('Xwayland did not start');
  } catch (e) {
    await session.stop();
    throw e;
  }
  return session;
}
