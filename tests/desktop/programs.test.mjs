// Every program the tests start comes from a package the Makefile installs
// (or one every Debian system has), so that a fresh machine runs them all.
// Programs the tests build themselves are started by their path under
// build/ and are not looked at here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { root } from '../lib.mjs';

// The ways the tests name a program to start.
const STARTS = [
  /\b(?:run|spawnInSession|launch|spawn|spawnSync|execFile|execFileSync)\(\s*(?:session,\s*)?'([^'/$][^']*)'/g,
  /\bexecutablePath:\s*'([^']+)'/g,
  /\blauncher:\s*\[\s*'([^']+)'/g,
  /\binstall\(\s*'(\/usr\/bin\/[^']+)'/g,  // a copy run in a test session
];

function testFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? testFiles(join(dir, e.name))
      : e.name.endsWith('.mjs') ? [join(dir, e.name)] : []);
}

function programsStarted() {
  const found = new Map();  // program -> a file that starts it
  for (const file of testFiles(join(root, 'tests')))
    for (const pattern of STARTS)
      for (const m of readFileSync(file, 'utf8').matchAll(pattern))
        if (!found.has(m[1])) found.set(m[1], file.slice(root.length + 1));
  return found;
}

function makefilePackages() {
  const text = readFileSync(join(root, 'Makefile'), 'utf8').replace(/\\\n/g, ' ');
  const line = text.split('\n').find((l) => /^DEB_PACKAGES\s*=/.test(l));
  return new Set(line.replace(/^DEB_PACKAGES\s*=/, '').trim().split(/\s+/));
}

// A command's output, also when it fails for some of its arguments.
const sh = (cmd, args) => {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (e) {
    return e.stdout ?? '';
  }
};

// The packages that hold the programs on this machine, by program; a
// program no package holds is missing. dpkg knows a file by the path it
// installed, before links and the merging of /usr.
function packagesOf(programs) {
  const paths = new Map();
  for (const program of programs) {
    const path = program.startsWith('/') ? program
      : sh('sh', ['-c', 'command -v "$1"', 'sh', program]).trim();
    if (!path) continue;
    const real = realpathSync(path);
    paths.set(program, [path, real, real.replace(/^\/usr/, '')]);
  }
  const owners = new Map();
  const asked = [...new Set([...paths.values()].flat())];
  for (const line of sh('dpkg-query', ['-S', ...asked]).split('\n')) {
    const m = line.match(/^([^:,]+)(?::[^,:]+)?(?:, [^:]+)*: (.+)$/);
    if (m) owners.set(m[2], m[1]);
  }
  const found = new Map();
  for (const [program, candidates] of paths) {
    const pkg = candidates.map((p) => owners.get(p)).find(Boolean);
    if (pkg) found.set(program, pkg);
  }
  return found;
}

// Packages that every Debian system has.
function everywhere(packages) {
  const out = sh('dpkg-query', ['-W', '-f=${Package} ${Essential} ${Priority}\n', ...packages]);
  return new Set(out.split('\n').filter((l) => / (yes|required)\b/.test(l)).map((l) => l.split(' ')[0]));
}

test('every program the tests start comes from a package the Makefile installs', () => {
  const packages = makefilePackages();
  const started = programsStarted();
  assert.ok(started.has('xdotool') && started.has('Xvfb') && started.has('/usr/bin/kwin_wayland'),
    [...started.keys()].join(' '));
  const owners = packagesOf([...started.keys()]);
  const base = everywhere([...new Set(owners.values())]);
  const wrong = [];
  for (const [program, file] of started) {
    const pkg = owners.get(program);
    if (!pkg) wrong.push(`${program} (${file}) is not installed by any package`);
    else if (!packages.has(pkg) && !base.has(pkg))
      wrong.push(`${program} (${file}) comes from ${pkg}, which the Makefile does not install`);
  }
  assert.deepEqual(wrong, []);
});
