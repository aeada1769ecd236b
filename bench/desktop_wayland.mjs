// Measures the program on headless sway (the Wayland backend), medians of
// RUNS each: copy → card (from starting wl-copy until the copy counts in
// the history: wl-copy's own start-up is in the figure); selection set →
// card (from the moment a running copier set the selection, on the
// monotonic clock, until the copy counts: the program's part alone); hotkey → cards
// drawn (from the first key of the sway-bound hotkey, which starts a second
// program that hands the request over, until the page reports its cards
// painted, both on the monotonic clock; and until the panel shows, as the
// bench sees it by asking the program; and the start sway runs for the
// hotkey alone, `vantory --toggle` to its end); Enter → text arrived (from Enter
// on the open panel until a focused GTK window shows the card's text, the
// panel's hiding and the paste chord in between).
//
// usage: node bench/desktop_wayland.mjs BUILD
import { join, resolve } from 'node:path';
import { loadavg } from 'node:os';

const build = resolve(process.argv[2] || 'build');
const { api } = await import('../tests/lib.mjs');
const { startWayland, startProgram } = await import('../tests/desktop/wayland.mjs');
const { median, until, drawn, nextOpen } = await import('./processes.mjs');

const RUNS = 15;
const now = () => process.hrtime.bigint();
const ms = (from, to) => Number(to - from) / 1e6;

const session = await startWayland({ build });
let app, program;
try {
  ({ app, program } = await startProgram(session));
  const copied = async () => (await api(app, 'state')).state.stats.CopiedAll;
  const panel = async () => (await api(app, 'do', { what: 'testPanel' })).panel;

  const copies = [];
  for (let i = 0; i < RUNS; i++) {
    const before = await copied();
    const t0 = now();
    const copier = session.spawn('wl-copy', [`bench copy ${i}`]);
    await until('the card', async () => (await copied()) > before, 10000);
    copies.push(ms(t0, now()));
    await copier.exited;
  }

  // The same with a copier that is already running: from the moment it
  // set the selection, so the figure is the program's alone.
  const copier = session.spawn(session.install(join(build, 'wl_copier')));
  if (!(await copier.waitLine((l) => l === 'ready'))) throw new Error('no copier: ' + copier.said);
  const settled = [];
  for (let i = 0; i < RUNS; i++) {
    const before = await copied();
    const answers = copier.lines.length;
    copier.stdin.write(`bench selection ${i}\n`);
    await until('the card', async () => (await copied()) > before, 10000);
    const seen = now();
    await until('the copier answers', () => copier.lines.length > answers, 10000);
    settled.push(ms(BigInt(copier.lines[answers].split(' ')[1]), seen));
  }
  copier.kill();

  // The start that sway runs for the hotkey, alone: from its start until it
  // has handed the request over and ended.
  const starts = [];
  for (let i = 0; i < 20; i++) {
    const t0 = now();
    const code = await session.spawn(program, ['--toggle']).exited;
    if (code !== 0) throw new Error('--toggle ended with ' + code);
    starts.push(ms(t0, now()));
    await until('the panel shows', async () => (await panel()) !== 0, 15000);
    await api(app, 'do', { what: 'hide' });
    await until('the panel hides', async () => (await panel()) === 0, 15000);
  }

  // Shift+Super+V, bound in sway.
  if (!(await api(app, 'set', { key: 'hotkey', value: 'shift_cmd_v' })).ok) throw new Error('no hotkey');
  const receiver = session.spawn(session.install(join(build, 'wl_window')), ['org.example.Receiver', 'paste']);
  await until('the window has the focus', () => receiver.lines.includes('focus'), 15000);
  const opens = [], shows = [], pastes = [];
  let typed = '';
  for (let i = 0; i < RUNS; i++) {
    const text = `pasted ${i};`;
    session.spawn('wl-copy', [text]);
    await until('the card', async () => (await api(app, 'list', {})).items[0]?.preview === text, 10000);
    const want = nextOpen(await drawn(app));
    const t0 = now();
    await session.keys('d 125', 'd 42', 'd 47', 'u 47', 'u 42', 'u 125');
    let d, shown = 0;
    await until('the cards are drawn', async () => {
      if (!shown && (await panel()) !== 0) shown = ms(t0, now());
      return (d = await drawn(app)).open >= want;
    }, 15000);
    opens.push(ms(t0, d.at));
    shows.push(shown || ms(t0, d.at));
    await until('the panel has the keyboard', async () => (await panel()) === 2, 15000);
    typed += text;
    const arrived = `got ${JSON.stringify(typed)}`;
    const t1 = now();
    await session.keys('d 28', 'u 28');
    await until('the text arrives', () => receiver.lines.at(-1) === arrived, 15000);
    pastes.push(ms(t1, now()));
    await until('the panel hides', async () => (await panel()) === 0, 15000);
  }
  receiver.kill();

  const fig = (xs) => `${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
  console.log(`sway, medians of ${RUNS}, load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}: ` +
    `copy → card ${fig(copies)}; selection set → card ${fig(settled)}; --toggle start → end ${fig(starts)}; hotkey → cards drawn ${fig(opens)}; hotkey → panel shown ${fig(shows)}; Enter → text arrived ${fig(pastes)}`);
} finally {
  await app?.stop();
  await session.stop();
}
