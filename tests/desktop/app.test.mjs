// The program on a desktop session: which backend runs, and a second start
// on the same data folder handing over to the first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { api, start, waitFor } from '../lib.mjs';
import { startSession, startApp } from './session.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.stop(); });

test('a second start on the same data folder ends at once, with status 0', async () => {
  const first = await startApp(session);
  try {
    assert.equal((await api(first, 'state', {})).ok ?? true, true);
    const second = await start({ data: first.data, env: session.env });
    assert.equal(await second.exited, 0);
    assert.equal(second.addr, null);
    await second.stop();
    // The first one runs on.
    assert.equal(first.proc.exitCode, null);
    assert.ok(await api(first, 'state', {}));
  } finally {
    await first.stop();
  }
});

test('--headless runs the simulated backend, which prints the settings address', async () => {
  const app = await startApp(session, { args: ['--headless'] });
  try {
    assert.ok(await waitFor(() => app.stdout.includes('http://')), app.stdout);
  } finally {
    await app.stop();
  }
});
