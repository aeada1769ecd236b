// The settings window's AI section against a model server of the test's
// own: the status line, the server address and model fields, and a refused
// address that never leaves the stored one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, openPage, api, waitFor } from './helpers.mjs';
import { startModelServer } from '../model_server.mjs';

const NOT_LOCAL = 'Only a model server on this computer can be used, so nothing you copy leaves it. ' +
  'Give an address such as http://127.0.0.1:11434 or http://localhost:11434.';

let env;
let fake;
before(async () => {
  fake = await startModelServer();
  env = await setUp();
});
after(async () => {
  await env?.tearDown();
  await fake?.close();
});

const status = (page) => page.textContent('.box:has(h3:text-is("AI")) p');
// Waits until the AI section's status line reads text.
const statusIs = (page, text) => page.waitForFunction((t) => {
  const box = [...document.querySelectorAll('.box')].find((b) => b.querySelector('h3')?.textContent === 'AI');
  return box?.querySelector('p')?.textContent === t;
}, text);
const server = '.box:has(h3:text-is("AI")) input[aria-label="Model server"]';
const model = '.box:has(h3:text-is("AI")) input[aria-label="Model"]';

test('the AI section names the model server and the model, and shows their status', async () => {
  const page = await openPage(env, '&view=settings', { width: 940, height: 680 });
  await page.waitForFunction(() => document.querySelector('.ver').textContent === 'Version 0.5.0');
  assert.equal(await page.inputValue(server), 'http://127.0.0.1:11434');
  assert.equal(await page.inputValue(model), '');
  const { state } = await api(env.app, 'state');
  assert.equal(await status(page), state.aiReady ? 'Ready' : 'Not available ' + state.aiWhy);

  // Another computer is refused in red, and the field shows the stored address again.
  await page.fill(server, 'http://192.168.1.7:11434');
  await page.press(server, 'Enter');
  await page.waitForFunction((t) => !document.querySelector('#notice').hidden &&
    document.querySelector('#notice').textContent === t, NOT_LOCAL);
  assert.equal(await page.$eval('#notice', (e) => getComputedStyle(e).backgroundColor), 'rgb(179, 38, 30)');
  assert.ok(await waitFor(async () => (await page.inputValue(server)) === 'http://127.0.0.1:11434'));

  // The fake server, written as its own page shows it, is stored plainly and is ready.
  await page.fill(server, fake.address + '/v1');
  await page.press(server, 'Enter');
  await statusIs(page, 'Ready');
  assert.equal(await page.inputValue(server), fake.address);
  await page.fill(model, 'missing-model');
  await page.press(model, 'Enter');
  await statusIs(page, 'Not available The AI model server has no model named "missing-model". ' +
    'Download it there, or choose another model in Settings.');
  const saved = (await api(env.app, 'state')).state.settings;
  assert.equal(saved.aiServer, fake.address);
  assert.equal(saved.aiModel, 'missing-model');
  await page.close();
});
