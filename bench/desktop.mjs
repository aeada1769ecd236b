// Measures the program on the Linux desktop backend, on Xvfb with a window
// manager and a session bus: copy → card (from the moment the copier owns
// the clipboard, as it reports on the monotonic clock, until the card is in
// the history; the copier's start-up is not counted), median over 50
// copies; and the proportional set size of the whole process tree, idle,
// with 5,000 cards. Given a second program, both run side by side, each on
// a desktop of its own, their copies taking turns.
//
// usage: node bench/desktop.mjs BUILD [BASELINE_PROGRAM]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] || 'build');
process.env.VANTORY_BINARY ??= join(build, 'vantory');
const { api } = await import('../tests/lib.mjs');
const { startSession, startApp, spawnInSession } = await import('../tests/desktop/session.mjs');

const COPIES = 50;
const { sleep, median, tree, pssKiB } = await import('./processes.mjs');

// One copy by build/clip_owner: milliseconds from its owning the clipboard
// to the card being in the history, polled without pause on the state's
// count of copies (a light request; the full list of 5,000 cards would take
// longer than the copy), then checked to be the newest card.
const total = async (app) => (await api(app, 'state')).state.stats.CopiedAll;
async function copyOnce(run, text) {
  const before = await total(run.app);
  const file = join(run.dir, 'copy');
  writeFileSync(file, text);
  const owner = spawnInSession(run.session, join(build, 'clip_owner'), ['UTF8_STRING', file]);
  let owned = null;
  let out = '';
  owner.stdout.on('data', (d) => {
    out += d;
    const m = /ready (\d+)/.exec(out);
    if (m) owned = BigInt(m[1]);
  });
  const start = process.hrtime.bigint();
  let seen = null;
  while (seen === null) {
    if ((await total(run.app)) > before) seen = process.hrtime.bigint();
    else if (process.hrtime.bigint() - start > 10_000_000_000n) throw new Error('no card for ' + text);
  }
  if ((await api(run.app, 'list', {})).items[0]?.preview !== text) throw new Error('not the newest: ' + text);
  for (let i = 0; owned === null; i++) {
    if (i > 1000) throw new Error('the copier did not report');
    await sleep(5);
  }
  owner.kill();
  await owner.exited;
  return Number(seen - owned) / 1e6;
}

const runs = [{ name: 'this build', binary: process.env.VANTORY_BINARY }];
if (process.argv[3]) runs.push({ name: 'baseline', binary: resolve(process.argv[3]) });
try {
  for (const run of runs) {
    run.dir = mkdtempSync(join(tmpdir(), 'vantory-desktop-bench-'));
    execFileSync(join(build, 'bench', 'make_history'), [join(run.dir, 'data'), '5000']);
    run.session = await startSession();
    run.app = await startApp(run.session, { data: join(run.dir, 'data'), binary: run.binary });
    run.times = [];
  }
  for (let i = 0; i < COPIES; i++)
    for (const run of runs) {
      run.times.push(await copyOnce(run, `bench copy ${i} ${process.pid}`));
      await sleep(100);  // the program takes the copier's clipboard over
    }
  await sleep(3000);
  for (const run of runs) {
    const pids = tree(run.app.proc.pid);
    console.log(`${run.name}: copy → card, median of ${COPIES}: ${median(run.times).toFixed(1)} ms ` +
      `(min ${Math.min(...run.times).toFixed(1)}, max ${Math.max(...run.times).toFixed(1)}); ` +
      `PSS of the process tree idle, 5,000 cards: ${(pssKiB(pids) / 1024).toFixed(1)} MiB ` +
      `in ${pids.length} processes`);
  }
} finally {
  for (const run of runs) {
    await run.app?.stop();
    await run.session?.stop();
    if (run.dir) rmSync(run.dir, { recursive: true, force: true });
  }
}
