// Measures the program on the Linux desktop backend, on Xvfb with a window
// manager and a session bus: copy → card (from xclip starting to own the
// clipboard until the card is in the history), median over 50 copies, and
// the proportional set size of the whole process tree, idle, with 5,000
// cards.
//
// usage: node bench/desktop.mjs BUILD
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = resolve(process.argv[2] || 'build');
process.env.VANTORY_BINARY ??= join(build, 'vantory');
const { api } = await import('../tests/lib.mjs');
const { startSession, startApp, spawnInSession } = await import('../tests/desktop/session.mjs');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// The process and all its descendants, by /proc.
function tree(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const ppid = Number(readFileSync(`/proc/${name}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {}
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

function pssKiB(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) sum += Number(m[1]);
    } catch {}
  }
  return sum;
}

const dir = mkdtempSync(join(tmpdir(), 'vantory-desktop-bench-'));
const data = join(dir, 'data');
execFileSync(join(build, 'bench', 'make_history'), [data, '5000']);
const session = await startSession();
const app = await startApp(session, { data });
try {
  const times = [];
  for (let i = 0; i < 50; i++) {
    const text = `bench copy ${i} ${process.pid}`;
    const t0 = performance.now();
    const xclip = spawnInSession(session, 'xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
      input: text,
    });
    for (;;) {
      const top = (await api(app, 'list', {})).items[0];
      if (top && top.preview === text) break;
      if (performance.now() - t0 > 10000) throw new Error('no card for ' + text);
      await sleep(1);
    }
    times.push(performance.now() - t0);
    xclip.kill();
    await sleep(100);
  }
  await sleep(3000);
  const pids = tree(app.proc.pid);
  console.log(`copy → card, median of 50: ${median(times).toFixed(1)} ms ` +
    `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`);
  console.log(`PSS of the process tree idle, 5,000 cards: ${(pssKiB(pids) / 1024).toFixed(1)} MiB ` +
    `in ${pids.length} processes`);
} finally {
  await app.stop();
  await session.stop();
  rmSync(dir, { recursive: true, force: true });
}
