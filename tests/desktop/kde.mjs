// A KDE Plasma desktop of the tests' own: headless KWin (its virtual
// backend, one 1280x800 output) in a session of wayland.mjs, with a keyboard
// through KWin's fake input. The installed kwin_wayland carries a file
// capability that a sandbox may refuse, so a copy of it runs. KWin offers
// fake input only to a program named by its path in a desktop entry that
// asks for it: the keyboard gets one, in the session's own data folder.
// Everything it starts is ended by pid in stop().
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { root, waitFor } from '../lib.mjs';
import { openSession } from './wayland.mjs';

export async function startKDE() {
  const session = await openSession('vantory-kde-');
  const { dir, out, env } = session;
  try {
    const keyboard = session.install(join(root, 'build', 'kde_keys'));
    const share = join(dir, 'share');
    mkdirSync(join(share, 'applications'), { recursive: true, mode: 0o755 });
    writeFileSync(join(share, 'applications', 'vantory-test-keys.desktop'), [
      '[Desktop Entry]', 'Type=Application', 'Name=Test keys', `Exec=${keyboard}`, 'NoDisplay=true',
      'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input', ''].join('\n'));
    Object.assign(env, {
      XDG_DATA_DIRS: `${share}:/usr/local/share:/usr/share`,
      XDG_CURRENT_DESKTOP: 'KDE',
      XDG_SESSION_TYPE: 'wayland',
    });
    // Ready once KWin has run its first program: a socket file alone may be stale.
    const ready = join(out, 'ready');
    writeFileSync(join(dir, 'ready.sh'), `#!/bin/sh\necho "$WAYLAND_DISPLAY" > ${ready}.new && mv ${ready}.new ${ready}\n`);
    const kwin = session.spawn(session.install('/usr/bin/kwin_wayland'), ['--virtual', '--no-lockscreen',
      '--width', '1280', '--height', '800', '--socket', 'wayland-kde', session.install(join(dir, 'ready.sh'))],
      { env: { KWIN_COMPOSE: 'Q' } });
    session.kwin = kwin;
    if (!(await waitFor(() => existsSync(ready) || kwin.exitCode !== null, 30000)) || kwin.exitCode !== null)
      throw new Error('KWin did not start: ' + kwin.said);
    env.WAYLAND_DISPLAY = readFileSync(ready, 'utf8').trim();
    session.keyboard = session.spawn(keyboard);
    if (!(await session.keyboard.waitLine((l) => l === 'ready', 15000)))
      throw new Error('no keyboard for KWin: ' + session.keyboard.said);
  } catch (e) {
    await session.stop();
    throw e;
  }
  return session;
}
