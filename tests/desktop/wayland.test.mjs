// The Wayland backend against a real compositor (headless sway), first its
// parts: the data-control clipboard reads every form of a copy and keeps
// secrets apart, serves what it writes and keeps a copy its owner left; the
// virtual keyboard pastes in the user's layout; sway runs our bindings.
// Then the program itself in the same session: copies become cards, the
// command line and the hotkey open the panel, Enter picks a card.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { api, root, waitFor } from '../lib.mjs';
import { startProgram, startWayland } from './wayland.mjs';
import { ask as askProbe, b64, cards as cardsOf, cardWith, drawnOf, files as formFiles, panelOf, png,
  runProgram as startAgain, text, wlPaste as pasted } from './wayland_tools.mjs';

let session, probe, windowProgram;
// The user's own sway configuration binds Ctrl+Alt+V, written as users do.
const userBinding = ['set $alt Mod1', 'bindsym --to-code Ctrl+$alt+V exec echo kept >> "$HOME/../out/kept"'];
// How many times the user's own binding ran.
const keptRuns = () => {
  try { return String(readFileSync(join(session.out, 'kept'))).trim().split('\n').length; } catch { return 0; }
};
const ctrlAltV = () => session.keys('d 29', 'd 56', 'd 47', 'u 47', 'u 56', 'u 29');
before(async () => {
  session = await startWayland({ config: userBinding });
  windowProgram = session.install(join(root, 'build', 'wl_window'));
  probe = session.spawn(session.install(join(root, 'build', 'wayland_probe')));
  const ready = await probe.waitLine((l) => l.includes('"ready"'));
  assert.ok(ready, 'the probe did not start: ' + probe.said);
  const state = JSON.parse(ready);
  assert.deepEqual([state.clipboard, state.keyboard, state.toplevels], [true, true, true], ready);
});
after(async () => {
  await session?.stop();
});

const ask = (command, key) => askProbe(probe, command, key);

// The next copy the probe hears of after `from` lines.
async function copyAfter(from) {
  let line;
  await waitFor(() => (line = probe.lines.slice(from).find((l) => l.startsWith('{"concealed"') || l.includes('"copy"'))), 10000);
  assert.ok(line, 'no copy was heard of: ' + probe.said);
  return JSON.parse(line);
}

const files = (forms) => formFiles(session, forms);
const wlPaste = (type) => pasted(session, type);

test('a copy by wl-copy is read in each of its forms, once', async () => {
  let from = probe.lines.length;
  await session.run('wl-copy', ['copied with wl-copy']);
  let copy = await copyAfter(from);
  assert.deepEqual(Object.keys(copy.copy), ['text/plain;charset=utf-8']);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'copied with wl-copy');
  assert.equal(copy.concealed, false);

  from = probe.lines.length;
  await session.run('wl-copy', ['--type', 'image/png'], png);
  copy = await copyAfter(from);
  assert.deepEqual(Object.keys(copy.copy), ['image/png']);
  assert.deepEqual(Buffer.from(copy.copy['image/png'], 'base64'), png);
});

test('a copy by a GTK program is read in each of its forms', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Copier', 'copy', ...files({
    'text/plain;charset=utf-8': 'from GTK',
    'UTF8_STRING': 'from GTK',
    'text/html': '<b>from GTK</b>',
    'text/rtf': '{\\rtf1 from GTK}',
    'image/png': png,
    'text/uri-list': 'file:///tmp/a.txt\r\n',
    'x-special/gnome-copied-files': 'copy\nfile:///tmp/a.txt',
  })]);
  const copy = await copyAfter(from);
  copier.kill();
  assert.deepEqual(Object.keys(copy.copy).sort(),
    ['image/png', 'text/html', 'text/plain;charset=utf-8', 'text/rtf', 'text/uri-list']);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'from GTK');
  assert.equal(text(copy.copy['text/html']), '<b>from GTK</b>');
  assert.equal(text(copy.copy['text/rtf']), '{\\rtf1 from GTK}');
  assert.deepEqual(Buffer.from(copy.copy['image/png'], 'base64'), png);
  assert.equal(text(copy.copy['text/uri-list']), 'file:///tmp/a.txt\r\n');
  assert.equal(copy.concealed, false);
});

