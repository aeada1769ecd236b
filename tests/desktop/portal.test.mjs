// The desktop portal conversations against a stand-in portal on a private
// session bus: pasting asks the user once and keeps the restore token so
// that a later start is not asked again; a refusal or a missing portal
// leaves the paste to the user; global shortcuts are bound and their
// presses come back with the activation token.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { root, waitFor } from '../lib.mjs';
import { openSession } from './wayland.mjs';

const ControlL = 0xffe3;
const v = 0x76;

// A session with the stand-in portal (answer: "grant" or "refuse"; without:
// interfaces it leaves out). The real portal is not started: the bus would
// start it when none answers.
async function withPortal(answer, without, body) {
  const session = await openSession('vantory-portal-');
  try {
    const portal = session.spawn('/usr/bin/python3',
      [session.install(join(root, 'tests', 'desktop', 'fake_portal.py')), answer, ...without]);
    assert.ok(await portal.waitLine((l) => l.includes('"ready"'), 30000), 'no portal: ' + portal.said);
    const token = join(session.out, 'portal-token');
    const probes = [];
    const start = async (...args) => {
      const probe = session.spawn(session.install(join(root, 'build', 'gnome_probe')), [token, ...args]);
      assert.ok(await probe.waitLine((l) => l.includes('"ready"'), 30000), 'the probe did not start: ' + probe.said);
      probe.ask = async (command, key) => {
        const before = probe.lines.length;
        probe.stdin.write(JSON.stringify(command) + '\n');
        let answer;
        await waitFor(() => (answer = probe.lines.slice(before).find((l) => JSON.parse(l)[key] !== undefined)), 30000);
        assert.ok(answer, `no answer to ${JSON.stringify(command)}: ${probe.said}`);
        return JSON.parse(answer);
      };
      probes.push(probe);
      return probe;
    };
    const calls = () => portal.lines.map((l) => JSON.parse(l)).filter((m) => m.call);
    await body({ session, portal, start, calls, token });
  } finally {
    await session.stop();
  }
}

test('the first paste asks once; the token kept spares a later start the question', async () => {
  await withPortal('grant', [], async ({ start, calls, token }) => {
    const first = await start();
    assert.deepEqual(await first.ask({ paste: true }, 'pasted'), { pasted: true, access: 'allowed' });
    assert.deepEqual(await first.ask({ paste: true }, 'pasted'), { pasted: true, access: 'allowed' });
    const keys = calls().filter((c) => c.call === 'Key').map((c) => [c.keysym, c.down, c.known]);
    const chord = [[ControlL, true, true], [v, true, true], [v, false, true], [ControlL, false, true]];
    assert.deepEqual(keys, [...chord, ...chord]);
    const asked = calls().filter((c) => c.call === 'SelectDevices' || c.call === 'Start');
    assert.deepEqual(asked, [
      { interface: 'RemoteDesktop', call: 'SelectDevices', types: 1, persist: 2, restore: null },
      { interface: 'RemoteDesktop', call: 'Start', asked: true, granted: true },
    ]);
    assert.equal(readFileSync(token, 'utf8'), 'token-1');
    assert.equal(statSync(token).mode & 0o777, 0o600);

    first.kill();
    const again = await start();
    assert.deepEqual(await again.ask({ paste: true }, 'pasted'), { pasted: true, access: 'allowed' });
    assert.deepEqual(calls().filter((c) => c.call === 'SelectDevices' || c.call === 'Start').slice(2), [
      { interface: 'RemoteDesktop', call: 'SelectDevices', types: 1, persist: 2, restore: 'token-1' },
      { interface: 'RemoteDesktop', call: 'Start', asked: false, granted: true },
    ]);
    assert.equal(readFileSync(token, 'utf8'), 'token-2');
  });
});

