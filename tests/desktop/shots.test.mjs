// On the desktop the screenshot folders are watched rather than listed over
// and over: a screenshot saved into either folder, also long after the last
// change there, becomes a picture card.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { api, solidPNG, waitFor } from '../lib.mjs';
import { startSession, startApp } from './session.mjs';

let session, app, home;
before(async () => {
  home = mkdtempSync(join(tmpdir(), 'vantory-desktop-shots-'));
  mkdirSync(join(home, 'Desktop'));
  mkdirSync(join(home, 'Pictures', 'Screenshots'), { recursive: true });
  session = await startSession();
  app = await startApp(session, { home });
});
after(async () => {
  await app?.stop();
  await session?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

const shots = async () => (await api(app, 'list', {})).items.filter((c) => c.shot).map((c) => c.files[0]);

test('screenshots saved into the watched folders become cards', async () => {
  const saved = [];
  for (const [folder, name, colour] of [['Pictures/Screenshots', 'Screenshot from 2026-03-05 09-41-07.png', [200, 0, 0]],
    ['Desktop', 'Screenshot 2026-03-05 at 09.41.08.png', [0, 0, 200]]]) {
    // Written beside it and moved in, as screenshot tools do.
    const path = join(home, folder, name);
    writeFileSync(join(home, 'part'), solidPNG(16, 16, colour));
    renameSync(join(home, 'part'), path);
    saved.push(path);
    assert.ok(await waitFor(async () => (await shots()).includes(path), 20000),
      `${name}: ${JSON.stringify(await shots())}\n${app.stderr}`);
  }
  assert.deepEqual((await shots()).sort(), saved.sort());
});
