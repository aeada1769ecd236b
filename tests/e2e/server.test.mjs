// The local server over real HTTP: who is let in, what each route answers,
// body limits, pictures, and requests that must not hold up one another.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync, statSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import net from 'node:net';
import { start, request, api, waitFor, KEY } from '../lib.mjs';

let app;
before(async () => { app = await start(); });
after(async () => { await app?.stop(); });

const NA = 'not available';
const BAD = 'bad request';

// Writes text on a fresh connection and collects what comes back until the
// server closes it or ms pass. Resolves { out, closed }.
function raw(addr, text, ms = 4000) {
  const [host, port] = addr.split(':');
  return new Promise((resolve) => {
    const s = net.connect(Number(port), host);
    let out = '';
    const timer = setTimeout(() => { s.destroy(); resolve({ out, closed: false }); }, ms);
    s.on('data', (d) => (out += d));
    s.on('error', () => {});
    s.on('close', () => { clearTimeout(timer); resolve({ out, closed: true }); });
    s.write(text);
  });
}

test('page, picture, icon and API requests are let in only with the key and the exact Host', async () => {
  const a = app.addr;
  const port = a.split(':')[1];
  const api_ = { 'X-VYR-Key': KEY };
  // [what, request, status, body (exact, or a RegExp)]
  const cases = [
    ['page', { path: `/?k=${KEY}` }, 200, /const OS = 'mac';/],
    ['page with view', { path: `/?k=${KEY}&view=panel&board=A` }, 200, /<html/i],
    ['page, first k counts', { path: `/?k=${KEY}&k=wrong` }, 200, /<html/i],
    ['page, later k does not', { path: `/?k=wrong&k=${KEY}` }, 403, NA],
    ['page without key', { path: '/' }, 403, NA],
    ['page, key in capitals', { path: `/?k=${KEY.toUpperCase()}` }, 403, NA],
    ['page, key named K', { path: `/?K=${KEY}` }, 403, NA],
    ['picture, key named K', { path: `/img/20240101120000-abcdef12?K=${KEY}` }, 403, NA],
    ['page, key one short', { path: `/?k=${KEY.slice(0, -1)}` }, 403, NA],
    ['page, key in header only', { path: '/', headers: api_ }, 403, NA],
    ['page on localhost', { path: `/?k=${KEY}`, headers: { Host: `localhost:${port}` } }, 403, NA],
    ['page, Host without port', { path: `/?k=${KEY}`, headers: { Host: '127.0.0.1' } }, 403, NA],
    ['site icon', { path: `/favicon.ico?k=${KEY}` }, 403, NA],
    ['other path', { path: `/index.html?k=${KEY}` }, 403, NA],
    ['picture missing', { path: `/img/20240101120000-abcdef12?k=${KEY}` }, 404, NA],
    ['picture without key', { path: '/img/20240101120000-abcdef12' }, 403, NA],
    ['picture, slash in name', { path: `/img/a%2Fb?k=${KEY}` }, 403, NA],
    ['picture, leaves blobs', { path: `/img/..%2F..%2Fsettings.json?k=${KEY}` }, 403, NA],
    ['picture, NUL in name', { path: `/img/a%00b?k=${KEY}` }, 403, NA],
    ['picture, sub folder', { path: `/img/x/y?k=${KEY}` }, 403, NA],
    ['icon the desktop has not', { path: `/icon/org.gnome.TextEditor?k=${KEY}` }, 404, NA],
    ['icon without key', { path: '/icon/org.gnome.TextEditor' }, 403, NA],
    ['icon, a path', { path: `/icon/..%2F..%2Fusr%2Fshare%2Fpixmaps%2Fx.png?k=${KEY}` }, 403, NA],
    ['icon, sub folder', { path: `/icon/x/y?k=${KEY}` }, 403, NA],
    ['api state', { method: 'GET', path: '/api/state', headers: api_ }, 200, /"ok":true/],
    ['api without key', { method: 'POST', path: '/api/state', body: '{}' }, 403, NA],
    ['api, key in query', { method: 'POST', path: `/api/state?k=${KEY}`, body: '{}' }, 403, NA],
    ['api, wrong key', { method: 'POST', path: '/api/state', headers: { 'X-VYR-Key': KEY + 'x' }, body: '{}' }, 403, NA],
    ['api on localhost', { method: 'POST', path: '/api/state', headers: { ...api_, Host: `localhost:${port}` }, body: '{}' }, 403, NA],
    ['api, wrong key beats unknown kind', { method: 'POST', path: '/api/nothing', body: '{}' }, 403, NA],
    ['api, unknown kind', { method: 'POST', path: '/api/nothing', headers: api_, body: '{}' }, 404, NA],
    ['api, bare', { method: 'GET', path: '/api/', headers: api_ }, 404, NA],
    ['api, kind with slash', { method: 'POST', path: '/api/state/x', headers: api_, body: '{}' }, 404, NA],
    ['api, empty body', { method: 'POST', path: '/api/state', headers: api_, body: '' }, 400, BAD],
    ['api, not JSON', { method: 'POST', path: '/api/state', headers: api_, body: 'what=paste' }, 400, BAD],
    ['api, multipart body', { method: 'POST', path: '/api/do', body: '--b\r\nContent-Disposition: form-data; name="what"\r\n\r\npin\r\n--b--\r\n',
      headers: { ...api_, 'Content-Type': 'multipart/form-data; boundary=b' } }, 400, BAD],
    ['api, wrong member type', { method: 'POST', path: '/api/do', headers: api_, body: '{"what":["pin"]}' }, 400, BAD],
    ['api, bad body beats unknown kind', { method: 'POST', path: '/api/nothing', headers: api_, body: '[' }, 400, BAD],
    ['api, outside /api/', { method: 'POST', path: '/api', headers: api_, body: '{}' }, 403, NA],
  ];
  for (const [what, req, status, body] of cases) {
    const r = await request(a, req);
    assert.equal(r.status, status, what);
    if (body instanceof RegExp) assert.match(r.body, body, what);
    else assert.equal(r.body, body, what);
    if (status !== 200) assert.match(r.headers['content-type'], /^text\/plain/, what);
  }
});

