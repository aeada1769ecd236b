// ================================================================ settings window

const W = {
  section: 'Home',
  recording: false,
  recordNote: '',   // what the record row says after a key that cannot be used
  armed: {},        // clear button → its timer while it waits for the second click
  updaters: [],     // run at every drawing, each fills its part from the snapshot
  sections: {},
  navs: {},
  polling: false,
};

const onDraw = (f) => W.updaters.push(f);

function drawSettings() {
  if (VIEW !== 'settings') return;
  applyLook();
  if (!S) return;
  for (const f of W.updaters) f();
}

async function setting(key, value) {
  const r = await call('set', { key, value });
  drawSettings();
  return r;
}

async function doAction(what, fields) {
  const r = await call('do', { what, ...fields });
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
  r.append(g, ...controls);
  return r;
}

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

// One colour of the palette: HSL as in CSS Color 4, channels scaled to 0..255.
function hslHex(hue, sat, light) {
  const f = (n) => {
    const k = (n + hue / 30) % 12;
    const a = sat * Math.min(light, 1 - light);
    return light - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
  };
  return '#' + [f(0), f(8), f(4)].map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
}

function paletteColours() {
  const rows = [[0.24, 0.75], [0.37, 0.82], [0.5, 1], [0.68, 0.95]];
  const out = [];
  for (const [light, sat] of rows) for (let h = 0; h < 360; h += 30) out.push(hslHex(h, sat, light));
  return out;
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
  side.append(el('div', 'note', say('Everything you copy stays on this Mac. Nothing is sent anywhere.')));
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

function buildHome(s) {
  heading(s, 'Home', 'Keeps everything you copy, so you can paste it again later.');

  const perm = box(say('One permission is needed'));
  const why = el('p');
  why.append(say('To paste a card straight into the app you are using, macOS has to allow Vantory under '),
    el('b', '', say('Accessibility')), say('. Without it, a card is copied and you press '),
    el('kbd', '', say('⌘V')), ' yourself.');
  const permRow = el('div', 'addrow');
  permRow.append(actionButton(say('Give permission…'), 'permission', 'main'));
  perm.append(why, permRow);
  onDraw(() => { perm.hidden = !!S.trusted; });
  s.append(perm);

  const open = box('Open the history');
  const hk = el('select', 'pick');
  hk.addEventListener('change', () => setting('hotkey', hk.value));
  onDraw(() => {
    const st = settings();
    const opts = (S.shortcuts || []).map((c) => new Option(c.label, c.code));
    const own = st.custom && st.custom.label;
    if (own) opts.push(new Option(own + ' (my own)', 'custom'));
    hk.replaceChildren(...opts);
    hk.selectedIndex = opts.findIndex((o) => o.value === st.hotkey);
  });
  const inUse = el('div', 'hint');
  onDraw(() => { inUse.textContent = 'In use now: ' + (S.shortcut || ''); });
  const hkRow = row('Shortcut that opens and closes the history, in any app', null, hk);
  hkRow.querySelector('.grow').append(inUse);
  open.append(hkRow, recordRow(),
    switchRow('Paste straight away when I choose a card', 'pasteOnSelect', 'Off: the card is only copied, and you press [⌘V].'),
    switchRow('Start Vantory when I log in', 'login', null, () => S.login));
  s.append(open);

  s.append(colourBox());

  const ai = box('AI');
  const status = el('p');
  onDraw(() => {
    status.replaceChildren(S.aiReady ? el('span', 'ok', 'Ready') : el('span', 'amber', 'Not available'));
    if (!S.aiReady && S.aiWhy) status.append(' ', S.aiWhy);
  });
  ai.append(status, textBlock('The AI is a model server running on this computer, such as Ollama or llama.cpp. Your text is worked on here and is not sent anywhere.', 'hint'),
    row('Model server', 'Its address on this computer, for example http://127.0.0.1:11434.', textSetting('aiServer', 'http://127.0.0.1:11434')),
    row('Model', 'Empty: the first model the server has.', textSetting('aiModel', 'first on the server')),
    switchRow('Show the AI actions on cards', 'ai',
      'Fix spelling and grammar, make it formal or shorter, summarise, pull out the details, or translate. You see the result first and decide; the card itself never changes.'));
  s.append(ai);

  const sheets = box('Spreadsheets');
  sheets.append(switchRow('Keep cells copied in Excel or Numbers as text, not as a picture', 'cellsAsText',
    'A spreadsheet puts the cells on the clipboard twice: as text and as a picture of them. On: one text card, which pastes back as cells. Off: the picture is kept as a second card.'));
  s.append(sheets);

  const pics = box('Pictures and screenshots');
  pics.append(
    switchRow('Add screenshots to the history as soon as they are saved', 'screenshots'),
    switchRow('Also put a new screenshot on the clipboard, ready to paste', 'shotToClip'),
    switchRow('Read the words in pictures, so search finds them', 'readPictures', 'Done on this Mac. [⇧↩] on a picture pastes its words.'));
  s.append(pics);

  const keep = box('How much to keep');
  const count = el('p', 'hint');
  onDraw(() => {
    count.textContent = 'In the history now: ' + fmt(S.total) + plural(S.total, ' card', ' cards') + ', ' + fmt(S.pinnedN) + ' pinned.';
  });
  keep.append(
    row('Keep cards for', null, choiceEl('keepDays',
      [[0, 'For ever'], [7, '7 days'], [30, '30 days'], [90, '90 days'], [365, '1 year']], () => settings().keepDays)),
    row('Keep at most', 'Pinned cards are always kept.', choiceEl('maxItems',
      [[500, '500 cards'], [1000, '1,000 cards'], [5000, '5,000 cards'], [20000, '20,000 cards'], [0, 'No limit']],
      () => settings().maxItems)),
    count);
  s.append(keep);

  const boards = box('Boards', 'A board is a named set of pinned cards, for example Bank, Addresses or Replies. In the history, press [⌘B] on a card to put it on a board.');
  const bt = el('table', 'table');
  onDraw(() => {
    const list = settings().boards || [];
    if (!list.length) {
      bt.replaceChildren(oneRow('No boards yet.', 3));
      return;
    }
    bt.replaceChildren(...list.map((name, i) => {
      const tr = el('tr');
      const td = el('td');
      td.append(el('b', '', name));
      const keys = el('td', 'hint');
      keys.append('opens with ', el('kbd', '', say('⌃⌥') + (i + 1)));
      const rm = el('td', 'act');
      const b = el('button', 'btn', 'Remove');
      b.addEventListener('click', () => doAction('boardRemove', { word: name }));
      rm.append(b);
      tr.append(td, keys, rm);
      return tr;
    }));
  });
  boards.append(bt);
  s.append(boards);

  const nums = box('Your numbers');
  const nt = el('table', 'table');
  const top = el('div');
  onDraw(() => {
    const st = S.stats || {};
    const head = el('tr');
    head.append(el('th'), el('th', 'num', 'Today'), el('th', 'num', 'Last 7 days'), el('th', 'num', 'Since you started'));
    const line = (label, a, b, c) => {
      const tr = el('tr');
      tr.append(el('td', '', label), ...[a, b, c].map((k) => el('td', 'num', fmt(st[k]))));
      return tr;
    };
    nt.replaceChildren(head,
      line('Pasted from the history', 'PastedToday', 'Pasted7', 'PastedAll'),
      line('Things copied and kept', 'CopiedToday', 'Copied7', 'CopiedAll'));
    const cards = S.top || [];
    top.replaceChildren();
    if (!cards.length) return;
    const t = el('table', 'table top');
    for (const c of cards) {
      const tr = el('tr');
      const pv = el('td', 'pv', c.preview || '');
      pv.title = c.preview || '';
      const n = el('td', 'act');
      n.append(el('span', 'badge', c.uses + plural(c.uses, ' time', ' times')));
      tr.append(pv, n);
      t.append(tr);
    }
    top.append(el('p', '', 'Pasted most often'), t);
    top.firstChild.style.cssText = 'margin:14px 0 0;font-weight:600';
  });
  nums.append(nt, top);
  s.append(nums);
}

function oneRow(text, span) {
  const tr = el('tr');
  const td = el('td', 'onerow', text);
  td.colSpan = span;
  tr.append(td);
  return tr;
}

function colourBox() {
  const b = box('Colour and size', 'The colour of the history and of this window\'s side bar.');
  const swatches = el('div', 'swatches');
  const make = (name, label, colour) => {
    const sw = el('button', 'swatch');
    const chip = el('i');
    chip.style.background = colour;
    sw.append(chip, label);
    sw.dataset.theme = name;
    sw.addEventListener('click', () => setting('theme', name));
    return sw;
  };
  const builtIn = THEMES.map((t) => make(t.name, t.label, t.bg));
  const own = make('custom', 'My own', '#000');
  onDraw(() => {
    const st = settings();
    const current = st.theme || 'navy';
    for (const sw of builtIn) sw.classList.toggle('on', sw.dataset.theme === current);
    own.hidden = !st.themeColour;
    if (st.themeColour) own.firstChild.style.background = st.themeColour;
    own.classList.toggle('on', current === 'custom');
  });
  swatches.append(...builtIn, own);
  b.append(swatches);

  const sub = el('div');
  sub.append(el('h3', '', 'Or any colour of your own'));
  sub.firstChild.style.cssText = 'margin:12px 0 0;font-size:13.5px';
  sub.append(textBlock('Click a colour, or type its code.', 'hint'));
  const palette = el('div', 'palette');
  const chips = paletteColours().map((hex) => {
    const c = el('button');
    c.style.background = hex;
    c.title = hex;
    c.dataset.colour = hex;
    c.addEventListener('click', () => setting('themeColour', hex));
    return c;
  });
  palette.append(...chips);
  const code = el('input', 'code');
  code.type = 'text';
  code.maxLength = 7;
  code.placeholder = '#1E4FD0';
  code.spellcheck = false;
  code.setAttribute('aria-label', 'Colour code');
  const useCode = () => {
    let v = code.value.trim();
    if (v && !v.startsWith('#')) v = '#' + v;
    setting('themeColour', v);
  };
  code.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      useCode();
    }
  });
  code.addEventListener('blur', () => drawSettings());
  const use = el('button', 'btn', 'Use this colour');
  // The field keeps the focus, so that leaving it does not draw the stored
  // colour over what was typed before the click reads it.
  use.addEventListener('mousedown', (e) => e.preventDefault());
  use.addEventListener('click', useCode);
  const picker = el('label', 'picker');
  const pick = el('input');
  pick.type = 'color';
  pick.addEventListener('change', () => setting('themeColour', pick.value.toLowerCase()));
  picker.append(pick, 'More colours…');
  const line = el('div', 'colourrow');
  const codeLabel = el('span', 'hint', 'Colour code');
  line.append(codeLabel, code, use, picker);
  onDraw(() => {
    const st = settings();
    const own = st.theme === 'custom' ? st.themeColour || '' : '';
    for (const c of chips) c.classList.toggle('on', c.dataset.colour === own);
    if (document.activeElement !== code) code.value = own.toUpperCase();
    if (own) pick.value = own;
  });
  sub.append(palette, line);
  b.append(sub);

  b.append(
    row('Size of the history and its cards', 'Small shows more cards at once; large is easier to read.',
      choiceEl('size', [['small', 'Small'], ['medium', 'Medium'], ['large', 'Large']], () => settings().size || 'medium')),
    row('Cards', 'Light cards, dark cards, or the same as the Mac\'s own Light or Dark appearance.',
      choiceEl('cards', [['light', 'Light'], ['dark', 'Dark'], ['auto', say('Same as the Mac')]], () => settings().cards || 'light')));
  return b;
}

