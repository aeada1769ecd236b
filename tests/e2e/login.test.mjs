// Start at login on Linux: an XDG autostart entry that appears and goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, api, binary } from '../lib.mjs';

test('switching start at login on and off writes and removes the entry', async () => {
  const app = await start();
  try {
    const file = join(app.home, '.config', 'autostart', 'vantory.desktop');
    assert.equal((await api(app, 'state')).state.login, false);
    const entry = '[Desktop Entry]\nType=Application\nName=Vantory\n' +
      `Exec="${realpathSync(binary)}" --background\n`;
    for (let i = 0; i < 2; i++) {
      const r = await api(app, 'set', { key: 'login', value: true });
      assert.equal(r.ok, true);
      assert.equal(r.state.login, true);
      assert.equal(readFileSync(file, 'utf8'), entry);
      assert.equal(statSync(file).mode & 0o777, 0o644);  // as desktop entries are
    }
    for (let i = 0; i < 2; i++) {
      const r = await api(app, 'set', { key: 'login', value: false });
      assert.equal(r.ok, true);
      assert.equal(r.state.login, false);
      assert.equal(existsSync(file), false);
    }
  } finally {
    await app.stop();
  }
});

test('a login entry that cannot be written is reported', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vantory-login-'));
  const notAFolder = join(dir, 'config');
  writeFileSync(notAFolder, 'x');
  const app = await start({ env: { XDG_CONFIG_HOME: notAFolder } });
  try {
    const r = await api(app, 'set', { key: 'login', value: true });
    assert.equal(r.ok, false);
    assert.match(r.msg, /vantory\.desktop/);
    assert.equal(r.state.login, false);
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
