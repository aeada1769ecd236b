// The server against a local program that tries to knock it over: slow
// clients, endless heads, many ranges, huge pastes and pipelined
// requests. After each, the server still answers and its memory
// returns to where it was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import net from 'node:net';
import { start, request, api, waitFor, KEY } from '../lib.mjs';

let app;
before(async () => { app = await start(); });
after(async () => { await app?.stop(); });

const MB = 1024 * 1024;

// The program's resident memory in bytes.
function rss(target = app) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${target.proc.pid}/status`, 'utf8'));
  return Number(m[1]) * 1024;
}

// Waits until the memory is back within a few MB of where it was. A build
// with AddressSanitizer keeps freed memory in quarantine, so there only
// the plain build's figure counts.
async function memoryReturns(base, target = app) {
  if (process.env.VANTORY_SANITIZED) return;
  const back = await waitFor(() => rss(target) < base + 8 * MB, 10000);
  assert.ok(back, `memory stayed at ${(rss(target) / MB).toFixed(1)} MB, was ${(base / MB).toFixed(1)} MB`);
}

// A state request answered within a second. Under the sanitizers, which
// look for memory faults and slow the program several times over, within
// five.
const ANSWER_MS = process.env.VANTORY_SANITIZED ? 5000 : 1000;
async function stateAnswers(target = app) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(`no answer within ${ANSWER_MS} ms`), ANSWER_MS); });
  try {
    const reply = await Promise.race([api(target, 'state'), late]);
    assert.equal(reply.ok, true, String(reply));
  } finally {
    clearTimeout(timer);
  }
}

function connect(target = app) {
  const [host, port] = target.addr.split(':');
  const s = net.connect(Number(port), host);
  s.out = '';
  s.on('data', (d) => (s.out += d));
  s.on('error', () => {});
  s.ended = new Promise((r) => s.on('close', r));
  return new Promise((r) => s.once('connect', () => r(s)));
}

// Sends text on a fresh connection; resolves what came back once the
// server closed it (or ms passed).
async function exchange(text, ms = 5000) {
  const s = await connect();
  s.write(text);
  const timer = setTimeout(() => s.destroy(), ms);
  await s.ended;
  clearTimeout(timer);
  return s.out;
}

const statusesOf = (out) => [...out.matchAll(/HTTP\/1\.1 (\d{3})/g)].map((m) => Number(m[1]));

test('slow clients are cut at their deadline and never crowd out the others', async () => {
  const base = rss();
  const slow = [];
  for (let i = 0; i < 400; i++) slow.push(await connect());
  // Each sends its head a byte at a time, never finishing it.
  const head = `POST /api/state HTTP/1.1\r\nHost: ${app.addr}\r\nX-Slow: ` + 'x'.repeat(1000);
  let sent = 0;
  const drip = setInterval(() => { for (const s of slow) s.write(head[sent % head.length]); sent++; }, 500);
  try {
    await stateAnswers();
    await stateAnswers();
    const cut = await waitFor(() => slow.every((s) => s.destroyed || s.readyState === 'closed'), 25000);
    assert.ok(cut, 'slow clients still connected');
  } finally {
    clearInterval(drip);
    for (const s of slow) s.destroy();
  }
  await stateAnswers();
  await memoryReturns(base);
});

// The open-file limits of this process.
function fileLimit() {
  const m = /Max open files\s+(\d+)/.exec(readFileSync('/proc/self/limits', 'utf8'));
  return Number(m[1]);
}

test('1,020 slow clients under a limit of 1,024 files: the API answers and saving finds files', async (t) => {
  if (fileLimit() < 1200) return t.skip(`this test process may open only ${fileLimit()} files`);
  const small = await start({ launcher: ['prlimit', '--nofile=1024:1024'] });
  const slow = [];
  try {
    const base = rss(small);
    const head = `POST /api/do HTTP/1.1\r\nHost: ${small.addr}\r\nX-Slow: ` + 'x'.repeat(1000);
    for (let i = 0; i < 1020; i++) slow.push(connect(small));
    await Promise.all(slow.map((p) => p.then((s) => s.write('P'))));
    let sent = 1;
    const drip = setInterval(async () => { for (const s of await Promise.all(slow)) s.write(head[sent % head.length]); sent++; }, 1000);
    try {
      // The crowd takes all the room there is for connections.
      const files = () => readdirSync(`/proc/${small.proc.pid}/fd`).length;
      assert.ok(await waitFor(() => files() > 512, 15000), `only ${files()} files open`);
      await stateAnswers(small);
      // Connections stay within the limit less what saving needs.
      assert.ok(files() <= 1024 - 200, `${files()} files open`);
      const { id } = await api(small, 'do', { what: 'testAdd', word: 'kept while crowded', name: 'Notes' });
      assert.ok(id);
      const saved = () => {
        try { return readFileSync(join(small.data, 'history.json'), 'utf8').includes('kept while crowded'); } catch { return false; }
      };
      assert.ok(await waitFor(saved, 8000), 'the card was not saved: ' + small.stderr);
      await stateAnswers(small);
    } finally {
      clearInterval(drip);
    }
    for (const s of await Promise.all(slow)) s.destroy();
    await memoryReturns(base, small);
    await stateAnswers(small);
  } finally {
    for (const s of await Promise.all(slow)) s.destroy();
    await small.stop();
  }
});

test('when no more threads can be made, new requests are answered later, not cut off', async (t) => {
  if (process.getuid() !== 0) return t.skip('needs root, to run the program as a user of its own under a thread limit');
  // A user with no other processes, so that the limit counts the program's
  // threads alone: a few of its own and about 30 for connections.
  const limited = await start({ user: 61000 + (process.pid % 1000), launcher: ['prlimit', '--nproc=40:40'] });
  const flood = [];
  try {
    for (let i = 0; i < 120; i++) flood.push(await connect(limited));
    for (let i = 0; i < 5; i++) assert.equal((await api(limited, 'state')).ok, true);
  } finally {
    for (const s of flood) s.destroy();
    await limited.stop();
  }
});

test('request heads are bounded in lines and length', async () => {
  const base = rss();
  const start_ = `GET /api/state HTTP/1.1\r\nHost: ${app.addr}\r\nX-VYR-Key: ${KEY}\r\n`;
  // More header lines than allowed, each short.
  const many = await exchange(start_ + 'X-A: b\r\n'.repeat(150) + '\r\n');
  assert.deepEqual(statusesOf(many), [431]);

  // A million header lines, and a line with no end: refused long before the
  // end, without holding what was sent.
  for (const [what, first, piece] of [
    ['header flood', start_, 'X-A: b\r\n'.repeat(8192)],
    ['endless line', 'GET /', 'a'.repeat(64 * 1024)],
  ]) {
    const s = await connect();
    s.write(first);
    let peak = 0;
    for (let i = 0; i < 1000 && !s.destroyed && s.readyState === 'open'; i++) {
      if (!s.write(piece)) await Promise.race([new Promise((r) => s.once('drain', r)), s.ended]);
      if (i % 100 === 0) peak = Math.max(peak, rss());
    }
    const closed = await Promise.race([s.ended.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    s.destroy();
    // The refusal may be lost to the reset that the rest of the flood causes.
    const [status] = statusesOf(s.out);
    assert.ok(closed, `${what}: the server kept reading`);
    assert.ok(status === undefined || [400, 414, 431].includes(status), `${what}: ${s.out.slice(0, 80)}`);
    assert.ok(peak < base + 32 * MB, `${what}: memory rose to ${(peak / MB).toFixed(1)} MB`);
  }
  await stateAnswers();
  await memoryReturns(base);
});

test('a NUL byte anywhere in the request line or a header, or a folded header, is refused', async () => {
  const line = (target) => `GET ${target} HTTP/1.1\r\nHost: ${app.addr}\r\nConnection: close\r\n`;
  const api_ = line('/api/state');
  const page = (query) => `GET /?k=${query} HTTP/1.1\r\nHost: ${app.addr}\r\nConnection: close\r\n\r\n`;
  for (const [what, head, status] of [
    ['the key alone', api_ + `X-VYR-Key: ${KEY}\r\n\r\n`, 200],
    ['the key among a cookie, blanks and an empty header', api_ + 'Cookie: a=1; b=2\r\nAccept: \t */*\r\nX-Empty:\r\n' + `X-VYR-Key: ${KEY}\r\n\r\n`, 200],
    ['the key with bare line feeds', api_.replaceAll('\r\n', '\n') + `X-VYR-Key: ${KEY}\n\n`, 200],
    ['the key and junk after a NUL', api_ + `X-VYR-Key: ${KEY}\0junk\r\n\r\n`, 400],
    ['the key, then a NUL and junk, then more headers', line('/api/state').replace('Connection', `X-VYR-Key: ${KEY}\0junk\r\nConnection`) + '\r\n', 400],
    ['the key ending in a NUL', api_ + `X-VYR-Key: ${KEY}\0\r\n\r\n`, 400],
    ['a NUL in a header name', api_ + `X-VYR-Key\0junk: ${KEY}\r\n\r\n`, 400],
    ['a NUL in another header', api_ + `X-VYR-Key: ${KEY}\r\nX-Other: a\0b\r\n\r\n`, 400],
    ['a header folded onto a second line', api_ + `X-VYR-Key: ${KEY}\r\nX-Fold: a\r\n b\r\n\r\n`, 400],
    ['the page key alone', page(KEY), 200],
    ['the page key and junk after a NUL', page(`${KEY}\0junk`), 400],
    ['the page key and a NUL before the version', page(`${KEY}\0`), 400],
    ['the page key, a NUL and a second version', page(`${KEY}\0HTTP/1.1`), 400],
  ]) {
    const out = await exchange(head);
    assert.deepEqual(statusesOf(out), [status], `${what}: ${out.slice(0, 80)}`);
  }
  await stateAnswers();
});

test('a body framed two ways, or in a coding the server does not know, is refused and its connection closed', async () => {
  const head = (extra) => `POST /api/do HTTP/1.1\r\nHost: ${app.addr}\r\nX-VYR-Key: ${KEY}\r\n${extra}\r\n`;
  // Each is followed by what would be a request of its own if the body
  // were read the other way.
  const body = '{"what":"testAdd","word":"smuggled"}';
  const next = `GET /api/nothing HTTP/1.1\r\nHost: ${app.addr}\r\nX-VYR-Key: ${KEY}\r\n\r\n`;
  const chunk = `${body.length.toString(16)}\r\n${body}\r\n0\r\n\r\n`;
  for (const [what, text] of [
    ['a coding and a length', head('Transfer-Encoding: chunked\r\nContent-Length: 0\r\n') + chunk + next],
    ['a length and a coding', head(`Content-Length: ${body.length}\r\nTransfer-Encoding: chunked\r\n`) + chunk + next],
    ['two different lengths', head(`Content-Length: 0\r\nContent-Length: ${body.length}\r\n`) + body + next],
    ['a coding it does not know', head('Transfer-Encoding: gzip\r\n') + body + next],
    ['two codings', head('Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n') + chunk + next],
  ]) {
    const began = Date.now();
    const out = await exchange(text);
    assert.deepEqual(statusesOf(out), [400], `${what}: ${out.slice(0, 120)}`);
    assert.match(out, /\r\nConnection: close\r\n/i, what);
    assert.ok(Date.now() - began < 3000, `${what}: closed after ${Date.now() - began} ms`);
  }
  // The same length twice is one length.
  const same = await exchange(head(`Content-Length: ${body.length}\r\nContent-Length: ${body.length}\r\nConnection: close\r\n`).replace('/api/do', '/api/state') + body);
  assert.deepEqual(statusesOf(same), [200]);
  const { items } = await api(app, 'list', { q: 'smuggled' });
  assert.deepEqual(items, []);
});

test('pipelined requests are all answered, in order', async () => {
  const get = (path, extra = '') => `GET ${path} HTTP/1.1\r\nHost: ${app.addr}\r\nX-VYR-Key: ${KEY}\r\n${extra}\r\n`;
  const out = await exchange(get('/api/state') + get('/api/nothing') + get(`/?k=${KEY}`) +
    get('/api/state', 'Connection: close\r\n'));
  assert.deepEqual(statusesOf(out), [200, 404, 200, 200]);
});

test('a picture is sent whole for many ranges, and one range at most is cut out', async () => {
  const base = rss();
  const id = '20240102030405-feedbeef';
  mkdirSync(join(app.data, 'blobs'), { recursive: true });
  const size = MB;
  writeFileSync(join(app.data, 'blobs', id + '.png'), Buffer.alloc(size, 7));
  const path = `/img/${id}?k=${KEY}`;
  const ask = (range) => request(app.addr, { path, headers: { Range: range } });

  const many = await ask('bytes=' + Array(400).fill(`0-${size - 1}`).join(','));
  assert.deepEqual([many.status, many.headers['content-length']], [200, String(size)]);
  const one = await ask('bytes=10-19');
  assert.deepEqual([one.status, one.headers['content-range'], one.body.length], [206, `bytes 10-19/${size}`, 10]);
  const beyond = await ask(`bytes=${size}-`);
  assert.deepEqual([beyond.status, beyond.headers['content-range']], [416, `bytes */${size}`]);
  await memoryReturns(base);
});

test('pasting one large card many times over is refused with a sentence', async () => {
  const { id } = await api(app, 'do', { what: 'testAdd', word: 'x'.repeat(1000000), name: 'Notes' });
  const base = rss();
  const reply = await api(app, 'do', { what: 'pasteMany', ids: Array(400).fill(id) });
  assert.equal(reply.ok, false);
  assert.equal(reply.msg, 'Together these cards are too long to paste. Choose fewer of them.');
  const card = (await api(app, 'list')).items.find((c) => c.id === id);
  assert.equal(card.uses, 0);
  await memoryReturns(base);
  await api(app, 'do', { what: 'clear', word: 'all' });
});

test('an action sent once is carried out once, also on a reused connection', async () => {
  await api(app, 'do', { what: 'clear', word: 'all' });
  // Warm a kept-alive connection, let it idle, then send the action on it.
  await api(app, 'state');
  await new Promise((r) => setTimeout(r, 1500));
  const reply = await api(app, 'do', { what: 'useText', q: 'said once', name: 'Edited' });
  assert.equal(reply.ok, true, reply.msg);
  await new Promise((r) => setTimeout(r, 500));  // room for a repeat to land
  const cards = (await api(app, 'list')).items.filter((c) => c.preview === 'said once' || c.app === 'Edited');
  assert.equal(cards.length, 1);
  assert.equal(cards[0].uses, 1);
});
