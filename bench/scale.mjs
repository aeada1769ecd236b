// Measures the built program on the reference workload (bench/workload.h)
// at 5,000, 50,000 and 100,000 cards, from outside, over loopback HTTP:
// start-up to the first `state` answer, resident memory after start and
// after 200 `list` calls from 16 clients, and `list` answer times; and,
// from BUILD/bench/scale_bench, the store in-process: a two-word search
// beside a raw scan, a save after one change and adding a card. Prints
// medians as a table.
//
// usage: node bench/scale.mjs BUILD [SIZES...]
// VANTORY_BINARY names another program to measure (default BUILD/vantory).
// SCALE_BEFORE names a second build to measure side by side, on the same
// data and in turn with the first, so that a change is seen on one load.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import http from 'node:http';
import { performance } from 'node:perf_hooks';

const build = process.argv[2] || 'build';
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [5000, 50000, 100000];
const builds = [process.env.SCALE_BEFORE, build].filter(Boolean);
const binaryOf = (b) => (b === build && process.env.VANTORY_BINARY) || join(b, 'vantory');
const KEY = 'bench-key-0123456789abcdef0123456789';
const QUERY = 'Velvet HARBOR';  // the planted phrase, in a letter case of its own
const STARTS = Number(process.env.SCALE_STARTS) || 5;
const LISTS = 30;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function post(addr, kind, body) {
  const [host, port] = addr.split(':');
  const data = JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = http.request({
      host, port: Number(port), method: 'POST', path: '/api/' + kind, agent: false,
      headers: { Host: addr, 'X-VYR-Key': KEY, 'Content-Type': 'application/json',
                 'Content-Length': Buffer.byteLength(data) },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end(data);
  });
}

async function api(addr, kind, body = {}) {
  const r = await post(addr, kind, body);
  if (r.status !== 200) throw new Error(`${kind}: ${r.status} ${r.body}`);
  return JSON.parse(r.body);
}

// CPU time the process has used, in ms: steadier than wall time on a
// busy machine.
function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;  // utime, stime in 1/100 s
}

function rssMiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) / 1024;
}

// Starts the program on a data folder; resolves once `state` is answered,
// with the milliseconds that took.
async function start(binary, data) {
  const base = mkdtempSync(join(tmpdir(), 'vantory-scale-'));
  const addrFile = join(base, 'addr');
  const env = {
    PATH: process.env.PATH, HOME: base, XDG_DATA_HOME: join(base, 'share'),
    XDG_CONFIG_HOME: join(base, 'config'), VYR_TEST_KEY: KEY, VYR_DATA_DIR: data,
    VYR_TEST_ADDR_FILE: addrFile,
  };
  const t0 = performance.now();
  const proc = spawn(binary, [], { env, stdio: 'ignore' });
  const app = {
    proc, addr: null, ms: 0,
    async stop() {
      proc.kill('SIGKILL');
      await new Promise((r) => (proc.exitCode !== null ? r() : proc.on('exit', r)));
      rmSync(base, { recursive: true, force: true });
    },
  };
  for (;;) {
    if (proc.exitCode !== null) throw new Error('vantory ended early');
    if (!app.addr && existsSync(addrFile)) app.addr = readFileSync(addrFile, 'utf8') || null;
    if (app.addr) {
      try {
        if ((await post(app.addr, 'state', {})).status === 200) break;
      } catch {}
    }
    await sleep(1);
  }
  app.ms = performance.now() - t0;
  app.cpu = cpuMs(proc.pid);
  return app;
}

// n calls spread over the clients, every other one with the query.
async function listLoad(addr, clients, n) {
  let next = 0;
  const worker = async () => {
    while (next < n) {
      const i = next++;
      await api(addr, 'list', { q: i % 2 ? QUERY : '' });
    }
  };
  await Promise.all(Array.from({ length: clients }, worker));
}

async function timeList(addr, q) {
  const times = [];
  let back = 0;
  for (let i = 0; i < LISTS; i++) {
    const t0 = performance.now();
    const r = await api(addr, 'list', { q });
    times.push(performance.now() - t0);
    back = r.items.length;
  }
  return { ms: median(times), back };
}

// The store's figures at n cards from a build's scale_bench: medians of
// the search (ms) and its ratio to a raw scan, a save (ms) and an add (µs).
function storeFigures(b, n) {
  const out = execFileSync(join(b, 'bench', 'scale_bench'), [
    `--benchmark_filter=BM_(SearchTwoWords|SaveAfterOneChange|AddNew)/${n}(/|$)`,
    '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true',
    '--benchmark_format=json'], { maxBuffer: 1 << 24 }).toString();
  const medians = JSON.parse(out).benchmarks.filter((x) => x.aggregate_name === 'median');
  const get = (name) => medians.find((x) => x.run_name.startsWith(name)) || {};
  const search = get('BM_SearchTwoWords');
  return { search: search.real_time, xRaw: search.x_raw,
           save: get('BM_SaveAfterOneChange').real_time, add: get('BM_AddNew').real_time };
}

async function measure(binary, data, n) {
  const mb = readFileSync(join(data, 'history.json')).length / 1e6;
  const starts = [];
  const cpus = [];
  const rss = [];
  let app;
  for (let i = 0; i < STARTS; i++) {
    app = await start(binary, data);
    starts.push(app.ms);
    cpus.push(app.cpu);
    await sleep(1000);
    rss.push(rssMiB(app.proc.pid));
    if (i < STARTS - 1) await app.stop();
  }
  await listLoad(app.addr, 16, 200);
  const rssLists = rssMiB(app.proc.pid);
  const query = await timeList(app.addr, QUERY);
  const all = await timeList(app.addr, '');
  await app.stop();
  return { n, mb, start: median(starts), cpu: median(cpus), rss: median(rss), rssLists, query, all };
}

const f = (x) => (x === undefined ? '-' : x.toFixed(1));
console.log(`== scale (medians; start-up of ${STARTS} runs, list of ${LISTS} calls, store figures of 5 runs)`);
const head = ['cards', 'history.json', 'start-up → state (CPU)', 'RSS after start',
              'RSS after 200 lists', `list "${QUERY}" (back)`, 'list, no query (back)',
              'search in-process (× raw scan)', 'Save after one change', 'Add'];
if (builds.length > 1) head.unshift('build');
console.log(head.join(' | '));
// Each row as soon as it is measured.
function print(r) {
  const cells = [String(r.n), `${f(r.mb)} MB`, `${f(r.start)} ms (${r.cpu} ms)`, `${f(r.rss)} MiB`,
                 `${f(r.rssLists)} MiB`, `${f(r.query.ms)} ms (${r.query.back})`,
                 `${f(r.all.ms)} ms (${r.all.back})`, `${f(r.search)} ms (${r.xRaw === undefined ? '-' : r.xRaw.toFixed(2)}×)`,
                 `${f(r.save)} ms`, `${f(r.add)} µs`];
  if (builds.length > 1) cells.unshift(r.build);
  console.log(cells.join(' | '));
}
for (const n of sizes) {
  const data = mkdtempSync(join(tmpdir(), 'vantory-scale-data-'));
  execFileSync(join(build, 'bench', 'make_history'), [data, String(n)]);
  // No pruning to the default limit, no window at start.
  writeFileSync(join(data, 'settings.json'), '{"maxItems":100000,"keepDays":0,"welcomed":true}');
  for (const b of builds) print({ ...(await measure(binaryOf(b), data, n)), build: b, ...storeFigures(b, n) });
  rmSync(data, { recursive: true, force: true });
}
