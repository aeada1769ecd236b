// The Debian package: built with CPack when missing or older than the
// program or its documents, unpacked into a scratch root, and run from there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { root, binary } from '../lib.mjs';

const build = join(root, 'build');
const named = (re) => readdirSync(build).find((f) => re.test(f));
const sources = [binary, ...['vantory.1', 'copyright.in', 'changelog.in'].map((f) => join(root, 'data', f)),
  join(root, 'CMakeLists.txt')];

function packages() {
  const deb = named(/^vantory_.*\.deb$/);
  const newest = Math.max(...sources.map((f) => statSync(f).mtimeMs));
  if (!deb || statSync(join(build, deb)).mtimeMs < newest) {
    execFileSync('cmake', ['--build', '.', '--target', 'vantory_docs'], { cwd: build, stdio: 'ignore' });
    execFileSync('cpack', ['-G', 'DEB'], { cwd: build, stdio: 'ignore' });
  }
  return named(/^vantory_.*\.deb$/);
}

const field = (deb, name) => execFileSync('dpkg-deb', ['-f', join(build, deb), name], { encoding: 'utf8' });
const sections = (file) => execFileSync('readelf', ['-S', '-W', file], { encoding: 'utf8' });

test('the package installs the program, its documents, desktop entry and icons, and runs', () => {
  const deb = packages();
  assert.ok(deb, 'no package was built');
  assert.match(field(deb, 'Depends'), /libgtk-3-0/);
  assert.match(field(deb, 'Recommends'), /tesseract-ocr-eng/);
  const scratch = mkdtempSync(join(tmpdir(), 'vantory-deb-'));
  try {
    execFileSync('dpkg', ['-x', join(build, deb), scratch]);
    const out = execFileSync(join(scratch, 'usr/bin/vantory'), ['--version'], { encoding: 'utf8' });
    assert.equal(out, 'Vantory 0.5.0\n');
    for (const file of ['usr/share/applications/vantory.desktop',
      'usr/share/icons/hicolor/scalable/apps/vantory.svg',
      'usr/share/icons/hicolor/scalable/apps/vantory-symbolic.svg',
      'usr/share/icons/hicolor/scalable/apps/vantory-paused-symbolic.svg',
      'usr/share/doc/vantory/copyright'])
      assert.ok(existsSync(join(scratch, file)), file);

    // The program and its modules carry no symbols.
    const elves = ['usr/bin/vantory', ...readdirSync(join(scratch, 'usr/lib/vantory')).map((f) => `usr/lib/vantory/${f}`)];
    assert.equal(elves.length, 3, elves.join(' '));
    for (const elf of elves) assert.doesNotMatch(sections(join(scratch, elf)), /\.debug_info|\.symtab/, elf);

    // The manual names every option, and the changelog is one Debian reads.
    const manual = gunzipSync(readFileSync(join(scratch, 'usr/share/man/man1/vantory.1.gz'))).toString();
    assert.match(manual, /^\.TH VANTORY 1 /m);
    for (const option of ['version', 'background', 'headless', 'toggle', 'stack', 'board', 'settings', 'help'])
      assert.match(manual, new RegExp(`^\\.B[I]? \\\\-\\\\-${option}\\b`, 'm'), option);
    // Code made from the Wayland protocol files is in the program: each file
    // is named with its holders, and each licence named has its text.
    const copyright = readFileSync(join(scratch, 'usr/share/doc/vantory/copyright'), 'utf8');
    for (const xml of readdirSync(join(root, 'src/shell/wayland/protocols')))
      assert.match(copyright, new RegExp(`^Files: src/shell/wayland/protocols/${xml}\nCopyright: `, 'm'), xml);
    for (const [, name] of copyright.matchAll(/^License: (\S+)\n(?! )/gm))
      assert.match(copyright, new RegExp(`^License: ${name}\n `, 'm'), name);
    const changelog = join(scratch, 'changelog');
    writeFileSync(changelog, gunzipSync(readFileSync(join(scratch, 'usr/share/doc/vantory/changelog.gz'))));
    const parsed = execFileSync('dpkg-parsechangelog', ['-l', changelog, '-S', 'Version'], { encoding: 'utf8' });
    assert.equal(parsed.trim(), field(deb, 'Version').trim());
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
