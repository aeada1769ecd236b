// Starts build/vantory in automation mode with its own data and home
// folders, and talks to its server over real HTTP.
import { deflateSync } from 'node:zlib';
import { spawn } from 'node:child_process';
import { chownSync, mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import http from 'node:http';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..');
// VANTORY_BINARY names another build's program (default build/vantory).
export const binary = process.env.VANTORY_BINARY || join(root, 'build', 'vantory');
export const KEY = 'e2e-key-0123456789abcdef0123456789';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts Vantory. opts: { env, args, home, data, launcher, binary, user }
// (folders default to fresh temporary ones; launcher is a command and its
// arguments that run the program, e.g. ['prlimit', '--nofile=1024:1024'];
// binary another build's program; user a user id to run it as, which this
// process must be root to give, and which then owns the temporary folder).
// Resolves once the server address is known.
export async function start(opts = {}) {
  const base = mkdtempSync(join(tmpdir(), 'vantory-e2e-'));
  if (opts.user !== undefined) chownSync(base, opts.user, opts.user);
  const home = opts.home ?? join(base, 'home');
  const data = opts.data ?? join(base, 'data');
  const addrFile = join(base, 'addr');
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    VYR_TEST_KEY: KEY,
    VYR_DATA_DIR: data,
    VYR_TEST_ADDR_FILE: addrFile,
    ...(opts.env ?? {}),
  };
  for (const k of Object.keys(env)) if (env[k] === undefined) delete env[k];
  const program = opts.binary ?? binary;
  const as = opts.user === undefined ? []
    : ['setpriv', `--reuid=${opts.user}`, `--regid=${opts.user}`, '--clear-groups'];
  const [command, ...args] = [...as, ...(opts.launcher ?? []), program, ...(opts.args ?? [])];
  const proc = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => (stdout += d));
  proc.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => proc.on('exit', (code) => r(code)));
  const app = {
    proc, base, home, data, addrFile, exited,
    get stdout() { return stdout; },
    get stderr() { return stderr; },
    addr: null,
    async stop() {
      if (proc.exitCode === null) proc.kill('SIGKILL');
      await exited;
      rmSync(base, { recursive: true, force: true });
    },
  };
  for (let i = 0; i < 800 && proc.exitCode === null; i++) {  // up to 20 s: sanitizer builds start slowly
    if (existsSync(addrFile)) {
      const a = readFileSync(addrFile, 'utf8');
      if (a) { app.addr = a; break; }
    }
    await sleep(25);
  }
  if (!app.addr && proc.exitCode === null && (opts.env?.VYR_TEST_KEY ?? KEY).length >= 32) {
    throw new Error('vantory did not write its address: ' + stderr);
  }
  return app;
}

// A raw HTTP request. Resolves { status, headers, body }.
export function request(addr, { method = 'GET', path = '/', headers = {}, body } = {}) {
  const [host, port] = addr.split(':');
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host, port: Number(port), method, path, headers: { Host: addr, ...headers }, setHost: false },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () =>
          resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
        // A connection cut in the middle of the reply (the program ended).
        res.on('close', () => { if (!res.complete) reject(new Error('reply cut off')); });
      });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// POSTs a JSON body to /api/<kind> with the key; resolves the decoded reply.
export async function api(app, kind, body = {}) {
  const r = await request(app.addr, {
    method: 'POST',
    path: '/api/' + kind,
    headers: { 'X-VYR-Key': KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (r.status !== 200) throw new Error(`api ${kind}: ${r.status} ${r.body}`);
  return JSON.parse(r.body);
}

// Polls fn until it returns a truthy value or the time runs out.
export async function waitFor(fn, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return v;
    await sleep(50);
  }
}

// A PNG of one colour, so that every call with another colour is another picture.
export function solidPNG(width, height, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3).map((_, i) => [r, g, b][i % 3])]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(pixels)), chunk('IEND', Buffer.alloc(0))]);
}
