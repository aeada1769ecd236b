// Shared by both views: the address, the desktop and its words, making
// elements, the API call and notices, colours and sizes.

// ---------------------------------------------------------------- start

const query = new URLSearchParams(location.search);
const KEY = query.get('k') || '';
// The desktop the page runs on, as the desktop backend names it in the
// address ("linux"); the simulated backend names none and speaks the Mac's
// words.
const DESKTOP = Object.hasOwn(WORDS.desktops, query.get('desktop')) ? query.get('desktop') : 'mac';
const VIEW = query.get('view') === 'panel' ? 'panel' : 'settings';
const START_BOARD = query.get('board') || '';
const START_OPEN = Number(query.get('open')) || 0;  // the show the page is loaded for
document.title = 'Vantory';
document.body.classList.add(VIEW, OS);

// One part of the table of words in this desktop's words: each entry's text
// of its own, else that of the desktop it follows.
function wordsOf(part) {
  const out = {};
  for (const [name, texts] of Object.entries(part)) {
    let d = DESKTOP;
    while (d && !Object.hasOwn(texts, d)) d = WORDS.desktops[d];
    out[name] = texts[d];
  }
  return out;
}

const SAY = wordsOf(WORDS.page);   // the page's sentences that name the desktop
const KEYS = wordsOf(WORDS.keys);  // the names of keys, and how a chord joins them

// A chord written by the names of its keys ('primary+B', 'shift+enter'), in
// this desktop's names; a name the table does not have stands as written.
const chord = (names) => names.split('+').map((k) => (Object.hasOwn(KEYS, k) ? KEYS[k] : k)).join(KEYS.join);

// The modifier of the page's own shortcuts: ⌘ on the Mac, Ctrl elsewhere.
const commandKey = (e) => (DESKTOP === 'mac' ? e.metaKey : e.ctrlKey && !e.metaKey);

let S = null;  // the last state snapshot

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined && text !== null) e.textContent = text;
  return e;
}

// Text with chords written as [primary+B] becomes text with small key caps.
function caps(text) {
  const f = document.createDocumentFragment();
  text.split(/\[([^\]]+)\]/).forEach((part, i) => {
    if (part) f.append(i % 2 ? el('kbd', '', chord(part)) : part);
  });
  return f;
}

const fmt = (n) => Number(n || 0).toLocaleString();
const plural = (n, one, many) => (n === 1 ? one : many);
const settings = () => (S && S.settings) || {};
const chars = (s) => Array.from(s || '').length;

// ---------------------------------------------------------------- API and notices

// Posts to /api/<kind>. The reply's state replaces the snapshot and its msg
// shows as a notice, unless wanted() says by then that nobody waits for it.
async function call(kind, fields, wanted) {
  let reply = null;
  try {
    const r = await fetch('/api/' + kind, {
      method: 'POST',
      headers: { 'X-VYR-Key': KEY, 'Content-Type': 'application/json' },
      body: JSON.stringify(fields || {}),
    });
    reply = await r.json();
  } catch (e) {
    reply = null;
  }
  const shown = !wanted || wanted();
  if (!reply || typeof reply !== 'object' || Array.isArray(reply)) {
    if (shown) notice(SAY.notAnswering, true);
    return { ok: false };
  }
  if (reply.state && typeof reply.state === 'object') S = reply.state;
  showWarnings();
  if (reply.msg && shown) notice(reply.msg, reply.ok === false);
  return reply;
}

const noticeEl = el('div');
noticeEl.id = 'notice';
noticeEl.setAttribute('role', 'status');
noticeEl.hidden = true;
// What the core says about the keeping of the user's data (a save that
// fails, a damaged history kept aside): shown for as long as it holds,
// unless the user hides it; a change of what it says shows it again.
const warningsEl = el('div');
warningsEl.id = 'warnings';
warningsEl.setAttribute('role', 'alert');
warningsEl.hidden = true;
let warningsShown = '';
let warningsHidden = '';
function showWarnings() {
  const list = S && Array.isArray(S.warnings) ? S.warnings.filter((w) => typeof w === 'string') : [];
  const text = list.join('\n');
  warningsEl.hidden = !list.length || text === warningsHidden;
  if (warningsEl.hidden || text === warningsShown) return;
  warningsShown = text;
  const close = el('button', 'close', '×');
  close.title = 'Hide';
  close.setAttribute('aria-label', 'Hide the warnings');
  close.onclick = () => { warningsHidden = text; warningsEl.hidden = true; };
  warningsEl.replaceChildren(...list.map((w) => el('p', '', w)), close);
}