test('a copy marked secret is concealed, and not kept once its owner has gone', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Vault', 'copy', '--quit', ...files({
    'text/plain;charset=utf-8': 'hunter2',
    'x-kde-passwordManagerHint': 'secret',
  })]);
  const copy = await copyAfter(from);
  assert.equal(copy.concealed, true);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'hunter2');
  await copier.exited;
  // The clipboard is left empty, and stays so after the probe has gone
  // round its loop twice (a copy kept alive comes back at once).
  assert.ok(await waitFor(async () => (await wlPaste('text/plain')) === null, 10000));
  for (let i = 0; i < 2; i++) await ask({ front: true }, 'front');
  const check = await session.run('wl-paste', ['--list-types']);
  assert.notEqual(check.code, 0, 'something took the clipboard: ' + check.stdout);
  assert.equal(probe.lines.slice(from).filter((l) => l.includes('"copy"')).length, 1);
});

test('a copy outlives its owner, and is not heard of again', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Leaver', 'copy', '--quit', ...files({
    'text/plain;charset=utf-8': 'left behind',
    'text/html': '<i>left behind</i>',
  })]);
  const copy = await copyAfter(from);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'left behind');
  await copier.exited;
  const kept = await waitFor(async () => String(await wlPaste('text/html')) === '<i>left behind</i>', 10000);
  assert.ok(kept, 'the copy went with its owner');
  assert.equal(String(await wlPaste('text/plain;charset=utf-8')), 'left behind');
  assert.equal(probe.lines.slice(from).filter((l) => l.includes('"copy"')).length, 1);
});

test('what we write is served in every form and is not heard of as a copy', async () => {
  const forms = {
    'text/plain;charset=utf-8': 'café written',
    'text/html': '<p>café written</p>',
    'text/rtf': '{\\rtf1 café}',
    'image/png': png,
    'text/uri-list': 'file:///tmp/one.txt\r\nfile:///tmp/two%20words.png\r\n',
  };
  const from = probe.lines.length;
  assert.equal(await ask({ write: Object.fromEntries(Object.entries(forms).map(([k, v]) => [k, Buffer.from(v).toString('base64')])) }, 'written'), true);
  const types = String((await session.run('wl-paste', ['--list-types'])).stdout).trim().split('\n');
  for (const type of [...Object.keys(forms), 'UTF8_STRING', 'text/plain', 'STRING', 'application/rtf', 'x-special/gnome-copied-files'])
    assert.ok(types.includes(type), `${type} is not offered: ${types}`);
  for (const [type, content] of Object.entries(forms))
    assert.deepEqual(await wlPaste(type), Buffer.from(content), type);
  assert.deepEqual(await wlPaste('STRING'), Buffer.from('caf\xe9 written', 'latin1'));
  assert.equal(String(await wlPaste('x-special/gnome-copied-files')),
    'copy\nfile:///tmp/one.txt\nfile:///tmp/two%20words.png');
  // The next copy heard of is the next one made elsewhere.
  await session.run('wl-copy', ['after our write']);
  const copy = await copyAfter(from);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'after our write');
});

test('the paste chord pastes into the window in front, in the user\'s layout', async () => {
  const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
  assert.ok(await receiver.waitLine((l) => l === 'focus'), 'the window got no focus: ' + receiver.said);
  assert.equal(await waitFor(async () => (await ask({ front: true }, 'front')) === 'org.example.Receiver', 10000), true);
  await ask({ write: { 'text/plain;charset=utf-8': b64('pasted by chord') } }, 'written');
  assert.equal(await ask({ type: { key: 'v', control: true } }, 'typed'), true);
  assert.ok(await receiver.waitLine((l) => l === 'got "pasted by chord"'), receiver.lines.join('\n'));

  // The user now types on a Dvorak keyboard, where V is the US keyboard's
  // full stop: the chord is found there.
  const dvorak = session.spawn(session.install(join(root, 'build', 'wl_keyboard')), ['us', 'dvorak']);
  assert.ok(await dvorak.waitLine((l) => l === 'ready'));
  dvorak.stdin.write('d 42\nu 42\n');
  assert.ok(await waitFor(async () => (await ask({ layout: true }, 'layout')).includes('Dvorak'), 10000));
  await ask({ write: { 'text/plain;charset=utf-8': b64(' and in Dvorak') } }, 'written');
  assert.equal(await ask({ type: { key: 'v', control: true } }, 'typed'), true);
  assert.ok(await receiver.waitLine((l) => l === 'got "pasted by chord and in Dvorak"'), receiver.lines.join('\n'));
  dvorak.kill();
  receiver.kill();
  await receiver.exited;
});

