// Crash injection: cards arrive through the API at a steady rate while the
// program is killed at random moments. After every SIGKILL the files must be
// whole and hold every card added more than 2.5 s before the kill; after a
// SIGTERM they hold every card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, start } from '../lib.mjs';

const KILLS = 50;
const TERMS = 5;
const SAVED_AFTER_MS = 2500;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The words of the cards in history.json; fails unless the file is whole JSON.
function savedWords(data) {
  const path = join(data, 'history.json');
  if (!existsSync(path)) return new Set();
  const cards = JSON.parse(readFileSync(path, 'utf8'));
  assert.ok(Array.isArray(cards));
  return new Set(cards.map((c) => c.text));
}

function assertWholeSettings(data) {
  const path = join(data, 'settings.json');
  if (existsSync(path)) assert.equal(typeof JSON.parse(readFileSync(path, 'utf8')), 'object');
}

// Adds cards every pause ms until stop() is called; resolves the words the
// program accepted with the time of each acceptance.
function feed(app, prefix, pause = 20) {
  let running = true;
  const acked = [];
  const done = (async () => {
    for (let n = 0; running; n++) {
      const word = `${prefix}-${n}`;
      try {
        const reply = await api(app, 'do', { what: 'testAdd', word, name: 'Crash' });
        if (reply.ok && reply.id) acked.push({ word, at: Date.now() });
        if (n % 25 === 0) await api(app, 'set', { key: 'size', value: ['small', 'medium', 'large'][n % 3] });
      } catch {
        return;  // the program is gone
      }
      await sleep(pause);
    }
  })();
  return { acked, stop: async () => { running = false; await done; } };
}

test('killed at random moments, the files stay whole and hold every card saved in time', async () => {
  const base = mkdtempSync(join(tmpdir(), 'vantory-crash-'));
  const data = join(base, 'data');
  const kept = new Set();  // cards the files have held since their kill
  try {
    for (let round = 0; round < KILLS + TERMS; round++) {
      const term = round >= KILLS;
      const app = await start({ data });
      const fed = feed(app, `r${round}`);
      // Mostly short lives, now and then one long enough for several saves.
      const life = term ? 300 + Math.random() * 500
        : round % 10 === 0 ? 2600 + Math.random() * 1500 : Math.random() * 500;
      await sleep(life);
      const killedAt = Date.now();
      app.proc.kill(term ? 'SIGTERM' : 'SIGKILL');
      const code = await app.exited;
      await fed.stop();
      await app.stop();

      const words = savedWords(data);
      assertWholeSettings(data);
      // A SIGTERM keeps every card acknowledged before it was sent.
      const due = fed.acked.filter((c) => killedAt - c.at > (term ? 0 : SAVED_AFTER_MS));
      for (const c of due) assert.ok(words.has(c.word), `round ${round}: ${c.word} lost`);
      for (const w of kept) assert.ok(words.has(w), `round ${round}: ${w} lost after it was saved`);
      if (term) assert.equal(code, 0);
      for (const w of words) kept.add(w);
    }
    // The last start reads the whole history.
    const app = await start({ data });
    try {
      const listed = await api(app, 'list', {});
      assert.equal(listed.total ?? listed.items.length, kept.size);
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
});

test('a SIGTERM while cards pour in keeps every card the program accepted, also after the signal', async () => {
  for (let round = 0; round < 5; round++) {
    const app = await start();
    try {
      // Eight clients add cards as fast as they are answered.
      const feeders = Array.from({ length: 8 }, (_, i) => feed(app, `t${round}-${i}`, 0));
      await sleep(300 + Math.random() * 300);
      app.proc.kill('SIGTERM');
      assert.equal(await app.exited, 0);
      for (const f of feeders) await f.stop();
      const words = savedWords(app.data);
      const acked = feeders.flatMap((f) => f.acked);
      assert.ok(acked.length > 0);
      for (const c of acked) assert.ok(words.has(c.word), `round ${round}: ${c.word} was accepted and lost`);
    } finally {
      await app.stop();
    }
  }
});
