// The program on KDE Plasma under Wayland (headless KWin): copies from
// wl-copy and GTK become cards, a card put back is read by others, a copy
// outlives its owner. KWin binds no command for a program and gives it no
// virtual keyboard, so hotkeys and the paste chord go through the desktop
// portal, here the tests' stand-in on the session bus; the keys it is sent
// are typed into KWin through the tests' own keyboard, so the paste really
// arrives. Without the portal, the settings say what to bind by hand.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { api, root, waitFor } from '../lib.mjs';
import { startKDE } from './kde.mjs';
import { startProgram } from './wayland.mjs';
import { cards as cardsOf, cardWith, files, panelOf, runProgram as startAgain, wlPaste as pasted } from './wayland_tools.mjs';

// The evdev keys of the key symbols the program sends.
const EVDEV = { 0xffe3: 29, 0xffe1: 42, 0x76: 47 };

let session, portal, app, program, windowProgram;
const calls = () => portal.lines.map((l) => JSON.parse(l)).filter((m) => m.call);
const cards = () => cardsOf(app);
const card = (preview) => cardWith(app, preview);
const panel = () => panelOf(app);
const wlPaste = async (type) => {
  const bytes = await pasted(session, type);
  return bytes && String(bytes);
};
// A GTK window that copies these forms, each served from a file.
const copier = (appId, forms, ...flags) => session.spawn(windowProgram, [appId, 'copy', ...flags, ...files(session, forms)]);
const runProgram = (...args) => startAgain(session, program, ...args);

before(async () => {
  session = await startKDE();
  windowProgram = session.install(join(root, 'build', 'wl_window'));
  portal = session.spawn('/usr/bin/python3', [session.install(join(root, 'tests', 'desktop', 'fake_portal.py')), 'grant']);
  assert.ok(await portal.waitLine((l) => l.includes('"ready"'), 30000), 'no portal: ' + portal.said);
  // What the portal is asked to type, KWin types.
  let text = '';
  portal.stdout.on('data', (d) => {
    text += d;
    for (let end; (end = text.indexOf('\n')) >= 0; text = text.slice(end + 1)) {
      const said = JSON.parse(text.slice(0, end));
      if (said.call === 'Key' && EVDEV[said.keysym])
        session.keyboard.stdin.write(`${said.down ? 'd' : 'u'} ${EVDEV[said.keysym]}\n`);
    }
  });
  ({ app, program } = await startProgram(session));
});
after(async () => {
  await app?.stop();
  await session?.stop();
});

test('runs on the Wayland backend; copies become cards and outlive their owner', async () => {
  assert.equal((await api(app, 'state')).state.desktop, 'wayland');
  await session.run('wl-copy', ['a copy on KDE']);
  assert.ok(await card('a copy on KDE'), 'no card: ' + app.stderr);
  const gtk = copier('org.example.Keeper', { 'text/plain;charset=utf-8': 'copied by GTK on KDE', 'text/html': '<b>copied by GTK on KDE</b>' });
  assert.ok(await card('copied by GTK on KDE'), 'no card: ' + app.stderr);
  gtk.kill();
  await gtk.exited;
  // The owner went: the program offers the copy again, in its forms.
  assert.ok(await waitFor(async () => (await wlPaste('text/html')) === '<b>copied by GTK on KDE</b>', 10000),
    'the copy went with its owner');
  assert.equal(await wlPaste('text/plain'), 'copied by GTK on KDE');
});

test('a card put back is read by wl-paste and not kept twice', async () => {
  const first = await card('a copy on KDE');
  await session.run('wl-copy', ['something else on KDE']);
  assert.ok(await card('something else on KDE'));
  const before = (await cards()).length;
  await api(app, 'do', { what: 'copy', id: first.id });
  assert.ok(await waitFor(async () => (await wlPaste('text/plain')) === 'a copy on KDE', 10000));
  assert.equal((await cards()).length, before);
});

test('--toggle then Enter pastes into the window in front through the portal, asked once', async () => {
  const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
  assert.ok(await receiver.waitLine((l) => l === 'focus'), 'the window got no focus: ' + receiver.said);
  await session.run('wl-copy', ['pasted on KDE']);
  assert.ok(await card('pasted on KDE'), 'no card: ' + app.stderr);
  assert.equal(await runProgram('--toggle'), 0);
  assert.ok(await waitFor(async () => (await panel()) === 2, 15000), 'the panel did not open: ' + app.stderr);
  // The page answers keys once it has loaded: Enter picks the card.
  assert.ok(await waitFor(async () => {
    await session.keys('d 28', 'u 28');
    return waitFor(async () => (await panel()) === 0, 1500);
  }, 15000), 'Enter did not pick the card: ' + app.stderr);
  assert.ok(await receiver.waitLine((l) => l === 'got "pasted on KDE"'),
    'the text did not arrive: ' + receiver.lines.join('\n') + JSON.stringify(calls()));
  receiver.kill();
  await receiver.exited;
  // The portal heard our desktop entry's name before anything else, and
  // the user was asked once.
  assert.deepEqual(calls()[0], { interface: 'Registry', call: 'Register', app_id: 'vantory' });
  const asked = calls().filter((c) => c.call === 'Start');
  assert.deepEqual(asked, [{ interface: 'RemoteDesktop', call: 'Start', asked: true, granted: true }]);
  assert.equal((await api(app, 'state')).state.abilities.paste, 'portal');
});

test('the hotkey chosen in the settings is bound through the portal, and its press opens the panel', async () => {
  assert.equal((await api(app, 'set', { key: 'hotkey', value: 'shift_cmd_v' })).ok, true);
  let bound;
  assert.ok(await waitFor(() => (bound = calls().filter((c) => c.call === 'BindShortcuts').at(-1))
    ?.shortcuts.find(([id]) => id === '1')?.[1].preferred_trigger.match(/^SHIFT\+LOGO\+[vV]$/), 15000),
  'not bound: ' + JSON.stringify(bound));
  assert.equal(await panel(), 0);
  portal.stdin.write('press 1 token-of-the-press\n');
  assert.ok(await waitFor(async () => (await panel()) === 2, 15000),
    'the press did not open the panel: ' + app.stderr + portal.said);
  assert.deepEqual((await api(app, 'state')).state.abilities,
    { watching: 'dataControl', hotkey: 'portal', paste: 'portal' });
});

test('without the shortcuts portal, the settings say the command to bind in KDE\'s settings', async () => {
  portal.kill();
  await portal.exited;
  const older = session.spawn('/usr/bin/python3', [session.install(join(root, 'tests', 'desktop', 'fake_portal.py')),
    'grant', 'GlobalShortcuts']);
  assert.ok(await older.waitLine((l) => l.includes('"ready"'), 30000), 'no portal: ' + older.said);
  assert.equal((await api(app, 'set', { key: 'hotkey', value: 'opt_cmd_v' })).ok, true);
  let abilities;
  assert.ok(await waitFor(async () => (abilities = (await api(app, 'state')).state.abilities).hotkey === 'bindKDE', 15000),
    JSON.stringify(abilities));
  assert.equal(abilities.command, `${program} --toggle`);
});