// ---------------------------------------------------------------- recording a shortcut

// Key positions to macOS virtual key codes, with the name shown in a label.
const VK = {
  KeyA: 0, KeyS: 1, KeyD: 2, KeyF: 3, KeyH: 4, KeyG: 5, KeyZ: 6, KeyX: 7, KeyC: 8, KeyV: 9,
  KeyB: 11, KeyQ: 12, KeyW: 13, KeyE: 14, KeyR: 15, KeyY: 16, KeyT: 17, Digit1: 18, Digit2: 19,
  Digit3: 20, Digit4: 21, Digit6: 22, Digit5: 23, Equal: 24, Digit9: 25, Digit7: 26, Minus: 27,
  Digit8: 28, Digit0: 29, BracketRight: 30, KeyO: 31, KeyU: 32, BracketLeft: 33, KeyI: 34, KeyP: 35,
  KeyL: 37, KeyJ: 38, Quote: 39, KeyK: 40, Semicolon: 41, Backslash: 42, Comma: 43, Slash: 44,
  KeyN: 45, KeyM: 46, Period: 47, Space: 49, Backquote: 50,
  F1: 122, F2: 120, F3: 99, F4: 118, F5: 96, F6: 97, F7: 98, F8: 100, F9: 101, F10: 109, F11: 103, F12: 111,
};
const PUNCT = {
  Equal: '=', Minus: '-', BracketRight: ']', BracketLeft: '[', Quote: "'", Semicolon: ';',
  Backslash: '\\', Comma: ',', Slash: '/', Period: '.', Backquote: '`',
};