test('the page answer carries its headers and is sent whole', async () => {
  const r = await request(app.addr, { path: `/?k=${KEY}`, headers: { Range: 'bytes=0-3' } });
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-type'], 'text/html; charset=utf-8');
  assert.equal(r.headers['cache-control'], 'no-store');
  assert.equal(r.headers['content-security-policy'],
    "default-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'");
  assert.ok(r.body.length > 1000);
});

test('API replies are JSON with a line feed, status 200 also for a failure', async () => {
  for (const [kind, body, ok] of [['state', '{}', true], ['state', 'null', true], ['do', '{"what":"nothing"}', false]]) {
    const r = await request(app.addr, {
      method: 'POST', path: '/api/' + kind, headers: { 'X-VYR-Key': KEY }, body,
    });
    assert.equal(r.status, 200);
    assert.equal(r.headers['content-type'], 'application/json');
    assert.ok(r.body.endsWith('}\n'));
    const reply = JSON.parse(r.body);
    assert.equal(reply.ok, ok);
    assert.deepEqual(Object.keys(reply), [...Object.keys(reply)].sort());
    assert.equal(reply.state.app, 'Vantory');
  }
});

test('bodies up to 1,048,576 bytes are read; longer ones are refused unread', async () => {
  const body = (n) => '{"q":"' + 'a'.repeat(n - 8) + '"}';
  const post = (b) => request(app.addr, { method: 'POST', path: '/api/state', headers: { 'X-VYR-Key': KEY }, body: b });
  assert.equal((await post(body(1048576))).status, 200);
  const over = await post(body(1048577));
  assert.deepEqual([over.status, over.body], [400, BAD]);

  // Refused from its declared length, before any of it is sent.
  const host = `Host: ${app.addr}\r\nX-VYR-Key: ${KEY}\r\n`;
  const declared = await raw(app.addr, `POST /api/state HTTP/1.1\r\n${host}Content-Length: 50000000\r\n\r\n{`);
  assert.match(declared.out, /^HTTP\/1\.1 400 [^]*\r\n\r\nbad request$/);
  assert.ok(declared.closed);

  // A chunked body stops being read once it passes the limit.
  const chunk = 'a'.repeat(1 << 20);
  const chunked = await raw(app.addr,
    `POST /api/state HTTP/1.1\r\n${host}Transfer-Encoding: chunked\r\n\r\n` +
    `${(chunk.length).toString(16)}\r\n${chunk}\r\n1\r\na\r\n1\r\na\r\n`);
  assert.match(chunked.out, /^HTTP\/1\.1 400 [^]*bad request$/);

  // A body-less POST is an empty body, answered at once.
  const bare = await raw(app.addr, `POST /api/state HTTP/1.1\r\n${host}Connection: close\r\n\r\n`);
  assert.match(bare.out, /^HTTP\/1\.1 400 [^]*bad request/);
});

