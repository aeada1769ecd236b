// Measures the panel on the Linux desktop backend, on Xvfb with a window
// manager and a session bus: the proportional set size of the whole process
// tree with 5,000 cards, idle with the panel never shown, with it shown and
// hidden again; and with 300 cards, hotkey → panel up with the keyboard
// (xdotool pressing the key until the panel is visible and has the keyboard)
// and Enter → the card's text arrived in the tests' receiving window (the
// paste's own waits included), medians over 24 and 10. Both key figures
// include starting xdotool.
//
// usage: node bench/desktop_panel.mjs BUILD
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = resolve(process.argv[2] || 'build');
process.env.VANTORY_BINARY ??= join(build, 'vantory');
const { api } = await import('../tests/lib.mjs');
const { startSession, startApp, spawnInSession, run } = await import('../tests/desktop/session.mjs');

const { sleep, median, tree, pssKiB } = await import('./processes.mjs');

const panelState = async (app) => (await api(app, 'do', { what: 'testPanel' })).panel;
async function until(what, fn, ms = 15000) {
  const end = performance.now() + ms;
  while (!(await fn())) {
    if (performance.now() > end) throw new Error('timed out: ' + what);
    await sleep(1);
  }
}

const dir = mkdtempSync(join(tmpdir(), 'vantory-desktop-bench-'));
const data = join(dir, 'data');
const small = join(dir, 'small');
execFileSync(join(build, 'bench', 'make_history'), [data, '5000']);
execFileSync(join(build, 'bench', 'make_history'), [small, '300']);
const session = await startSession();
const xdotool = (...args) => run(session, 'xdotool', args);
let app = await startApp(session, { data, args: ['--background'] });
try {
  await sleep(3000);
  const idle = tree(app.proc.pid);
  console.log(`PSS of the process tree idle, 5,000 cards: ${(pssKiB(idle) / 1024).toFixed(1)} MiB ` +
    `in ${idle.length} processes`);
  await api(app, 'do', { what: 'testShow' });
  await until('the panel shows', async () => (await panelState(app)) === 2);
  await sleep(5000);
  const shown = tree(app.proc.pid);
  console.log(`PSS with the panel shown, 5,000 cards: ${(pssKiB(shown) / 1024).toFixed(1)} MiB ` +
    `in ${shown.length} processes`);
  await api(app, 'do', { what: 'hide' });
  await until('the panel hides', async () => (await panelState(app)) === 0);
  await sleep(3000);
  const hidden = tree(app.proc.pid);
  console.log(`PSS with the panel hidden again, 5,000 cards: ${(pssKiB(hidden) / 1024).toFixed(1)} MiB ` +
    `in ${hidden.length} processes`);
  await app.stop();

  // The keys, with 300 cards, over the tests' receiving window.
  const receiver = spawnInSession(session, join(build, 'desktop_receiver'), []);
  let said = '';
  receiver.stdout.on('data', (d) => (said += d));
  await until('the receiver', () => said.includes('ready '), 30000);
  const id = /ready (\d+)/.exec(said)[1];
  const front = async () => (await xdotool('getactivewindow')).stdout.trim() === id;
  app = await startApp(session, { data: small, args: ['--background'] });
  await xdotool('windowactivate', '--sync', id);
  await until('the receiver in front', front);
  // The first show loads the page: not measured.
  await until('the hotkey works', async () => {
    await xdotool('key', 'grave');
    await sleep(300);
    return (await panelState(app)) === 2;
  }, 30000);
  await sleep(3000);
  const open = [];
  const paste = [];
  for (let i = 0; i < 25; i++) {
    const t0 = performance.now();
    if (i > 0) {
      await xdotool('key', 'grave');
      await until('the panel shows', async () => (await panelState(app)) === 2);
      open.push(performance.now() - t0);
    }
    if (i < 15) {
      await api(app, 'do', { what: 'hide' });
      await until('the panel hides', async () => (await panelState(app)) === 0);
    } else {
      await sleep(300);  // the page has its cards again
      const pastes = said.split('paste ').length;
      const t1 = performance.now();
      await xdotool('key', 'Return');
      await until('the text arrives', () => said.split('paste ').length > pastes);
      paste.push(performance.now() - t1);
      await until('the panel hides', async () => (await panelState(app)) === 0);
    }
    await until('the receiver in front', front);
  }
  console.log(`hotkey → panel up with the keyboard, 300 cards, median of ${open.length}: ` +
    `${median(open).toFixed(1)} ms (min ${Math.min(...open).toFixed(1)}, max ${Math.max(...open).toFixed(1)})`);
  console.log(`Enter → text arrived, median of ${paste.length}: ${median(paste).toFixed(1)} ms ` +
    `(min ${Math.min(...paste).toFixed(1)}, max ${Math.max(...paste).toFixed(1)})`);
} finally {
  await app.stop();
  await session.stop();
  rmSync(dir, { recursive: true, force: true });
}