function keyName(code) {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-2])$/.test(code)) return code;
  if (code === 'Space') return 'Space';
  return PUNCT[code];
}

function recordRow() {
  const r = el('div', 'row');
  const text = el('div', 'grow');
  const button = el('button', 'btn', 'Record my own…');
  const draw = () => {
    button.textContent = W.recording ? 'Cancel' : 'Record my own…';
    if (W.recording) {
      const t = el('div', 'recording');
      t.append(el('b', '', 'Press the keys now'), ', for example ', el('kbd', '', '⌃⌥C'), '. Esc cancels.');
      text.replaceChildren(t);
    } else {
      text.replaceChildren(el('div', '', W.recordNote || 'Or use any keys you like: click Record, then press them together.'));
    }
  };
  W.drawRecord = draw;
  button.addEventListener('click', () => {
    W.recording = !W.recording;
    W.recordNote = '';
    button.blur();
    draw();
  });
  onDraw(draw);
  draw();
  r.append(text, button);
  return r;
}

function stopRecording(note) {
  W.recording = false;
  W.recordNote = note || '';
  W.drawRecord();
}

// While recording, every key press belongs to the recorder.
function recordKey(e) {
  if (!W.recording) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.key === 'Escape') {
    stopRecording();
    return;
  }
  if (['Meta', 'Shift', 'Alt', 'Control', 'OS'].includes(e.key)) return;
  const code = VK[e.code];
  if (code === undefined) {
    stopRecording('That key cannot be used in a shortcut. Try a letter, a number or a function key.');
    return;
  }
  const mods = (e.metaKey ? 1 : 0) + (e.shiftKey ? 2 : 0) + (e.altKey ? 4 : 0) + (e.ctrlKey ? 8 : 0);
  const [ctrl, alt, shift, cmd] = HOTKEY_MODS[DESKTOP];
  const label = (e.ctrlKey ? ctrl : '') + (e.altKey ? alt : '') + (e.shiftKey ? shift : '') + (e.metaKey ? cmd : '') + keyName(e.code);
  stopRecording();
  setting('hotkeyCustom', { key: code, mods, label }).then((r) => {
    if (r.ok) notice('The history now opens with ' + label + '.');
  });
}

