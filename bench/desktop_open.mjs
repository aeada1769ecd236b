// Measures opening the panel on the Linux desktop backend, on Xvfb with a
// window manager and a session bus, with 5,000 cards: hotkey → cards drawn
// (from starting `xdotool key` until the page reports its cards painted,
// both on the monotonic clock), the first open after a start and later
// opens, medians; keys typed right after the hotkey on a first open (the
// hotkey, a word and Enter in one xdotool run): how many pastes were the
// card typed, and how many keys reached the window in front instead; the
// proportional set size of the whole process tree, and of each process,
// idle with no window yet, with the panel shown, just after the panel and
// the settings window were closed and a minute later; and wakeups while
// idle (context switches of every thread of the tree, per second over a
// minute, in all and by thread name). Given a second program, both are
// measured the same way in turn. A build that
// does not report its cards drawn (before that signal existed) is timed to
// its panel shown instead, as the bench sees it by asking the program.
//
// usage: node bench/desktop_open.mjs BUILD [BASELINE_PROGRAM]
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = resolve(process.argv[2] || 'build');
process.env.VANTORY_BINARY ??= join(build, 'vantory');
const { api } = await import('../tests/lib.mjs');
const { startSession, startApp, spawnInSession, run } = await import('../tests/desktop/session.mjs');
const { sleep, median, tree, pssKiB, until, drawn, nextOpen } = await import('./processes.mjs');

const STARTS = 5;        // first opens, each after a start of its own
const LATER = 10;        // later opens after each first one
const TYPED = 5;         // first opens with keys typed ahead
const SETTLE = 5000;     // from a start to the first hotkey, ms
const IDLE = Number(process.env.IDLE_MS) || 60000;  // the idle stretch for memory and wakeups, ms

const panelState = async (app) => (await api(app, 'do', { what: 'testPanel' })).panel;

// Whether the program reports its cards drawn (it knows the question).
async function reportsDrawn(run) {
  if (run.reportsDrawn === undefined) {
    run.reportsDrawn = (await api(run.app, 'do', { what: 'testDrawn' })).ok !== false;
    if (!run.reportsDrawn) console.log(`${run.name}: no drawn signal; timed to the panel shown`);
  }
  return run.reportsDrawn;
}

// Milliseconds from the hotkey to the cards drawn (or, for a build that
// does not say so, to the panel shown).
async function openOnce(run) {
  if (run.reportsDrawn === false) {
    const t0 = process.hrtime.bigint();
    await run.xdotool('key', 'grave');
    await until('the panel shows', async () => (await panelState(run.app)) !== 0);
    run.lastShown = Number(process.hrtime.bigint() - t0) / 1e6;
    return run.lastShown;
  }
  // The report of this open, never one left from an earlier open.
  const want = nextOpen(await drawn(run.app));
  const t0 = process.hrtime.bigint();
  await run.xdotool('key', 'grave');
  let d;
  let shown = 0;
  let state = 0;
  // A panel hidden again before its cards were painted (it lost the
  // keyboard on a busy machine) draws them at its next show: not counted.
  const gone = () => shown && state === 0;
  await until('the cards are drawn', async () => {
    state = await panelState(run.app);
    if (!shown && state !== 0) shown = Number(process.hrtime.bigint() - t0) / 1e6;
    return (d = await drawn(run.app)).open >= want || gone();
  }).catch((e) => {
    throw new Error(`${e.message}: show ${want}, panel ${state}, last drawn ${d?.open}`);
  });
  if (d.open < want) {
    console.log(`${run.name}: show ${want} hidden again before its cards were drawn; not counted`);
    return null;
  }
  run.lastShown = shown;
  const total = Number(d.at - t0) / 1e6;
  run.lastSteps = d.steps.painted === undefined ? null : {
    'hotkey → page opens': total - d.steps.painted,
    'list asked → reply': d.steps.replied,
    'reply → strip built': d.steps.built - d.steps.replied,
    'built → frame painted': d.steps.painted - d.steps.built,
  };
  return total;
}

async function hide(app) {
  await api(app, 'do', { what: 'hide' });
  await until('the panel hides', async () => (await panelState(app)) === 0);
}

// Context switches of every thread of the processes, by thread id, with
// the thread's name ("process/thread", from comm).
function switches(pids) {
  const counts = new Map();
  for (const pid of pids) {
    let tasks = [];
    let process = '';
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
      process = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {}
    for (const t of tasks) {
      try {
        const s = readFileSync(`/proc/${pid}/task/${t}/status`, 'utf8');
        const name = readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim();
        let n = 0;
        for (const m of s.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) n += Number(m[1]);
        counts.set(Number(t), { name: `${process}/${name}`, n });
      } catch {}
    }
  }
  return counts;
}

