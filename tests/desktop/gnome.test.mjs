// The GNOME parts against a real GNOME compositor (headless mutter with
// Xwayland): the clipboard, watched and written through Xwayland while
// the programs that copy and paste are native Wayland ones.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { KEY, api, root, start, waitFor } from '../lib.mjs';
import { startGnome } from './gnome.mjs';
import { ask as askProbe, b64, files as formFiles, panelOf, png, text, wlPaste as pasted } from './wayland_tools.mjs';

let session, probe, windowProgram;
before(async () => {
  session = await startGnome();
  windowProgram = session.install(join(root, 'build', 'wl_window'));
  probe = session.spawn(session.install(join(root, 'build', 'gnome_probe')));
  const ready = await probe.waitLine((l) => l.includes('"ready"'), 30000);
  assert.ok(ready && JSON.parse(ready).clipboard, 'the probe did not start: ' + probe.said);
});
after(async () => {
  await session?.stop();
});

const ask = (command, key) => askProbe(probe, command, key, 15000);

// The next copy of another program the probe hears of after `from` lines.
async function copyAfter(from, test = () => true) {
  let line;
  await waitFor(() => (line = probe.lines.slice(from).find((l) => {
    const m = JSON.parse(l);
    return m.copy && !m.ours && test(m);
  })), 15000);
  assert.ok(line, 'no copy was heard of: ' + probe.lines.slice(from).join('\n') + probe.said);
  return JSON.parse(line);
}

const files = (forms) => formFiles(session, forms);
const wlPaste = (type) => pasted(session, type);

test('a copy by wl-copy becomes a copy through Xwayland, large ones whole', async () => {
  let from = probe.lines.length;
  await session.run('wl-copy', ['copied with wl-copy']);
  let copy = await copyAfter(from);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'copied with wl-copy');
  assert.equal(copy.concealed, false);

  // Larger than one X request: it comes in pieces.
  const picture = Buffer.concat([png, Buffer.alloc(600 * 1024 + 17, 7)]);
  from = probe.lines.length;
  await session.run('wl-copy', ['--type', 'image/png'], picture);
  copy = await copyAfter(from);
  assert.deepEqual(Object.keys(copy.copy), ['image/png']);
  assert.ok(Buffer.from(copy.copy['image/png'], 'base64').equals(picture), 'the picture came changed');
});

test('a copy by a native Wayland GTK program is read in each of its forms', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Copier', 'copy', ...files({
    'text/plain;charset=utf-8': 'from GTK',
    'UTF8_STRING': 'from GTK',
    'text/html': '<b>from GTK</b>',
    'text/rtf': '{\\rtf1 from GTK}',
    'image/png': png,
    'text/uri-list': 'file:///tmp/a.txt\r\n',
  })]);
  const copy = await copyAfter(from);
  copier.kill();
  await copier.exited;
  assert.deepEqual(Object.keys(copy.copy).sort(),
    ['image/png', 'text/html', 'text/plain;charset=utf-8', 'text/rtf', 'text/uri-list']);
  assert.equal(text(copy.copy['text/plain;charset=utf-8']), 'from GTK');
  assert.equal(text(copy.copy['text/html']), '<b>from GTK</b>');
  assert.equal(text(copy.copy['text/rtf']), '{\\rtf1 from GTK}');
  assert.deepEqual(Buffer.from(copy.copy['image/png'], 'base64'), png);
  assert.equal(text(copy.copy['text/uri-list']), 'file:///tmp/a.txt\r\n');
  assert.equal(copy.concealed, false);
});