test('a refusal or a missing portal sends nothing and is not asked again', async () => {
  const cases = [
    { answer: 'refuse', without: [], access: 'refused', starts: 1 },
    { answer: 'grant', without: ['RemoteDesktop'], access: 'absent', starts: 0 },
    { answer: 'grant', without: ['RemoteDesktop', 'GlobalShortcuts'], access: 'absent', starts: 0 },
  ];
  for (const c of cases) {
    await withPortal(c.answer, c.without, async ({ start, calls, token }) => {
      const probe = await start();
      for (let i = 0; i < 2; i++)
        assert.deepEqual(await probe.ask({ paste: true }, 'pasted'), { pasted: false, access: c.access }, JSON.stringify(c));
      assert.equal(calls().filter((m) => m.call === 'Start').length, c.starts, JSON.stringify(c));
      assert.equal(calls().filter((m) => m.call === 'Key').length, 0);
      assert.equal(existsSync(token), false);
    });
  }
});

test('global shortcuts are bound through the portal, and a press comes with its token', async () => {
  await withPortal('grant', [], async ({ portal, start, calls }) => {
    const probe = await start();
    const bound = await probe.ask({ bind: [
      { id: 'history', description: 'Show the clipboard history', key: 'v', super: true, alt: true },
      { id: 'stack', description: 'Paste the next of the paste stack', key: 'v', control: true, super: true },
    ] }, 'bound');
    assert.deepEqual(bound, { bound: true, offered: true });
    assert.deepEqual(calls().find((c) => c.call === 'BindShortcuts').shortcuts, [
      ['history', { description: 'Show the clipboard history', preferred_trigger: 'ALT+LOGO+v' }],
      ['stack', { description: 'Paste the next of the paste stack', preferred_trigger: 'CTRL+LOGO+v' }],
    ]);
    portal.stdin.write('press history token-of-the-press\n');
    assert.ok(await probe.waitLine((l) => l === '{"pressed":"history","token":"token-of-the-press"}', 15000),
      probe.lines.join('\n'));
  });
  for (const [answer, without, offered] of [['refuse', [], true], ['grant', ['GlobalShortcuts'], false]]) {
    await withPortal(answer, without, async ({ start }) => {
      const probe = await start();
      assert.deepEqual(await probe.ask({ bind: [{ id: 'history', description: 'Show', key: 'v', super: true }] }, 'bound'),
        { bound: false, offered });
    });
  }
});

test('the hotkeys of the platform layer are bound together through the portal, and paste through it', async () => {
  await withPortal('grant', [], async ({ portal, start, calls }) => {
    const probe = await start('--keys');
    const bound = (ids) => waitFor(() => calls().some((c) => c.call === 'BindShortcuts' &&
      JSON.stringify(c.shortcuts.map(([id]) => id)) === JSON.stringify(ids)), 15000);
    assert.deepEqual(await probe.ask({ register: { id: 1, key: 'grave', super: true } }, 'registered'), { registered: true });
    assert.deepEqual(await probe.ask({ register: { id: 3, key: '1', control: true, alt: true } }, 'registered'), { registered: true });
    assert.ok(await bound(['1', '3']), JSON.stringify(calls()));
    const last = calls().filter((c) => c.call === 'BindShortcuts').at(-1);
    assert.deepEqual(last.shortcuts, [
      ['1', { description: 'Show the clipboard history', preferred_trigger: 'LOGO+grave' }],
      ['3', { description: 'Show board 1', preferred_trigger: 'CTRL+ALT+1' }],
    ]);
    portal.stdin.write('press 3 the-token\n');
    assert.ok(await probe.waitLine((l) => l === '{"hotkey":3,"token":"the-token"}', 15000), probe.lines.join('\n'));
    await probe.ask({ unregister: 3 }, 'unregistered');
    assert.ok(await bound(['1']), JSON.stringify(calls()));

    assert.deepEqual(await probe.ask({ sendPaste: true }, 'sent'), { sent: true });
    assert.deepEqual(calls().filter((c) => c.call === 'Key').map((c) => [c.keysym, c.down]),
      [[ControlL, true], [v, true], [v, false], [ControlL, false]]);
  });
});
