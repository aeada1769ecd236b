// The Debian package: built with CPack when missing or older than the
// program, unpacked into a scratch root, and run from there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, binary } from '../lib.mjs';

const build = join(root, 'build');
const packages = () => readdirSync(build).filter((f) => /^vantory_.*\.deb$/.test(f));

test('the package installs the program, its desktop entry and icons, and runs', () => {
  let deb = packages()[0];
  if (!deb || statSync(join(build, deb)).mtimeMs < statSync(binary).mtimeMs) {
    execFileSync('cpack', ['-G', 'DEB'], { cwd: build, stdio: 'ignore' });
    deb = packages()[0];
  }
  assert.ok(deb, 'no package was built');
  const info = execFileSync('dpkg-deb', ['-f', join(build, deb), 'Depends'], { encoding: 'utf8' });
  assert.match(info, /libgtk-3-0/);
  const scratch = mkdtempSync(join(tmpdir(), 'vantory-deb-'));
  try {
    execFileSync('dpkg', ['-x', join(build, deb), scratch]);
    const out = execFileSync(join(scratch, 'usr/bin/vantory'), ['--version'], { encoding: 'utf8' });
    assert.equal(out, 'Vantory 0.5.0\n');
    for (const file of ['usr/share/applications/vantory.desktop',
      'usr/share/icons/hicolor/scalable/apps/vantory.svg',
      'usr/share/icons/hicolor/scalable/apps/vantory-symbolic.svg',
      'usr/share/icons/hicolor/scalable/apps/vantory-paused-symbolic.svg'])
      assert.ok(existsSync(join(scratch, file)), file);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