// Context switches per second from one count to a later one, in all and
// by thread name (the busiest first); a thread started meanwhile counts
// whole, one that ended is not counted.
function wakeups(from, to, ms) {
  const byName = new Map();
  let sum = 0;
  for (const [tid, { name, n }] of to) {
    const d = n - (from.get(tid)?.n ?? 0);
    sum += d;
    byName.set(name, (byName.get(name) ?? 0) + d);
  }
  const perSecond = (x) => x / (ms / 1000);
  const threads = [...byName].filter(([, d]) => d > 0).sort((a, b) => b[1] - a[1])
    .map(([name, d]) => `${name} ${perSecond(d).toFixed(2)}`).join(', ');
  return { total: perSecond(sum), threads };
}

// The proportional set size of each process of the tree, by name, MiB.
function pssByProcess(pids) {
  const byName = new Map();
  for (const pid of pids) {
    let name = '';
    try { name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { continue; }
    byName.set(name, (byName.get(name) ?? 0) + pssKiB([pid]));
  }
  return [...byName].map(([name, k]) => `${name} ${(k / 1024).toFixed(1)}`).join(', ');
}

const mib = (pids) => (pssKiB(pids) / 1024).toFixed(1);

async function receiverIn(run) {
  const child = spawnInSession(run.session, join(build, 'desktop_receiver'), []);
  let said = '';
  child.stdout.on('data', (d) => (said += d));
  await until('the receiver', () => said.includes('ready '), 30000);
  const id = /ready (\d+)/.exec(said)[1];
  return { child, id, said: () => said };
}

// A fresh start on a copy of the 5,000 cards, after which the program has
// SETTLE ms to itself.
async function start(run) {
  const data = join(run.dir, 'data');
  rmSync(data, { recursive: true, force: true });
  cpSync(run.template, data, { recursive: true });
  run.app = await startApp(run.session, { data, args: ['--background'], binary: run.binary });
  await sleep(SETTLE);
}

async function opens(run) {
  await start(run);
  try {
    await reportsDrawn(run);
    const first = await openOnce(run);
    if (first !== null) {
      run.first.push(first);
      run.firstShown.push(run.lastShown);
      if (run.lastSteps) run.firstSteps.push(run.lastSteps);
    }
    for (let i = 0; i < LATER; i++) {
      await hide(run.app);
      const later = await openOnce(run);
      if (later === null) continue;
      run.later.push(later);
      run.laterShown.push(run.lastShown);
      if (run.lastSteps) run.laterSteps.push(run.lastSteps);
    }
  } finally {
    await run.app.stop();
  }
}

// Keys typed ahead: a card that is neither the newest nor the first one
// shown, then a newer one; the hotkey, the word and Enter in one run.
async function typeAhead(run, s) {
  await start(run);
  try {
    await api(run.app, 'do', { what: 'testAdd', word: `zebra ahead ${s}`, name: 'Bench' });
    await api(run.app, 'do', { what: 'testAdd', word: `newest ${s}`, name: 'Bench' });
    await run.xdotool('windowactivate', '--sync', run.receiver.id);
    const w = run.receiver;
    const pastes = w.said().split('paste ').length;
    const keys = w.said().split('\nkey ').length;
    await run.xdotool('key', 'grave', ...'zebra', 'Return');
    // Keys lost on the way may leave nothing pasted at all.
    const end = performance.now() + 10000;
    while (w.said().split('paste ').length === pastes && performance.now() < end) await sleep(10);
    const line = w.said().split('paste ').at(-1);
    if (w.said().split('paste ').length > pastes && line.startsWith(`ctrl+v zebra ahead ${s}`)) run.exact++;
    // Keys that reached the window in front instead of the panel.
    run.stray += w.said().split('\nkey ').length - keys;
  } finally {
    await run.app.stop();
  }
}

const runs = [{ name: 'this build', binary: process.env.VANTORY_BINARY }];
if (process.argv[3]) runs.push({ name: 'baseline', binary: resolve(process.argv[3]) });
try {
  for (const r of runs) {
    r.dir = mkdtempSync(join(tmpdir(), 'vantory-open-bench-'));
    r.template = join(r.dir, 'template');
    execFileSync(join(build, 'bench', 'make_history'), [r.template, '5000']);
    // The backtick opens the panel, as it did in every build, and no start
    // opens the settings window.
    writeFileSync(join(r.template, 'settings.json'), '{"hotkey": "backtick", "welcomed": true}');
    r.session = await startSession();
    r.xdotool = (...args) => run(r.session, 'xdotool', args);
    Object.assign(r, { first: [], later: [], firstShown: [], laterShown: [], firstSteps: [], laterSteps: [], exact: 0, stray: 0 });
  }
  // The programs take turns, so that a busy machine weighs on both alike.
  // MEMORY_ONLY=1 measures memory and wakeups alone.
  const opensToo = !process.env.MEMORY_ONLY;
  for (let s = 0; s < STARTS && opensToo; s++) for (const r of runs) await opens(r);
  for (const r of runs) console.log(`${r.name}: first opens ${r.first.map((x) => x.toFixed(0))} ms; ` +
    `later opens ${r.later.map((x) => x.toFixed(0))} ms`);
  // Where the time went, as the page tells it (medians of each step).
  const steps = (list) => !list.length ? 'not told' :
    Object.keys(list[0]).map((k) => `${k} ${median(list.map((x) => x[k])).toFixed(0)}`).join(', ') + ' ms';
  for (const r of runs) if (r.firstSteps.length) console.log(`${r.name}: first open: ${steps(r.firstSteps)}; later: ${steps(r.laterSteps)}`);
  for (const r of runs) if (opensToo) r.receiver = await receiverIn(r);
  for (let s = 0; s < TYPED && opensToo; s++) for (const r of runs) await typeAhead(r, s);
  for (const r of runs) r.receiver?.child.kill();
  for (const r of runs) console.log(`${r.name}: typed ahead ${r.exact} of ${TYPED} exact, ${r.stray} keys in the window in front`);

  // Memory and wakeups: both programs over the same minutes.
  for (const r of runs) await start(r);
  for (const r of runs) await reportsDrawn(r);
  const all = async (fn) => Promise.all(runs.map(fn));
  const c0 = runs.map((r) => switches(tree(r.app.proc.pid)));
  await sleep(IDLE);
  runs.forEach((r, i) => {
    r.wakeIdle = wakeups(c0[i], switches(tree(r.app.proc.pid)), IDLE);
    r.pssIdle = mib(tree(r.app.proc.pid));
    r.partsIdle = pssByProcess(tree(r.app.proc.pid));
  });
  for (const r of runs) await openOnce(r);
  await sleep(3000);
  for (const r of runs) {
    r.pssShown = mib(tree(r.app.proc.pid));
    r.partsShown = pssByProcess(tree(r.app.proc.pid));
  }
  await all(async (r) => {
    await hide(r.app);
    await api(r.app, 'do', { what: 'settings' });
  });
  await sleep(5000);
  // The window manager's Close, again until the window has gone (a busy
  // machine may let a key go to the window before it is in front).
  // A window that does not close is reported, and the figures after it
  // are of the window left open.
  await all(async (r) => {
    const visible = async () =>
      (await r.xdotool('search', '--onlyvisible', '--name', '^Vantory$')).stdout.trim();
    let tried = 0;
    await until('the settings window shows', visible);
    await until('the settings window closes', async () => {
      if (!(await visible())) return true;
      if (performance.now() > tried + 2000) {
        tried = performance.now();
        await r.xdotool('search', '--onlyvisible', '--name', '^Vantory$', 'windowactivate', '--sync',
          'key', 'alt+F4');
      }
      return false;
    }, 120000).catch(() => (r.notClosed = true));
  });
  await sleep(3000);
  for (const r of runs) r.pssClosed = mib(tree(r.app.proc.pid));
  const c1 = runs.map((r) => switches(tree(r.app.proc.pid)));
  await sleep(IDLE);
  runs.forEach((r, i) => {
    r.wakeAfter = wakeups(c1[i], switches(tree(r.app.proc.pid)), IDLE);
    r.pssMinute = mib(tree(r.app.proc.pid));
    r.partsMinute = pssByProcess(tree(r.app.proc.pid));
  });
  for (const r of runs) await r.app.stop();

  const fig = (xs) => !xs.length ? 'not measured' :
    `${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;
  for (const r of runs) {
    console.log(`${r.name}, 5,000 cards: hotkey → cards drawn, first open, median of ${r.first.length}: ${fig(r.first)}; ` +
      `later, median of ${r.later.length}: ${fig(r.later)}; hotkey → panel shown, first ${fig(r.firstShown)}, ` +
      `later ${fig(r.laterShown)}; typed ahead on a first open: ${r.exact} of ${TYPED} exact, ` +
      `${r.stray} keys in the window in front; ` +
      `PSS idle ${r.pssIdle} MiB, panel shown ${r.pssShown} MiB, ` +
      `windows closed ${r.pssClosed} MiB${r.notClosed ? ' (the settings window did not close)' : ''}, ` +
      `a minute later ${r.pssMinute} MiB; wakeups idle ${r.wakeIdle.total.toFixed(1)}/s, ` +
      `after the windows closed ${r.wakeAfter.total.toFixed(1)}/s`);
    console.log(`${r.name}, PSS by process, MiB: idle ${r.partsIdle}; panel shown ${r.partsShown}; ` +
      `a minute after the windows closed ${r.partsMinute}`);
    console.log(`${r.name}, wakeups by thread, per second: idle ${r.wakeIdle.threads}; ` +
      `after the windows closed ${r.wakeAfter.threads}`);
  }
} finally {
  for (const r of runs) {
    await r.app?.stop();
    await r.session?.stop();
    if (r.dir) rmSync(r.dir, { recursive: true, force: true });
  }
}
