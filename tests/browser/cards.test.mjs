// What a card shows beyond its text: the search's matches marked, its
// application's icon, its formatted text in the look view; and the key hints
// at twice the usual scale.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, openPage, addCard, clearAll, api, cardCount, intercept } from './helpers.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env?.tearDown(); });
beforeEach(async () => { await clearAll(env.app); });

// A red picture of 7x5 pixels.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFCAIAAAAG+GGPAAAAEklEQVR4nGP4z8CAibAIUUUUAKEvIt57lX2fAAAAAElFTkSuQmCC',
  'base64');

// The marked pieces of each card's body, in order.
const marks = (page) => page.$$eval('.strip .card', (cards) =>
  cards.map((c) => [...c.querySelectorAll('.body mark')].map((m) => m.textContent)));

test('the search\'s words are marked in the cards, as text', async () => {
  await addCard(env.app, 'Nothing here', 'Notes');
  await addCard(env.app, '<b>Bold</b> words & <img src=x onerror="window.hit=1"> BOLD again', 'Notes');
  await addCard(env.app, 'A.B.C costs $5 (a.b.c)', 'Notes');
  const page = await openPage(env);
  await cardCount(page, 3);
  const cases = [
    // [typed, marked pieces of the cards, newest first]
    ['bold', [['Bold', 'BOLD']]],
    ['<b> again', [['<b>', 'again']]],
    ['a.b.c $5', [['A.B.C', '$5', 'a.b.c']]],
    ['onerror="window', [['onerror="window']]],
  ];
  for (const [typed, want] of cases) {
    await page.keyboard.type(typed);
    await page.waitForFunction(([n, q]) => document.querySelectorAll('.strip .card').length === n
      && document.querySelector('.search .q')?.textContent === q, [want.length, typed]);
    assert.deepEqual(await marks(page), want, typed);
    // The card's text is as it was, and none of it became markup.
    assert.equal(await page.$$eval('.strip .card .body img, .strip .card .body b', (l) => l.length), 0, typed);
    for (let i = 0; i < typed.length; i++) await page.keyboard.press('Backspace');
    await cardCount(page, 3);
  }
  assert.deepEqual(await marks(page), [[], [], []]);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  await page.close();
});

test('a card shows its application\'s icon; one the core does not have is asked for once', async () => {
  await addCard(env.app, 'from the editor', 'Editor');
  await addCard(env.app, 'from the terminal', 'Terminal');
  const asked = [];
  const page = await openPage(env, '&view=panel', undefined, async (p) => {
    await p.route('**/icon/**', (route) => {
      const url = new URL(route.request().url());
      asked.push(url.pathname);
      if (url.pathname === '/icon/test.Editor') route.fulfill({ contentType: 'image/png', body: png });
      else route.fulfill({ status: 404, body: 'not available' });
    });
  });
  await cardCount(page, 2);
  await page.waitForFunction(() => document.querySelectorAll('.strip .card .appicon').length === 1);
  const icon = await page.$eval('.strip .card:nth-child(2) .head', (h) => {
    const img = h.querySelector('img.appicon');
    return { loaded: img.complete && img.naturalWidth === 7, next: img.nextElementSibling.textContent };
  });
  assert.deepEqual(icon, { loaded: true, next: 'Editor' });
  assert.equal(await page.$eval('.strip .card:nth-child(1) .head', (h) => h.querySelector('img')), null);
  // A redraw does not ask again for the icon that was not there.
  await page.evaluate(() => window.cbRefresh());
  await page.waitForFunction(() => document.querySelectorAll('.strip .card .appicon').length === 1);
  assert.equal(asked.filter((p) => p === '/icon/test.Terminal').length, 1);
  await page.close();
});

test('the look view shows formatted text with bold, italic and links, and nothing that runs or loads', async () => {
  await addCard(env.app, 'Plain bold slanted heavy a link bad', 'Notes');
  const html = '<html><head><style>p{color:red}</style><title>t</title></head><body>' +
    '<b id="docs-internal" style="font-weight:normal"><p>Plain <b>bold</b> <i>slanted</i> ' +
    '<span style="font-weight:700">heavy</span> <a href="https://example.org/x">a link</a> ' +
    '<a href="javascript:window.hit=3">bad</a><img src="http://127.0.0.1:9/x.png" onerror="window.hit=1">' +
    '<script>window.hit=2</script></p><p>Second line</p></b></body></html>';
  const elsewhere = [];
  const page = await openPage(env, '&view=panel', undefined, async (p) => {
    p.on('request', (r) => { if (!r.url().startsWith(`http://${env.app.addr}/`)) elsewhere.push(r.url()); });
    await intercept(p, async (kind, body, real) => {
      const reply = await real();
      if (kind === 'full') reply.html = html;
      return reply;
    });
  });
  await cardCount(page, 1);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('.look a'));
  const look = await page.$eval('.look', (l) => ({
    text: l.textContent,
    bold: [...l.querySelectorAll('b')].map((e) => e.textContent),
    italic: [...l.querySelectorAll('i')].map((e) => e.textContent),
    links: [...l.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]),
    others: [...l.querySelectorAll('*')].map((e) => e.tagName).filter((t) => !['B', 'I', 'A'].includes(t)),
    attributes: [...l.querySelectorAll('*')].flatMap((e) => e.getAttributeNames())
      .filter((n) => n !== 'href' && n !== 'title'),
  }));
  assert.deepEqual(look, {
    text: 'Plain bold slanted heavy a link bad\nSecond line',
    bold: ['bold', 'heavy'],
    italic: ['slanted'],
    links: [['a link', 'https://example.org/x']],
    others: [],
    attributes: [],
  });
  // A link is shown, not followed inside the panel.
  const url = page.url();
  await page.click('.look a');
  assert.equal(page.url(), url);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  assert.deepEqual(elsewhere, []);
  await page.close();
});

test('at twice the usual scale every key hint fits in the panel, in the words of each desktop', async () => {
  await addCard(env.app, 'a card', 'Notes');
  for (const desktop of ['mac', 'linux']) {
    const page = await openPage(env, '&view=panel&desktop=' + desktop, { width: 936, height: 330 }, async (p) => {
      // A 1920-pixel screen at GDK_SCALE=2: the panel is 936 of its 960 points wide.
      const cdp = await p.context().newCDPSession(p);
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: 936, height: 330, deviceScaleFactor: 2, mobile: false });
    });
    await hintsFit(page, desktop);
    await page.close();
  }
});

async function hintsFit(page, desktop) {
  await cardCount(page, 1);
  assert.equal(await page.evaluate(() => window.devicePixelRatio), 2);
  const out = await page.$eval('.hints', (bar) => {
    const box = bar.getBoundingClientRect();
    const panel = document.getElementById('panel').getBoundingClientRect();
    return [...bar.children].filter((s) => {
      const r = s.getBoundingClientRect();
      return r.width === 0 || r.left < box.left || r.right > box.right || r.right > panel.right ||
        r.bottom > box.bottom || r.bottom > panel.bottom;
    }).map((s) => s.textContent);
  });
  assert.deepEqual(out, [], desktop);
  // The cards keep most of the panel.
  const card = await page.$eval('.strip .card', (c) => c.getBoundingClientRect().height);
  assert.ok(card >= 200, `${desktop}: cards ${card} high`);
}