test('a secret stays a secret when GNOME offers its text again after its owner quit', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Vault', 'copy', ...files({
    'text/plain;charset=utf-8': 'hunter2',
    'x-kde-passwordManagerHint': 'secret',
  })]);
  const copy = await copyAfter(from);
  assert.equal(copy.concealed, true);
  copier.kill();
  await copier.exited;
  // GNOME's own offer of the text has come once the mark is gone; a copy
  // after it is heard of after everything before.
  assert.ok(await waitFor(async () => {
    const types = String((await session.run('wl-paste', ['--list-types'])).stdout);
    return types.includes('text/plain') && !types.includes('x-kde-passwordManagerHint');
  }, 15000), 'GNOME did not keep the text');
  await session.run('wl-copy', ['after the secret']);
  await copyAfter(from, (m) => text(m.copy['text/plain;charset=utf-8']) === 'after the secret');
  const secrets = probe.lines.slice(from).map((l) => JSON.parse(l))
    .filter((m) => m.copy && text(m.copy['text/plain;charset=utf-8']) === 'hunter2');
  assert.ok(secrets.length >= 2, 'GNOME\'s offer of the text was not heard of');
  assert.ok(secrets.every((m) => m.concealed), JSON.stringify(secrets));
});

test('what we write is served to Wayland programs in every form, large ones whole', async () => {
  const forms = {
    'text/plain;charset=utf-8': 'café written',
    'text/html': '<p>café written</p>',
    'text/rtf': '{\\rtf1 café}',
    'image/png': Buffer.concat([png, Buffer.alloc(2 * 1024 * 1024, 9)]),
    'text/uri-list': 'file:///tmp/one.txt\r\nfile:///tmp/two%20words.png\r\n',
  };
  const from = probe.lines.length;
  assert.equal(await ask({ write: Object.fromEntries(Object.entries(forms).map(([k, v]) => [k, Buffer.from(v).toString('base64')])) }, 'written'), true);
  assert.ok(await waitFor(() => probe.lines.slice(from).some((l) => JSON.parse(l).ours), 15000), 'our write was not heard of as ours');
  assert.ok(await waitFor(async () => String(await wlPaste('text/html')) === '<p>café written</p>', 15000));
  for (const [type, content] of Object.entries(forms))
    assert.ok((await wlPaste(type))?.equals(Buffer.from(content)), type);
  assert.equal(String(await wlPaste('x-special/gnome-copied-files')),
    'copy\nfile:///tmp/one.txt\nfile:///tmp/two%20words.png');
  assert.equal(probe.lines.slice(from).filter((l) => { const m = JSON.parse(l); return m.copy && !m.ours; }).length, 0, probe.lines.slice(from).map((l) => { const m = JSON.parse(l); return JSON.stringify([m.ours, m.concealed, Object.entries(m.copy ?? {}).map(([k, v]) => k + ':' + v.slice(0, 40))]); }).join('\n'));
});

test('a card put back is pasted by a Wayland program with Ctrl+V', async () => {
  const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
  assert.ok(await receiver.waitLine((l) => l === 'focus', 30000), 'the window got no focus: ' + receiver.said);
  await ask({ write: { 'text/plain;charset=utf-8': b64('pasted from a card') } }, 'written');
  // Mirrored to Wayland a moment later.
  assert.ok(await waitFor(async () => String(await wlPaste('text/plain;charset=utf-8')) === 'pasted from a card', 15000));
  await session.keys('d 29', 'd 47', 'u 47', 'u 29');
  assert.ok(await receiver.waitLine((l) => l === 'got "pasted from a card"'), receiver.lines.join('\n'));
  receiver.kill();
  await receiver.exited;
});

test('a copy outlives its owner whole, and is not heard of again', async () => {
  const from = probe.lines.length;
  const copier = session.spawn(windowProgram, ['org.example.Leaver', 'copy', ...files({
    'text/html': '<i>left behind</i>',
    'image/png': png,
  })]);
  const copy = await copyAfter(from);
  assert.deepEqual(Object.keys(copy.copy).sort(), ['image/png', 'text/html']);
  copier.kill();
  await copier.exited;
  const kept = await waitFor(async () => (await wlPaste('image/png'))?.equals(png), 15000);
  assert.ok(kept, 'the copy went with its owner');
  const types = String((await session.run('wl-paste', ['--list-types'])).stdout);
  assert.equal(String(await wlPaste('text/html')), '<i>left behind</i>', types + probe.lines.slice(from).join('\n'));
  assert.ok(probe.lines.slice(from).some((l) => JSON.parse(l).ours), 'the copy was not ours to keep');
  assert.equal(probe.lines.slice(from).filter((l) => { const m = JSON.parse(l); return m.copy && !m.ours; }).length, 1);
});

