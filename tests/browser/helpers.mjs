// Shared set-up of the page tests: one Chromium and one Vantory per test
// file, pages at the panel or settings address, and a record of the API
// calls each page makes.
import { chromium } from 'playwright-core';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, start, KEY, api, waitFor } from '../lib.mjs';

export { KEY, api, waitFor };
export const shots = join(root, 'tests', 'browser', 'shots');

// Starts Vantory in automation mode with fresh folders (VANTORY_BINARY
// names another build than build/vantory).
export const startApp = () => start();

export async function launchBrowser() {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-chromium-'));
  const ctx = await chromium.launchPersistentContext(dir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1200, height: 330 },
  });
  ctx.setDefaultTimeout(15000);
  return {
    ctx,
    async close() {
      await ctx.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// One Vantory and one browser for a test file. tearDown fails when a page
// threw an error that nothing caught.
export async function setUp() {
  const app = await startApp();
  let browser;
  try {
    browser = await launchBrowser();
  } catch (e) {
    await app.stop();
    throw e;
  }
  const errors = [];
  return {
    app,
    ctx: browser.ctx,
    errors,
    async tearDown() {
      await browser.close();
      await app.stop();
      if (errors.length) throw new Error('the page threw: ' + errors.join('; '));
    },
  };
}

export const pageURL = (app, extra = '') => 'http://' + app.addr + '/?k=' + KEY + extra;

// Opens the page; page.calls collects { kind, body } of every API call.
// prepare(page) runs before the page loads. The page closes only once its
// API calls are answered: a call held by intercept when its page closes
// would otherwise go on to the core a second time, after the test.
export async function openPage(env, extra = '&view=panel', viewport = { width: 1200, height: 330 }, prepare) {
  const page = await env.ctx.newPage();
  await page.setViewportSize(viewport);
  if (prepare) await prepare(page);
  page.calls = [];
  const open = new Set();
  page.on('pageerror', (e) => env.errors.push(e.message));
  page.on('request', (r) => {
    const m = /\/api\/(\w+)$/.exec(r.url());
    if (!m) return;
    page.calls.push({ kind: m[1], body: JSON.parse(r.postData() || '{}') });
    open.add(r);
  });
  for (const ended of ['requestfinished', 'requestfailed']) page.on(ended, (r) => open.delete(r));
  const close = page.close.bind(page);
  page.close = async (options) => {
    await waitFor(() => open.size === 0, 10000);
    return close(options);
  };
  await page.goto(pageURL(env.app, extra));
  return page;
}

// The do calls made since the mark, as { what, ... } bodies.
export function doCalls(page, since = 0, what) {
  return page.calls.slice(since).filter((c) => c.kind === 'do' && (!what || c.body.what === what)).map((c) => c.body);
}

// The do calls since the mark, once there are at least n of them.
export async function doCallsAfter(page, since, n) {
  await waitFor(() => doCalls(page, since).length >= n);
  return doCalls(page, since);
}

// Puts change between the page and the core: change(kind, body, real)
// returns the reply the page gets; real(overrides) fetches the core's own
// reply, to the request changed by overrides ({ url, postData }) if given.
export async function intercept(page, change) {
  await page.route('**/api/*', async (route) => {
    const req = route.request();
    const kind = req.url().split('/api/')[1];
    const body = JSON.parse(req.postData() || '{}');
    const real = async (overrides) => (await route.fetch(overrides)).json();
    try {
      await route.fulfill({ json: await change(kind, body, real) });
    } catch {
      // the page went away while the reply was held back
    }
  });
}

export async function addCard(app, text, name = 'Notes') {
  const r = await api(app, 'do', { what: 'testAdd', word: text, name });
  return r.id;
}

// Empties the history and removes every board.
export async function clearAll(app) {
  await api(app, 'do', { what: 'clear', word: 'all' });
  for (const b of (await api(app, 'state')).state.settings.boards || []) {
    await api(app, 'do', { what: 'boardRemove', word: b });
  }
}

// Waits until the panel drew a strip with n cards (or its empty message).
export async function cardCount(page, n) {
  await page.waitForFunction((n) => document.querySelector('.info').textContent !== ''
    && document.querySelectorAll('.strip .card').length === n, n);
}

// Brings the panel back to a fresh opening, as the shell does.
export async function reopen(page, board = '') {
  await page.evaluate((b) => window.cbOpen(b), board);
}

export const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent));

export function shotPath(name) {
  mkdirSync(shots, { recursive: true });
  return join(shots, name + '.png');
}