test('sway runs the bindings we add, replace and remove over its IPC', async () => {
  const log = join(session.out, 'hotkeys');
  writeFileSync(join(session.out, 'hotkey.sh'), `#!/bin/sh\necho "$1" >> ${log}\n`);
  // A path with a space and a semicolon comes through sway and the shell whole.
  const script = session.install(join(session.out, 'hotkey.sh'), 'a folder; with space/hotkey run');
  const fired = async (...words) => waitFor(() => {
    try { return String(readFileSync(log)).trim() === words.join('\n'); } catch { return false; }
  }, 10000);
  const chord = (code) => session.keys('d 125', 'd 42', `d ${code}`, `u ${code}`, 'u 42', 'u 125');
  const bind = async (id, key, word) => {
    const answer = await ask({ bind: { id, key, super: true, shift: true, command: [script, word] } }, 'bound');
    assert.equal(answer, true, probe.lines.at(-1));
  };
  await bind(1, 'v', 'one');
  await chord(47);  // Super+Shift+V
  assert.ok(await fired('one'));
  await bind(1, 'c', 'two');  // replaces Super+Shift+V
  await chord(47);
  await chord(46);  // Super+Shift+C
  assert.ok(await fired('one', 'two'));
  await ask({ unbindAll: true }, 'unbound');
  await bind(2, 'x', 'three');
  await chord(46);  // removed
  await chord(45);  // Super+Shift+X
  assert.ok(await fired('one', 'two', 'three'));
});

test('a chord the user\'s sway configuration binds is left to it', async () => {
  const answer = await ask({ bind: { id: 1, key: 'v', control: true, alt: true, command: ['/bin/true'] } }, 'taken');
  assert.equal(answer, true, probe.lines.at(-1));
  await ctrlAltV();
  assert.ok(await waitFor(() => keptRuns() === 1, 10000), 'the user\'s binding did not run');
});

test('an owner that does not answer loses its copy within the time limit, and nothing stops', async () => {
  const from = probe.lines.length;
  const said = probe.said.length;
  const mute = session.spawn(session.install(join(root, 'build', 'wl_mute_owner')), ['text/plain;charset=utf-8']);
  assert.ok(await mute.waitLine((l) => l === 'owned'), mute.said);
  assert.ok(await mute.waitLine((l) => l.startsWith('asked')), 'the probe never asked');
  assert.ok(await waitFor(() => probe.said.slice(said).includes('did not answer in time'), 10000),
    'no word of the skipped copy: ' + probe.said);
  await session.run('wl-copy', ['after the mute owner']);
  const copy = await copyAfter(from);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'after the mute owner');
  mute.kill();
});

