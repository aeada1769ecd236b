// What the tests on Wayland desktops (sway, KDE, GNOME) share: fixtures,
// a probe's questions and answers, forms in files for wl_window to copy,
// what wl-paste reads, the program's cards and panel, and another start of
// the program as a desktop runs one.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { api, waitFor } from '../lib.mjs';

// A 1x1 PNG, and text to and from base64 as the probes carry forms.
export const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
export const b64 = (text) => Buffer.from(text).toString('base64');
export const text = (b) => Buffer.from(b, 'base64').toString('utf8');

// Sends a probe a command and resolves its answer: the value under `key`
// of the next line that has one.
export async function ask(probe, command, key, ms = 10000) {
  const before = probe.lines.length;
  probe.stdin.write(JSON.stringify(command) + '\n');
  let answer;
  await waitFor(() => (answer = probe.lines.slice(before).find((l) => JSON.parse(l)[key] !== undefined)), ms);
  assert.ok(answer, `no answer to ${JSON.stringify(command)}: ${probe.said}`);
  return JSON.parse(answer)[key];
}

// Each form in a file of the session's folder that the session's user can
// read: wl_window's arguments to copy them (type, file, type, file, …).
export function files(session, forms) {
  return Object.entries(forms).flatMap(([type, content], i) => {
    const file = join(session.out, `form-${Date.now()}-${i}`);
    writeFileSync(file, content);
    return [type, file];
  });
}

// What wl-paste reads of a type now, as bytes; null when nothing is offered.
export async function wlPaste(session, type) {
  const r = await session.run('wl-paste', ['--no-newline', '--type', type]);
  return r.code === 0 ? r.stdout : null;
}

// Another start of the program, as a desktop runs one for a hotkey: its
// status once it has ended ('running' when it had not after 20 s).
export async function runProgram(session, program, ...args) {
  const child = session.spawn(program, args);
  const code = await Promise.race([child.exited, new Promise((r) => setTimeout(r, 20000, 'running'))]);
  if (code === 'running') child.kill('SIGKILL');
  return code;
}

// The running program's cards, a wait for the card with this preview, the
// panel's state (0 hidden, 1 shown, 2 shown with the keyboard) and how many
// times its page has drawn its cards.
export const cards = async (app) => (await api(app, 'list', {})).items;
export const cardWith = (app, preview, ms = 10000) =>
  waitFor(async () => (await cards(app)).find((c) => c.preview === preview), ms);
export const panelOf = async (app) => (await api(app, 'do', { what: 'testPanel' })).panel;
export const drawnOf = async (app) =>
  Number(String((await api(app, 'do', { what: 'testDrawn' })).text || '0').split(' ')[0]);
