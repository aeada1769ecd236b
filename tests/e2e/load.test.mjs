// The server under load while cards arrive: 32 clients on kept-alive
// connections mix list, state, pin and copy for 30 seconds while a card is
// added 50 times a second. No request fails, no connection is reset, no
// card is lost. The medians and 99th percentiles go to the test's output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { start, KEY } from '../lib.mjs';

let app;
before(async () => { app = await start(); });
after(async () => { await app?.stop(); });

const SECONDS = 30;
const CLIENTS = 32;

// POSTs to /api/<kind> on the agent's connections; resolves the reply.
function call(agent, kind, body) {
  const [host, port] = app.addr.split(':');
  const data = JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = http.request({
      host, port: Number(port), method: 'POST', path: '/api/' + kind, agent, setHost: false,
      headers: { Host: app.addr, 'X-VYR-Key': KEY, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        if (res.statusCode !== 200) return reject(new Error(`${kind}: status ${res.statusCode}`));
        try { resolve(JSON.parse(Buffer.concat(chunks).toString('utf8'))); } catch (e) { reject(e); }
      });
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(data);
  });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

test('32 clients for 30 s while 50 cards a second arrive: no error, no reset, no card lost', async (t) => {
  const added = [];
  const errors = [];
  const times = { list: [], state: [], pin: [], copy: [] };
  const end = Date.now() + SECONDS * 1000;

  // Cards arrive at a steady 50 a second, each request on its own.
  // A busy timer fires late: each tick sends what is due by the clock.
  const adder = new http.Agent({ keepAlive: true, maxSockets: 16 });
  const adding = [];
  const startedAt = Date.now();
  let n = 0;
  const arrivals = setInterval(() => {
    const due = Math.floor((Math.min(Date.now(), end) - startedAt) / 20);
    while (n < due) {
      const text = `arrival ${n++}`;
      adding.push(call(adder, 'do', { what: 'testAdd', word: text, name: 'Load' })
        .then((r) => added.push({ id: r.id, text }), (e) => errors.push(e)));
    }
  }, 20);

  const first = await call(adder, 'do', { what: 'testAdd', word: 'first card', name: 'Load' });
  const client = async (i) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    for (let k = i; Date.now() < end; k++) {
      const id = added.length ? added[(k * 7919) % added.length].id : first.id;
      const [name, kind, body] = [
        ['list', 'list', {}], ['state', 'state', {}], ['pin', 'do', { what: 'pin', id }], ['copy', 'do', { what: 'copy', id }],
      ][k % 4];
      const t0 = performance.now();
      try {
        const reply = await call(agent, kind, body);
        if (!reply.ok) errors.push(new Error(`${name}: ${reply.msg}`));
      } catch (e) {
        errors.push(e);
      }
      times[name].push(performance.now() - t0);
    }
    agent.destroy();
  };
  await Promise.all(Array.from({ length: CLIENTS }, (_, i) => client(i)));
  clearInterval(arrivals);
  await Promise.all(adding);
  adder.destroy();

  const all = Object.values(times).flat().sort((a, b) => a - b);
  t.diagnostic(`${all.length} requests, ${added.length} cards added; p50 ${percentile(all, 0.5).toFixed(1)} ms, ` +
    `p99 ${percentile(all, 0.99).toFixed(1)} ms`);
  for (const [name, list] of Object.entries(times)) {
    list.sort((a, b) => a - b);
    t.diagnostic(`${name}: ${list.length} requests, p50 ${percentile(list, 0.5).toFixed(1)} ms, p99 ${percentile(list, 0.99).toFixed(1)} ms`);
  }
  const resets = errors.filter((e) => e.code === 'ECONNRESET' || /socket hang up/.test(e.message));
  assert.equal(resets.length, 0, 'connections reset');
  assert.deepEqual(errors.map((e) => e.message), []);
  assert.ok(added.length >= SECONDS * 40, `only ${added.length} cards added`);

  // Every card added is in the history.
  const check = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const lost = [];
  for (const { id, text } of added) {
    const r = await call(check, 'full', { id });
    if (r.text !== text) lost.push(text);
  }
  check.destroy();
  assert.deepEqual(lost, []);
});