describe('the program on sway', () => {
  let app, program;
  const runProgram = (...args) => startAgain(session, program, ...args);
  const cards = () => cardsOf(app);
  const card = (preview) => cardWith(app, preview);
  const panel = () => panelOf(app);
  const drawn = () => drawnOf(app);

  before(async () => {
    // The probe keeps copies alive as the program does: it goes first.
    await ask({ unbindAll: true }, 'unbound');
    probe.kill();
    await probe.exited;
    ({ app, program } = await startProgram(session));
  });
  after(async () => {
    await app?.stop();
  });

  test('runs on the Wayland backend and keeps copies, but no secret', async () => {
    const { state } = await api(app, 'state');
    assert.equal(state.desktop, 'wayland');
    // The settings window says what works here; no double tap is offered.
    assert.deepEqual(state.abilities, { hotkey: 'bindSway', paste: 'virtualKeyboard', watching: 'dataControl' });
    assert.ok(!state.shortcuts.some((s) => s.code.startsWith('dbl_')));
    await session.run('wl-copy', ['a copy on sway']);
    assert.ok(await card('a copy on sway'), 'no card: ' + app.stderr);
    const copier = session.spawn(windowProgram, ['org.example.Keeper', 'copy', ...files({
      'text/plain;charset=utf-8': 'copied by GTK',
    })]);
    assert.ok(await card('copied by GTK'), 'no card: ' + app.stderr);
    copier.kill();
    await copier.exited;
    // The owner went: the program offers the copy again.
    assert.ok(await waitFor(async () => String(await wlPaste('text/plain')) === 'copied by GTK', 10000));
    const vault = session.spawn(windowProgram, ['org.example.Vault', 'copy', '--quit', ...files({
      'text/plain;charset=utf-8': 'hunter3',
      'x-kde-passwordManagerHint': 'secret',
    })]);
    await vault.exited;
    // The secret's owner has left: nothing earlier comes back in its place
    // over a copy made in that moment.
    await session.run('wl-copy', ['after the secret']);
    assert.ok(await card('after the secret'), 'no card: ' + app.stderr);
    assert.equal(String(await wlPaste('text/plain')), 'after the secret');
    assert.ok(!(await cards()).some((c) => c.preview === 'hunter3'));
  });

  test('a card put back is offered in its forms and not kept twice', async () => {
    const html = '<b>bold</b>';
    await session.run('wl-copy', ['--type', 'text/html'], html);
    const rich = await card(html) ?? (await cards())[0];
    await session.run('wl-copy', ['something else']);
    await card('something else');
    const before = (await cards()).length;
    await api(app, 'do', { what: 'copy', id: rich.id });
    assert.ok(await waitFor(async () => String(await wlPaste('text/html')) === html, 10000));
    assert.equal((await cards()).length, before);
  });

  test('the command line toggles the panel of the running program, and Enter picks a card', async () => {
    const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
    assert.ok(await receiver.waitLine((l) => l === 'focus'), 'the window got no focus: ' + receiver.said);
    await session.run('wl-copy', ['pasted from the panel']);
    assert.ok(await card('pasted from the panel'), 'no card: ' + app.stderr);
    assert.equal(await runProgram('--toggle'), 0);
    assert.ok(await waitFor(async () => (await panel()) === 2, 15000), 'the panel did not open: ' + app.stderr);
    // The page answers keys once it has loaded.
    // The page answers keys once it has loaded: Enter picks the card.
    assert.ok(await waitFor(async () => {
      await session.keys('d 28', 'u 28');  // Enter
      return waitFor(async () => (await panel()) === 0, 1500);
    }, 15000), 'Enter did not pick the card: ' + app.stderr);
    assert.equal(String(await wlPaste('text/plain')), 'pasted from the panel');
    receiver.kill();
    await receiver.exited;
  });

  test('--toggle, a word and Enter paste the card found into the window in front', async () => {
    const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
    assert.ok(await receiver.waitLine((l) => l === 'focus'), 'the window got no focus: ' + receiver.said);
    await session.run('wl-copy', ['an older card: kiwi']);
    assert.ok(await card('an older card: kiwi'), 'no card: ' + app.stderr);
    await session.run('wl-copy', ['the newest card']);
    assert.ok(await card('the newest card'), 'no card: ' + app.stderr);
    const before = await drawn();
    assert.equal(await runProgram('--toggle'), 0);
    // Keys go to the panel once its cards are drawn and it has the keyboard.
    // The page's first load, painted in software, takes long on a busy machine.
    assert.ok(await waitFor(async () => (await drawn()) > before && (await panel()) === 2, 40000),
      'no cards drawn: ' + app.stderr);
    // Enter waits for the cards the word finds.
    await session.keys(...[37, 23, 17, 23, 28].flatMap((k) => [`d ${k}`, `u ${k}`]));  // kiwi, Enter
    assert.ok(await receiver.waitLine((l) => l === 'got "an older card: kiwi"'),
      'the text did not arrive: ' + receiver.lines.join('\n') + '\n' + app.stderr);
    assert.equal(await panel(), 0);
    receiver.kill();
    await receiver.exited;
  });

  test('the history hotkey chosen in the settings opens the panel; Enter picks a card', async () => {
    assert.equal((await api(app, 'set', { key: 'hotkey', value: 'shift_cmd_v' })).ok, true);
    const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
    assert.ok(await receiver.waitLine((l) => l === 'focus'));
    await session.run('wl-copy', ['pasted by hotkey']);
    assert.ok(await card('pasted by hotkey'), 'no card: ' + app.stderr);
    await session.keys('d 125', 'd 42', 'd 47', 'u 47', 'u 42', 'u 125');  // Shift+Super+V
    assert.ok(await waitFor(async () => (await panel()) === 2, 15000), 'the hotkey did not open the panel: ' + app.stderr);
    assert.ok(await waitFor(async () => {
      await session.keys('d 28', 'u 28');
      return waitFor(async () => (await panel()) === 0, 1500);
    }, 15000), 'Enter did not pick the card: ' + app.stderr);
    receiver.kill();
    await receiver.exited;
  });

  test('a shortcut the user\'s sway configuration binds is refused with a word, and theirs kept', async () => {
    const set = (value) => api(app, 'set', { key: 'hotkey', value });
    assert.equal((await set('shift_cmd_v')).ok, true);
    assert.equal((await set('ctrl_opt_v')).ok, false);
    let state = (await api(app, 'state')).state;
    assert.equal(state.settings.hotkey, 'shift_cmd_v');
    assert.equal(state.abilities.hotkey, 'swayConfig');
    const runs = keptRuns();
    await ctrlAltV();
    assert.ok(await waitFor(() => keptRuns() === runs + 1, 10000), 'the user\'s binding did not run');
    assert.equal(await panel(), 0);
    assert.equal((await set('opt_space')).ok, true);
    state = (await api(app, 'state')).state;
    assert.equal(state.abilities.hotkey, 'bindSway');
    assert.equal((await set('shift_cmd_v')).ok, true);
  });

  test('a second start hands its request over and ends', async () => {
    assert.equal(await runProgram('--toggle'), 0);
    assert.ok(await waitFor(async () => (await panel()) === 2, 15000));
    assert.equal(await runProgram('--toggle'), 0);
    assert.ok(await waitFor(async () => (await panel()) === 0, 15000));
    for (const args of [[], ['--settings'], ['--board', '1']]) assert.equal(await runProgram(...args), 0, args.join(' '));
    assert.equal(await runProgram('--nonsense'), 2);
  });

  test('the panel opens on the output that has the focus', async () => {
    const sway = async (...args) => JSON.parse(String((await session.run('swaymsg', ['-r', ...args])).stdout));
    await sway('create_output');
    const outputs = await sway('-t', 'get_outputs');
    assert.equal(outputs.length, 2, JSON.stringify(outputs));
    const [first, second] = outputs.map((o) => o.name);
    const focus = async (name) => {
      await sway('focus', 'output', name);
      assert.ok(await waitFor(async () => (await sway('-t', 'get_outputs')).find((o) => o.name === name).focused, 10000));
    };
    await focus(second);
    // No window of earlier tests (the settings window) draws meanwhile.
    const views = (node) => (node.pid ? 1 : 0) + [...node.nodes, ...node.floating_nodes].reduce((n, c) => n + views(c), 0);
    await sway('[title=".*"] kill');
    assert.ok(await waitFor(async () => views(await sway('-t', 'get_tree')) === 0, 10000), 'windows are left');
    // An output where nothing is drawn shows one colour from edge to edge
    // (grim's PPM: a header of three lines, then the pixels).
    const plain = async (name) => {
      const ppm = (await session.run('grim', ['-t', 'ppm', '-o', name, '-'])).stdout;
      let start = 0;
      for (let line = 0; line < 3; line++) start = ppm.indexOf(10, start) + 1;
      for (let i = start + 3; i < ppm.length; i++) if (ppm[i] !== ppm[start + ((i - start) % 3)]) return false;
      return true;
    };
    assert.ok(await waitFor(async () => (await plain(first)) && (await plain(second)), 10000), 'the outputs are not empty');
    const drawnBefore = await drawn();
    assert.equal(await runProgram('--toggle'), 0);
    assert.ok(await waitFor(async () => (await drawn()) > drawnBefore && (await panel()) === 2, 15000),
      'no cards drawn: ' + app.stderr);
    assert.ok(await waitFor(async () => !(await plain(second)), 10000), 'the panel does not show on the focused output');
    assert.ok(await plain(first), 'the panel shows on the other output');
    assert.equal(await runProgram('--toggle'), 0);
    assert.ok(await waitFor(async () => (await panel()) === 0, 15000));
    await focus(first);
  });

  test('no library the program uses says it was misused', () => {
    assert.doesNotMatch(app.stderr, /-CRITICAL/);
  });
});