// ---------------------------------------------------------------- privacy and help

function buildPrivacy(s) {
  heading(s, 'Privacy', say('You decide what is kept. Nothing leaves this Mac.'));
  const pause = box('Pause');
  pause.append(switchRow('Stop keeping what I copy, until I switch this off', 'paused',
    'The menu-bar icon also has "Pause" and "Ignore the next copy".'));
  s.append(pause);

  const ex = box('Never keep what is copied in these apps',
    'Passwords copied from password managers that mark them as secret are never kept, whatever is listed here.');
  const table = el('table', 'table');
  const add = el('select', 'pick');
  onDraw(() => {
    const list = settings().excluded || [];
    if (!list.length) table.replaceChildren(oneRow('No apps listed.', 2));
    else {
      table.replaceChildren(...list.map((a) => {
        const tr = el('tr');
        const td = el('td');
        td.append(el('b', '', a.name || a.bundle), el('small', '', a.bundle));
        const rm = el('td', 'act');
        const b = el('button', 'btn', 'Remove');
        b.addEventListener('click', () => doAction('include', { word: a.bundle }));
        rm.append(b);
        tr.append(td, rm);
        return tr;
      }));
    }
    const listed = new Set(list.map((a) => a.bundle));
    const offered = (S.apps || []).filter((a) => !listed.has(a.bundle));
    const keep = add.value;
    add.replaceChildren(...(offered.length
      ? offered.map((a) => new Option(a.name || a.bundle, a.bundle))
      : [new Option('Copy something in the app first, then it is offered here', '')]));
    if (offered.some((a) => a.bundle === keep)) add.value = keep;
  });
  const addButton = el('button', 'btn', 'Add');
  addButton.addEventListener('click', () => {
    const o = add.selectedOptions[0];
    if (o && o.value) doAction('exclude', { word: o.value, name: o.textContent });
  });
  const addRow = el('div', 'addrow');
  addRow.append(add, addButton);
  ex.append(table, addRow);
  s.append(ex);

  const clear = box('Clear the history');
  clear.append(
    row('Remove every card that is not pinned', null, clearButton('Clear', '')),
    row('Remove everything, pinned cards too', null, clearButton('Clear all', 'all')));
  s.append(clear);
}