test('a refused request with an unread body ends its connection', async () => {
  // What follows the refused request on the connection must not run as
  // a request of its own.
  const inner = `GET /?k=${KEY} HTTP/1.1\r\nHost: ${app.addr}\r\n\r\n`;
  const r = await raw(app.addr,
    `POST /api/state HTTP/1.1\r\nHost: ${app.addr}\r\nContent-Length: ${inner.length}\r\n\r\n${inner}`);
  assert.ok(r.closed);
  assert.equal((r.out.match(/HTTP\/1\.1 /g) ?? []).length, 1);
  assert.match(r.out, /403 [^]*not available$/);
});

test('malformed requests end only their own connection', async () => {
  for (const junk of ['HELLO\r\n\r\n', 'GET / HTTP/1.1\r\nHost\r\n\r\n', '\x00\x01\x02\r\n\r\n']) {
    await raw(app.addr, junk, 500);
  }
  const after = await api(app, 'state');
  assert.equal(after.ok, true);
});

test('pictures are served from blobs with caching, ranges and dates', async () => {
  const id = '20240102030405-0123abcd';
  mkdirSync(join(app.data, 'blobs'), { recursive: true });
  const bytes = Buffer.from('\x89PNG\r\n\x1a\n-not-really-a-picture', 'latin1');
  writeFileSync(join(app.data, 'blobs', id + '.png'), bytes);
  const path = `/img/${id}?k=${KEY}`;

  const whole = await request(app.addr, { path });
  assert.equal(whole.status, 200);
  assert.equal(whole.headers['content-type'], 'image/png');
  assert.equal(whole.headers['cache-control'], 'private, max-age=86400');
  assert.equal(whole.headers['content-length'], String(bytes.length));
  const modified = whole.headers['last-modified'];
  assert.equal(new Date(modified).getTime(),
    Math.floor(statSync(join(app.data, 'blobs', id + '.png')).mtimeMs / 1000) * 1000);

  const part = await request(app.addr, { path, headers: { Range: 'bytes=1-3' } });
  assert.equal(part.status, 206);
  assert.equal(part.body, 'PNG');

  const same = await request(app.addr, { path, headers: { 'If-Modified-Since': modified } });
  assert.equal(same.status, 304);
  const older = await request(app.addr, { path, headers: { 'If-Modified-Since': 'Thu, 01 Jan 1998 00:00:00 GMT' } });
  assert.equal(older.status, 200);

  // The ".png" ending is the server's: the page never sends it.
  assert.equal((await request(app.addr, { path: `/img/${id}.png?k=${KEY}` })).status, 404);
});

test('slow and idle connections do not hold up other requests', async () => {
  // More half-sent requests than a fixed pool of workers would have.
  const [host, port] = app.addr.split(':');
  const slow = [];
  for (let i = 0; i < 24; i++) {
    const s = net.connect(Number(port), host);
    s.on('error', () => {});
    await new Promise((r) => s.once('connect', r));
    s.write(`POST /api/state HTTP/1.1\r\nHost: ${app.addr}\r\n`);
    slow.push(s);
  }
  await new Promise((r) => setTimeout(r, 300));
  // The slow clients hold on far longer than an answer needs; a fixed pool
  // of workers would answer only once they let go.
  let timer;
  const gaveUp = new Promise((r) => { timer = setTimeout(() => r('slow clients still hold every worker'), 20000); });
  try {
    const reply = await Promise.race([api(app, 'state'), gaveUp]);
    assert.equal(reply.ok, true, String(reply));
  } finally {
    clearTimeout(timer);
    for (const s of slow) s.destroy();
  }
});

test('the address file is owner-only and holds the address alone', () => {
  assert.equal(statSync(app.addrFile).mode & 0o777, 0o600);
  assert.match(readFileSync(app.addrFile, 'utf8'), /^127\.0\.0\.1:\d+$/);
});

test('a test key of 31 bytes is ignored: own random key, no automation', async () => {
  const short = KEY.slice(0, 31);
  const other = await start({ env: { VYR_TEST_KEY: short } });
  try {
    // Without automation the address file stays unwritten; the first start
    // opens the settings window, whose address the simulated shell prints.
    const line = await waitFor(() => other.stdout.match(/http:\/\/(127\.0\.0\.1:\d+)\/\?k=([^&\s]*)/), 10000);
    assert.ok(line, 'settings window address: ' + other.stdout + other.stderr);
    const [, addr, key] = line;
    assert.match(key, /^[0-9a-f]{32}$/);
    assert.equal((await request(addr, { path: `/?k=${short}` })).status, 403);
    assert.equal((await request(addr, { path: `/?k=${key}` })).status, 200);
    const r = await request(addr, {
      method: 'POST', path: '/api/do', headers: { 'X-VYR-Key': key }, body: '{"what":"testAdd","word":"x"}',
    });
    assert.equal(JSON.parse(r.body).msg, 'unknown action');
  } finally {
    await other.stop();
  }
});
