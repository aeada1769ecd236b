// The settings window: its side bar and sections, the controls its boxes are
// made of, drawing from the snapshot, and the poll. The sections' boxes are
// in home.js, privacy.js and help.js.

const W = {
  section: 'Home',
  recording: false,
  recordNote: '',   // what the record row says after a key that cannot be used
  updaters: [],     // run at every drawing, each fills its part from the snapshot
  sections: {},
  navs: {},
  polling: false,
  changes: 0,       // changes sent and not yet answered
};

const onDraw = (f) => W.updaters.push(f);

function drawSettings() {
  if (VIEW !== 'settings') return;
  applyLook();
  if (!S) return;
  for (const f of W.updaters) f();
}

// The window's changes go to the core one after another, so that each reply
// carries every change made before it and the last reply drawn is the
// newest state (two changes answered at once could otherwise be drawn in
// the wrong order, the older state last).
let changing = Promise.resolve();
function change(kind, fields) {
  W.changes++;
  const r = changing.then(() => call(kind, fields));
  changing = r.then(() => { W.changes--; });
  return r;
}

async function setting(key, value) {
  const r = await change('set', { key, value });
  drawSettings();
  return r;
}

async function doAction(what, fields) {
  const r = await change('do', { what, ...fields });
  drawSettings();
  return r;
}

function box(title, hint) {
  const b = el('div', 'box');
  b.append(el('h3', '', title));
  if (hint) {
    const h = el('p', 'hint');
    h.append(caps(hint));
    b.append(h);
  }
  return b;
}

function textBlock(text, cls) {
  const p = el('p', cls || '');
  p.append(caps(text));
  return p;
}

// A row: a label with an optional hint on the left, controls on the right.
function row(label, hint, ...controls) {
  const r = el('div', 'row');
  const g = el('div', 'grow');
  const l = el('div');
  if (typeof label === 'string') l.append(caps(label));
  else l.append(label);
  g.append(l);
  if (hint) {
    const h = el('div', 'hint');
    h.append(caps(hint));
    g.append(h);
  }
  // A choice or a field without a name of its own is named by the row.
  l.id = 'row' + ++rowCount;
  for (const c of controls) {
    if (/^(SELECT|INPUT)$/.test(c.tagName) && !c.hasAttribute('aria-label')) c.setAttribute('aria-labelledby', l.id);
  }
  r.append(g, ...controls);
  return r;
}
let rowCount = 0;

function switchEl(key, read) {
  const input = el('input', 'sw');
  input.type = 'checkbox';
  input.setAttribute('role', 'switch');
  input.addEventListener('change', () => setting(key, input.checked));
  onDraw(() => { input.checked = !!(read ? read() : settings()[key]); });
  return input;
}

function switchRow(label, key, hint, read) {
  const sw = switchEl(key, read);
  const r = row(label, hint, sw);
  sw.setAttribute('aria-label', label);
  return r;
}

// A text field that sends key when changed; it shows the stored value again
// after a refusal, and is not redrawn while it is being typed in.
function textSetting(key, placeholder) {
  const input = el('input', 'field');
  input.type = 'text';
  input.spellcheck = false;
  input.autocomplete = 'off';
  input.placeholder = placeholder;
  input.setAttribute('aria-label', key === 'aiServer' ? 'Model server' : 'Model');
  input.addEventListener('change', () => setting(key, input.value));
  input.addEventListener('keydown', (e) => { if (e.key === 'Enter') input.blur(); });
  onDraw(() => { if (document.activeElement !== input) input.value = settings()[key] || ''; });
  return input;
}

// A choice list of [value, text] pairs that sends key; a stored value that is
// not among the choices selects none.
function choiceEl(key, choices, current) {
  const s = el('select', 'pick');
  for (const [v, t] of choices) s.append(new Option(t, String(v)));
  s.addEventListener('change', () => {
    const v = choices.find(([cv]) => String(cv) === s.value);
    if (v) setting(key, v[0]);
  });
  onDraw(() => {
    const v = String(current());
    const i = choices.findIndex(([cv]) => String(cv) === v);
    s.selectedIndex = i;
  });
  return s;
}

function actionButton(text, what, cls) {
  const b = el('button', 'btn' + (cls ? ' ' + cls : ''), text);
  b.addEventListener('click', async () => {
    b.disabled = true;
    try {
      await doAction(what);
    } finally {
      b.disabled = false;
    }
  });
  return b;
}

function buildSettings() {
  const side = el('nav', 'side');
  side.append(el('h1', '', 'Vantory'));
  const ver = el('div', 'ver');
  onDraw(() => { ver.textContent = 'Version ' + (S.version || ''); });
  side.append(ver);
  const main = el('main', 'content');
  for (const [name, build] of [['Home', buildHome], ['Privacy', buildPrivacy], ['Help', buildHelp]]) {
    const b = el('button', 'nav', name);
    b.addEventListener('click', () => showSection(name));
    side.append(b);
    W.navs[name] = b;
    const s = el('section');
    build(s);
    W.sections[name] = s;
    main.append(s);
  }
  side.append(el('div', 'note', SAY.sideNote));
  document.body.append(side, main);
  W.main = main;
  document.addEventListener('keydown', recordKey, true);
  showSection('Home');
}

function showSection(name) {
  W.section = name;
  for (const n in W.sections) {
    W.sections[n].hidden = n !== name;
    W.navs[n].classList.toggle('on', n === name);
    if (n === name) W.navs[n].setAttribute('aria-current', 'page');
    else W.navs[n].removeAttribute('aria-current');
  }
  W.main.scrollTop = 0;
}

function heading(s, title, line) {
  s.append(el('h2', '', title));
  const p = el('p', 'lead');
  if (typeof line === 'string') p.textContent = line;
  else onDraw(() => { p.textContent = line(); });
  s.append(p);
}

function oneRow(text, span) {
  const tr = el('tr');
  const td = el('td', 'onerow', text);
  td.colSpan = span;
  tr.append(td);
  return tr;
}

// ---------------------------------------------------------------- polling

// The settings window asks for the state every 3 seconds while it is visible,
// but not while a choice list or a text field has the focus.
function typing() {
  const a = document.activeElement;
  if (!a) return false;
  return a.tagName === 'SELECT' || a.tagName === 'TEXTAREA' || (a.tagName === 'INPUT' && a.type !== 'checkbox');
}

async function poll() {
  if (document.hidden || typing() || W.polling || W.changes) return;
  W.polling = true;
  try {
    const r = await call('state');
    // A change sent meanwhile draws its own, newer, state.
    if (r.ok && !typing() && !W.changes) drawSettings();
  } finally {
    W.polling = false;
  }
}