// Clearing takes two clicks: the first asks for a second within 4 seconds.
function clearButton(label, word) {
  const b = el('button', 'btn warn', label);
  let timer = 0;
  const reset = () => {
    clearTimeout(timer);
    timer = 0;
    b.textContent = label;
    b.classList.remove('armed');
  };
  b.addEventListener('click', () => {
    if (timer) {
      reset();
      doAction('clear', { word });
      return;
    }
    b.textContent = 'Click again to confirm';
    b.classList.add('armed');
    timer = setTimeout(reset, 4000);
  });
  return b;
}

function buildHelp(s) {
  heading(s, 'Help', () => {
    const label = S.shortcut || '';
    const cut = label.indexOf(' (');
    return 'Press ' + (cut >= 0 ? label.slice(0, cut) : label) + ' in any app to open the history. Help: ' + (S.support || '');
  });
  const keys = box('In the history');
  const t = el('table', 'table keys');
  for (const [k, text] of [
    ['type', 'Typing searches the text, file names, words in pictures, the app it came from, or "image", "screenshot", "file".'],
    ['← →', 'Move from card to card.'],
    ['↩', 'Paste the selected card into the app you were using.'],
    ['⇧↩', 'Paste it as plain text, without formatting; on a picture, paste the words read in it.'],
    ['⌘1–⌘9', 'Paste one of the first nine cards at once.'],
    ['⌘T', 'Change the text: capitals, tidy, sort, pull out links, or edit it by hand.'],
    ['space', 'Look at the whole card; space or esc closes it again.'],
    ['⌘P', 'Pin the card, so it is always kept.'],
    ['⌘B', 'Put the card on a board. [⌃⌥1] to [⌃⌥9] open a board from any app.'],
    ['⌘K', 'AI: fix, rewrite, translate or pull out the details.'],
    ['⌘M', 'Choose several cards; then [↩] pastes them as one, in the order chosen.'],
    ['drag', 'Drag a card into another app to drop its text or files there.'],
    ['⌘⌫', 'Delete the card.'],
  ]) {
    const tr = el('tr');
    const kd = el('td');
    kd.append(k === 'type' || k === 'drag' ? el('b', '', k) : el('kbd', '', say(k)));
    const td = el('td');
    td.append(caps(text));
    tr.append(kd, td);
    t.append(tr);
  }
  keys.append(t);
  s.append(keys);

  const fill = box('Fill-in cards');
  fill.append(textBlock('Write names in curly brackets into a pinned text, such as {name} or {order number}: when you paste it, you are asked for each of them. {date} and {time} fill themselves in.'));
  s.append(fill);

  const stack = box('Paste stack: several things, in order');
  stack.append(textBlock('Start collecting from the menu-bar icon, copy the things one after another, then press [⌃⌘V] once for each, in the same order. Or build the stack from old cards with [⌘S].'));
  s.append(stack);

  const more = box('Something missing?');
  more.append(row('Tell us what you would like the app to do. It opens an e-mail in your own mail app.', null,
    actionButton('Request a feature…', 'feature', 'main')));
  s.append(more);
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
  if (document.hidden || typing() || W.polling) return;
  W.polling = true;
  try {
    const r = await call('state');
    if (r.ok && !typing()) drawSettings();
  } finally {
    W.polling = false;
  }
}