// The program itself on GNOME, with the stand-in portal, which types what
// it is sent into mutter as GNOME's own does, or is refused by the user.
// `without`: the portal interfaces left out, as an older GNOME would. GNOME's
// own settings are kept in memory.
async function startProgram(answer, ...without) {
  const portal = session.spawn('/usr/bin/python3',
    [session.install(join(root, 'tests', 'desktop', 'fake_portal.py')), answer, '--mutter', ...without]);
  assert.ok(await portal.waitLine((l) => l.includes('"ready"'), 30000), 'no portal: ' + portal.said);
  const program = session.install(join(root, 'build', 'vantory'));
  for (const module of ['vantory-desktop.so', 'vantory-pictures.so']) session.install(join(root, 'build', module));
  session.install(join(root, 'build', 'share', 'icons', 'hicolor', 'scalable', 'apps', 'vantory-symbolic.svg'),
    'share/icons/hicolor/scalable/apps/vantory-symbolic.svg');
  // As a GNOME session starts it: GDK_BACKEND is the tests' own.
  const { HOME, GDK_BACKEND, ...env } = session.env;
  env.GSETTINGS_BACKEND = 'memory';
  const app = await start({ binary: program, user: session.user?.uid, env });
  app.portal = portal;
  app.program = program;
  // Copies are watched once the program is ready: copy until one is seen.
  for (let i = 0; i < 30 && !app.first; i++) {
    await session.run('wl-copy', [`copied on GNOME ${i}`]);
    await waitFor(async () => (app.first = (await api(app, 'list', {})).items.find((c) => c.preview.startsWith('copied on GNOME '))), 1000);
  }
  assert.ok(app.first, 'the program does not capture copies: ' + app.stderr);
  return app;
}

// Copies with wl-copy until the text is the newest card: a copy whose
// owner answers too late (a loaded machine) is skipped.
async function copyUntilFirst(app, text) {
  assert.ok(await waitFor(async () => {
    await session.run('wl-copy', [text]);
    return waitFor(async () => (await api(app, 'list', {})).items[0]?.preview === text, 5000);
  }, 40000), `"${text}" did not become the newest card: ${app.stderr}`);
}

// What the settings window says works here, once `test` passes.
async function abilitiesWhen(app, test) {
  let abilities;
  await waitFor(async () => test(abilities = (await api(app, 'state', {})).state.abilities ?? {}), 15000);
  return abilities;
}

// `vantory --toggle` as GNOME's keybinding runs it: it asks the running
// program to open or close the panel, and ends.
async function toggle(app) {
  const child = session.spawn(app.program, ['--toggle'], { env: { HOME: app.home, VYR_DATA_DIR: app.data, VYR_TEST_KEY: KEY } });
  const code = await Promise.race([child.exited, new Promise((r) => setTimeout(r, 20000, 'running'))]);
  if (code === 'running') child.kill('SIGKILL');
  assert.equal(code, 0, 'the second start did not hand over: ' + child.said + '\nthe first: ' + app.stderr);
}

// Opens the panel with --toggle and presses Enter once it has the
// keyboard: the page, once ready, picks the first card and the panel goes.
async function toggleAndEnter(app) {
  const panel = () => panelOf(app);
  await toggle(app);
  assert.ok(await waitFor(async () => (await panel()) === 2, 15000), 'the panel did not open with the keyboard: ' + app.stderr);
  await session.keys('d 28', 'u 28');  // Enter
  assert.ok(await waitFor(async () => (await panel()) === 0, 15000), 'Enter did not pick the card: ' + app.stderr);
}

async function stopProgram(app) {
  await app.stop();
  app.portal.kill();
  await app.portal.exited;
}

