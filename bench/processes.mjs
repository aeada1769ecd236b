// Helpers of the desktop benchmarks: medians, waits, the page's report of
// its cards drawn, a process tree by /proc and its proportional set size.
import { readFileSync, readdirSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { api } from '../tests/lib.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// Waits, polling without pause, until fn is true; throws after ms.
export async function until(what, fn, ms = 60000) {
  const end = performance.now() + ms;
  while (!(await fn())) {
    if (performance.now() > end) throw new Error('timed out: ' + what);
    await sleep(2);
  }
}

// The newest show of the panel whose cards the page reported drawn, when
// (the monotonic clock, nanoseconds, as process.hrtime.bigint()), and the
// last show made. A build from before shows were numbered says how many
// times the cards were drawn instead, and no last show (undefined).
// steps: what the page said of its steps, ms from its open to the list's
// reply, to the strip built and to its first frame painted.
export const drawn = async (app) => {
  const [open, at, opens, ...said] = String((await api(app, 'do', { what: 'testDrawn' })).text || '0 0').split(' ');
  const steps = {};
  for (let i = 0; i + 1 < said.length; i += 2) steps[said[i]] = Number(said[i + 1]);
  return { open: Number(open), at: BigInt(at), opens: opens === undefined ? undefined : Number(opens), steps };
};

// What drawn(app).open reaches once the show made next is drawn.
export const nextOpen = (d) => (d.opens === undefined ? d.open : d.opens) + 1;

// The process and all its descendants, by /proc.
export function tree(pid) {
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

export function pssKiB(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) sum += Number(m[1]);
    } catch {}
  }
  return sum;
}