let noticeTimer = 0;
function notice(text, error) {
  noticeEl.textContent = text;
  noticeEl.classList.toggle('error', !!error);
  noticeEl.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { noticeEl.hidden = true; }, 3500);
}

// ---------------------------------------------------------------- colours and sizes

const THEMES = [
  // name, label, background, lines, text, soft text, chosen tab, side bar
  ['navy', 'Navy', 'rgba(15,31,77,.97)', '#3B55A8', '#fff', '#9DB4FF', '#2F6BF0', '#0F1F4D'],
  ['blue', 'Blue', 'rgba(30,79,208,.97)', '#8FAEFF', '#fff', '#D6E2FF', '#0F1F4D', '#1E4FD0'],
  ['green', 'Green', 'rgba(11,90,60,.97)', '#3DAA7C', '#fff', '#BDEBD5', '#12A36B', '#0B5A3C'],
  ['teal', 'Teal', 'rgba(9,78,92,.97)', '#3AA7BA', '#fff', '#BFE9F0', '#0E9BB5', '#094E5C'],
  ['purple', 'Purple', 'rgba(58,28,113,.97)', '#8E6BD6', '#fff', '#D9C9FF', '#7B4FE0', '#3A1C71'],
  ['maroon', 'Maroon', 'rgba(110,22,38,.97)', '#C8566B', '#fff', '#F6C9D1', '#C8324C', '#6E1626'],
  ['black', 'Black', 'rgba(8,10,20,.97)', '#2F6BF0', '#fff', '#9DB4FF', '#2F6BF0', '#080A14'],
  ['light', 'Light', 'rgba(244,247,255,.98)', '#C9D6FF', '#0F1F4D', '#2F6BF0', '#2F6BF0', '#1E4FD0'],
].map(([name, label, bg, line, text, soft, tab, side]) =>
  ({ name, label, bg, line, text, soft, tab, side, sideText: '#fff', hi: '#FFB020' }));

const NAVY = [15, 31, 77];
const WHITE = [255, 255, 255];