test('on GNOME a copy becomes a card, and a card picked is pasted through the portal', async () => {
  probe.kill();
  await probe.exited;
  const app = await startProgram('grant');
  try {
    assert.equal((await api(app, 'state', {})).state.desktop, 'wayland');
    const said = await abilitiesWhen(app, (a) => a.hotkey === 'portal');
    assert.deepEqual(said, { watching: 'xwaylandMirror', hotkey: 'portal', paste: 'askedOnce' });
    // A copy whose owner answers too late (a loaded machine) is skipped:
    // the window copies again until a card comes.
    const copied = async () => (await api(app, 'list', {})).items.some((c) => c.preview === 'from a GTK window');
    assert.ok(await waitFor(async () => {
      const copier = session.spawn(windowProgram, ['org.example.Copier', 'copy', ...files({ 'text/plain;charset=utf-8': 'from a GTK window' })]);
      const seen = await waitFor(copied, 10000);
      copier.kill();
      await copier.exited;
      return seen;
    }, 40000), 'the GTK copy did not become a card: ' + app.stderr);

    const receiver = session.spawn(windowProgram, ['org.example.Receiver', 'paste']);
    assert.ok(await receiver.waitLine((l) => l === 'focus', 30000), 'the window got no focus: ' + receiver.said);
    const reply = await api(app, 'do', { what: 'paste', id: app.first.id });
    assert.ok(await receiver.waitLine((l) => l === `got "${app.first.preview}"`, 30000),
      `not pasted: ${JSON.stringify(reply)} ${app.stderr} ${receiver.lines.join('\n')} ${app.portal.lines.join('\n')}`);

    // The panel opened from the command line takes the keyboard from the
    // window, Enter pastes the newest card into it, and the keyboard goes back.
    await toggleAndEnter(app);
    // The window's field keeps what was pasted before.
    assert.ok(await receiver.waitLine((l) => l === `got "${app.first.preview}from a GTK window"`, 30000),
      `not pasted from the panel: ${app.stderr} ${receiver.lines.join('\n')}`);
    receiver.kill();
  } finally {
    await stopProgram(app);
  }
});

test('on GNOME a refused portal leaves the card on the clipboard with word to press Ctrl+V, asked once', async () => {
  const app = await startProgram('refuse', 'GlobalShortcuts');
  try {
    for (let i = 0; i < 2; i++) {
      const reply = await api(app, 'do', { what: 'paste', id: app.first.id });
      assert.match(JSON.stringify(reply), /press Ctrl\+V to paste/);
      assert.equal(String(await wlPaste('text/plain;charset=utf-8')), app.first.preview);
    }
    const asked = app.portal.lines.map((l) => JSON.parse(l)).filter((m) => m.call === 'Start');
    assert.deepEqual(asked, [{ interface: 'RemoteDesktop', call: 'Start', asked: true, granted: false }]);
    assert.equal((await abilitiesWhen(app, () => true)).paste, 'pressCtrlV');

    // From the panel too: Enter leaves the newest card on the clipboard.
    await copyUntilFirst(app, 'picked from the panel');
    await copyUntilFirst(app, 'something else');
    await toggleAndEnter(app);
    assert.ok(await waitFor(async () => String(await wlPaste('text/plain;charset=utf-8')) === 'something else', 15000));
    assert.equal(app.portal.lines.map((l) => JSON.parse(l)).filter((m) => m.call === 'Start').length, 1);
  } finally {
    await stopProgram(app);
  }
});

test('on a GNOME without the shortcuts portal the settings window\'s button adds the shortcut to GNOME and removes it', async () => {
  const app = await startProgram('grant', 'GlobalShortcuts');
  try {
    // Never written unasked.
    assert.equal((await abilitiesWhen(app, (a) => a.hotkey)).hotkey, 'addToGnome');
    const cases = [[true, 'addedToGnome'], [false, 'addToGnome'], [true, 'addedToGnome']];
    for (const [add, after] of cases) {
      const reply = await api(app, 'do', { what: 'gnomeShortcut', value: add });
      assert.equal(reply.ok, true, JSON.stringify(reply));
      assert.equal((await abilitiesWhen(app, (a) => a.hotkey === after)).hotkey, after, `after ${add}: ${app.stderr}`);
    }
  } finally {
    await stopProgram(app);
  }
});
