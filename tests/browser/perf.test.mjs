// A long history in the panel: the information text when the search matched
// more cards than were sent, and two timings printed for people to read (no
// assertion on them): from the list reply to the drawn strip of 300 cards,
// and from a key press in the search to the redrawn strip at 5,000 cards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, openPage, addCard, cardCount } from './helpers.mjs';

const CARDS = 5000;
let env;
let page;

before(async () => {
  env = await setUp();
  const words = ['invoice', 'meeting', 'address', 'password hint', 'recipe', 'link', 'note'];
  let next = 0;
  const worker = async () => {
    while (next < CARDS) {
      const i = next++;
      await addCard(env.app, `${words[i % words.length]} ${i}: ` + 'some words to show on the card '.repeat(1 + (i % 7)),
        ['Mail', 'Safari', 'Notes', 'Terminal'][i % 4]);
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));
  page = await openPage(env, '&view=panel', { width: 1440, height: 330 });
  await cardCount(page, 300);
});
after(async () => { await env?.tearDown(); });

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test('a search that matched more cards than were sent', async () => {
  assert.equal(await page.textContent('.info'), '300 of 5000');
});

test('timings of drawing and of searching', async () => {
  const draw = await page.evaluate(async () => {
    const r = await fetch('/api/list', {
      method: 'POST', headers: { 'X-VYR-Key': KEY, 'Content-Type': 'application/json' }, body: '{"q":""}',
    });
    const body = await r.text();
    const times = [];
    const whole = [];
    const strip = document.querySelector('.strip');
    for (let i = 0; i < 21; i++) {
      const t0 = performance.now();
      const reply = JSON.parse(body);
      P.cards = reply.items;
      P.total = reply.total;
      P.stripKey = '';  // drawn anew, as after a copy
      drawPanel();
      document.body.getBoundingClientRect();  // style and layout done
      times.push(performance.now() - t0);
      while (strip.children.length < 300) await new Promise((done) => requestAnimationFrame(done));
      whole.push(performance.now() - t0);
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    }
    return { times, whole };
  });
  const search = await page.evaluate(async () => {
    const strip = document.querySelector('.strip');
    const times = [];
    for (let i = 0; i < 21; i++) {
      const drawn = new Promise((done) => {
        const seen = new MutationObserver(() => {
          seen.disconnect();
          strip.getBoundingClientRect();
          done(performance.now());
        });
        seen.observe(strip, { childList: true });
      });
      const t0 = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: String((i % 9) + 1), bubbles: true }));
      times.push((await drawn) - t0);
      P.search = '';
      await load(false);
    }
    return times;
  });
  console.log(`drawing 300 cards from the list reply: median ${median(draw.times).toFixed(1)} ms to the cards in view`
    + ` (target under 50 ms), ${median(draw.whole).toFixed(1)} ms until all 300 are in place`);
  console.log(`key press in the search to the redrawn strip at ${CARDS} cards: median ${median(search).toFixed(1)} ms (target under 100 ms)`);
  await cardCount(page, 300);
  assert.equal(await page.textContent('.info'), '300 of 5000');
});