function rgbOf(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

// Moves each channel towards other by pct hundredths, rounding halves up;
// whole numbers keep the rounding exact.
function mix(rgb, other, pct) {
  return '#' + rgb.map((v, i) =>
    Math.floor((v * 100 + (other[i] - v) * pct + 50) / 100).toString(16).padStart(2, '0')).join('');
}

// The colours made from a colour of the user's own, "#" and six small hex digits.
function ownColours(hex) {
  const c = rgbOf(hex);
  const [r, g, b] = c;
  // (0.299 r + 0.587 g + 0.114 b) / 255 > 0.62, in whole numbers
  const light = 299 * r + 587 * g + 114 * b > 158100;
  if (light) {
    return {
      name: 'custom', label: 'My own', bg: `rgba(${r},${g},${b},.98)`,
      line: mix(c, NAVY, 35), text: '#0F1F4D', soft: mix(c, NAVY, 75), tab: mix(c, NAVY, 80),
      side: hex, sideText: '#0F1F4D', hi: '#0F1F4D',
    };
  }
  const amber = r > 170 && g > 90 && g < 215 && b < 110;
  return {
    name: 'custom', label: 'My own', bg: `rgba(${r},${g},${b},.97)`,
    line: mix(c, WHITE, 40), text: '#fff', soft: mix(c, WHITE, 75), tab: mix(c, WHITE, 25),
    side: hex, sideText: '#fff', hi: amber ? '#fff' : '#FFB020',
  };
}

function panelColours(st) {
  if (st.theme === 'custom' && /^#[0-9a-f]{6}$/.test(st.themeColour || '')) return readablePanel(ownColours(ownBase(st.themeColour)), st.themeColour);
  return readablePanel(THEMES.find((t) => t.name === st.theme) || THEMES[0]);
}

// ---------------------------------------------------------------- contrast

// A colour as red, green and blue: "#rgb", "#rrggbb" or "rgba(r,g,b,a)".
function channels(colour) {
  const m = /^rgba?\(([^)]*)\)$/.exec(colour);
  if (m) return m[1].split(',').slice(0, 3).map(Number);
  const h = colour.length === 4 ? '#' + [...colour.slice(1)].map((c) => c + c).join('') : colour;
  return rgbOf(h);
}

// Contrast of two colours as WCAG 2 works it out, from 1 to 21.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = channels(c).map((v) => {
      const x = v / 255;
      return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

// Text needs 4.5:1 and other parts (rings, icons, borders) 3:1; a little
// more is asked, as the panel's background lets the desktop through.
const TEXT_CONTRAST = 4.6;
const PART_CONTRAST = 3.1;

// colour, or colour moved towards other just far enough to stand out from
// every background by ratio.
function standOut(colour, backgrounds, ratio, other) {
  for (let pct = 0; pct <= 100; pct++) {
    const c = pct ? mix(channels(colour), channels(other), pct) : colour;
    if (backgrounds.every((b) => contrast(c, b) >= ratio)) return c;
  }
  return other;
}

// A colour of the user's own that its text could not be read on is made
// darker (under white text) or lighter (under navy text) until it can, with
// room left for the soft text between the two.
function ownBase(hex) {
  const own = ownColours(hex);
  return standOut(hex, [own.text], 5.5, own.text === '#fff' ? '#000000' : '#ffffff');
}

// The soft text, the chosen tab under its white text and the highlight of
// the selected card, each moved towards the text colour (the tab towards
// black) where it falls short against the background.
function readablePanel(p, asked) {
  // The background lets a little of the desktop through: it is judged over
  // white and over black.
  const alpha = Number(/,\s*([\d.]+)\)$/.exec(p.bg)?.[1] ?? 1);
  const bg = [0, 255].map((under) => 'rgb(' + channels(p.bg).map((v) => Math.round(v * alpha + under * (1 - alpha))).join(',') + ')');
  const out = { ...p };
  out.soft = standOut(p.soft, bg, TEXT_CONTRAST, p.text === '#fff' ? '#ffffff' : '#0F1F4D');
  out.tab = standOut(p.tab, ['#fff'], TEXT_CONTRAST, '#000000');
  out.hi = standOut(p.hi, bg, PART_CONTRAST, p.text === '#fff' ? '#ffffff' : '#0F1F4D');
  // The highlight of an amber colour of one's own is judged by the colour asked for.
  if (asked && ownColours(asked).hi === '#fff' && p.text === '#fff') out.hi = '#fff';
  return out;
}

const CARD_COLOURS = {
  light: { bg: '#fff', text: '#0F1F4D', head: '#EEF3FF', soft: '#2F6BF0', badge: '#0F1F4D', pic: '#F4F7FF' },
  dark: { bg: '#111A38', text: '#EEF3FF', head: '#1D2B5E', soft: '#9DB4FF', badge: '#2F6BF0', pic: '#0B1230' },
};
const darkScheme = matchMedia('(prefers-color-scheme: dark)');

function cardColours(st) {
  const dark = st.cards === 'dark' || (st.cards === 'auto' && darkScheme.matches);
  const c = CARD_COLOURS[dark ? 'dark' : 'light'];
  // The soft text is read on the card and on its head.
  return { ...c, soft: standOut(c.soft, [c.bg, c.head], TEXT_CONTRAST, c.text) };
}

const SIZES = { small: ['188px', '11.5px', '250px'], large: ['300px', '14px', '450px'] };

let applied = '';  // the colours and sizes in force, to skip setting them again

function applyLook() {
  const st = settings();
  const p = panelColours(st);
  const c = cardColours(st);
  const [w, font, height] = SIZES[st.size] || ['232px', '12.5px', '330px'];
  const vars = {
    '--bg': p.bg, '--line': p.line, '--text': p.text, '--soft': p.soft, '--tab': p.tab,
    '--side': p.side, '--side-text': p.sideText, '--hi': p.hi,
    '--card-bg': c.bg, '--card-text': c.text, '--card-head': c.head, '--card-soft': c.soft,
    '--badge': c.badge, '--pic-bg': c.pic, '--card-w': w, '--card-font': font, '--panel-h': height,
  };
  const key = JSON.stringify(vars);
  if (key === applied) return;
  applied = key;
  const style = document.documentElement.style;
  for (const k in vars) style.setProperty(k, vars[k]);
}

darkScheme.addEventListener('change', () => (VIEW === 'panel' ? drawPanel() : drawSettings()));
