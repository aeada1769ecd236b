// The settings window's Home section: one builder per box.

function buildHome(s) {
  heading(s, 'Home', 'Keeps everything you copy, so you can paste it again later.');
  s.append(permissionBox(), openBox(), colourBox(), aiBox(), sheetsBox(), picturesBox(), keepBox(),
    boardsBox(), numbersBox());
}

// Shown only while the app cannot paste by itself.
function permissionBox() {
  const b = box(SAY.permissionTitle);
  const why = el('p');
  why.append(SAY.permissionBefore, el('b', '', SAY.permissionWhere), SAY.permissionAfter,
    el('kbd', '', chord('primary+V')), ' yourself.');
  const buttons = el('div', 'addrow');
  buttons.append(actionButton(SAY.permissionButton, 'permission', 'main'));
  b.append(why, buttons);
  onDraw(() => { b.hidden = !!S.trusted; });
  return b;
}

function openBox() {
  const b = box('Open the history');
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
  b.append(hkRow, abilityLines(), gnomeShortcutRow(), recordRow(),
    switchRow('Paste straight away when I choose a card', 'pasteOnSelect', 'Off: the card is only copied, and you press [primary+V].'),
    switchRow('Start Vantory when I log in', 'login', null, () => S.login));
  return b;
}

// What works on this desktop: a line each for watching the clipboard, the
// hotkeys and pasting, as the desktop backend says; none under a desktop
// that says nothing. Where the user binds the keys, the command to bind
// stands whole, for selecting and copying.
function abilityLines() {
  const lines = el('div', 'abilities');
  onDraw(() => {
    const said = S.abilities || {};
    const out = [];
    for (const kind of ['watching', 'hotkey', 'paste']) {
      const text = (WORDS.abilities[kind] || {})[said[kind]];
      if (!text) continue;
      const line = el('p', 'hint', text);
      line.dataset.ability = kind;
      if (kind === 'hotkey' && said.command) {
        line.append(' ', el('code', 'command', said.command));
        line.append(el('span', '', ' For the paste stack, the same with --stack in place of --toggle; for board 1 to 9, --board and its number.'));
      }
      out.push(line);
    }
    lines.replaceChildren(...out);
    lines.hidden = !out.length;
  });
  return lines;
}

// On a GNOME without the shortcuts portal the shortcut works once GNOME's
// own keybinding runs Vantory: added, and removed, only by this button.
function gnomeShortcutRow() {
  const button = el('button', 'btn');
  const r = el('div', 'addrow gnome-shortcut');
  r.append(button);
  const hotkey = () => (S.abilities && S.abilities.hotkey) || '';
  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      await doAction('gnomeShortcut', { value: hotkey() !== 'addedToGnome' });
    } finally {
      button.disabled = false;
    }
  });
  onDraw(() => {
    r.hidden = !['addToGnome', 'addedToGnome'].includes(hotkey());
    button.textContent = hotkey() === 'addedToGnome' ? 'Remove the shortcut from GNOME' : 'Add the shortcut to GNOME';
  });
  return r;
}

function colourBox() {
  const b = box('Colour and size', 'The colour of the history and of this window\'s side bar.');
  b.append(themeSwatches(), ownColour(),
    row('Size of the history and its cards', 'Small shows more cards at once; large is easier to read.',
      choiceEl('size', [['small', 'Small'], ['medium', 'Medium'], ['large', 'Large']], () => settings().size || 'medium')),
    row('Cards', SAY.cardsHint,
      choiceEl('cards', [['light', 'Light'], ['dark', 'Dark'], ['auto', SAY.cardsAuto]], () => settings().cards || 'light')));
  return b;
}

// The built-in colour sets, then the user's own colour once there is one.
function themeSwatches() {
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
    for (const sw of [...builtIn, own]) sw.setAttribute('aria-pressed', String(sw.dataset.theme === current));
    for (const sw of builtIn) sw.classList.toggle('on', sw.dataset.theme === current);
    own.hidden = !st.themeColour;
    if (st.themeColour) own.firstChild.style.background = st.themeColour;
    own.classList.toggle('on', current === 'custom');
  });
  swatches.append(...builtIn, own);
  return swatches;
}

// A colour of the user's own: the palette, a colour code, the system's picker.
function ownColour() {
  const sub = el('div');
  sub.append(el('h3', '', 'Or any colour of your own'));
  sub.firstChild.style.cssText = 'margin:12px 0 0;font-size:13.5px';
  sub.append(textBlock('Click a colour, or type its code.', 'hint'));
  const palette = el('div', 'palette');
  const chips = paletteColours().map(({ hex, name }) => {
    const c = el('button');
    c.style.background = hex;
    c.title = hex;
    c.setAttribute('aria-label', name);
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
    for (const c of chips) {
      c.classList.toggle('on', c.dataset.colour === own);
      c.setAttribute('aria-pressed', String(c.dataset.colour === own));
    }
    if (document.activeElement !== code) code.value = own.toUpperCase();
    if (own) pick.value = own;
  });
  sub.append(palette, line);
  return sub;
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

// The palette's colours, a row for each shade, each named by its shade and
// hue for those who do not see it.
const HUE_NAMES = ['red', 'orange', 'yellow', 'lime', 'green', 'spring green', 'cyan', 'azure',
  'blue', 'violet', 'magenta', 'rose'];

function paletteColours() {
  const rows = [[0.24, 0.75, 'Dark '], [0.37, 0.82, 'Deep '], [0.5, 1, ''], [0.68, 0.95, 'Light ']];
  const out = [];
  for (const [light, sat, shade] of rows) {
    HUE_NAMES.forEach((hue, i) => {
      const name = shade + hue;
      out.push({ hex: hslHex(i * 30, sat, light), name: name[0].toUpperCase() + name.slice(1) });
    });
  }
  return out;
}

function aiBox() {
  const b = box('AI');
  const status = el('p');
  onDraw(() => {
    status.replaceChildren(S.aiReady ? el('span', 'ok', 'Ready') : el('span', 'amber', 'Not available'));
    if (!S.aiReady && S.aiWhy) status.append(' ', S.aiWhy);
  });
  b.append(status, textBlock('The AI is a model server running on this computer, such as Ollama or llama.cpp. Your text is worked on here and is not sent anywhere.', 'hint'),
    row('Model server', 'Its address on this computer, for example http://127.0.0.1:11434.', textSetting('aiServer', 'http://127.0.0.1:11434')),
    row('Model', 'Empty: the first model the server has.', textSetting('aiModel', 'first on the server')),
    switchRow('Show the AI actions on cards', 'ai',
      'Fix spelling and grammar, make it formal or shorter, summarise, pull out the details, or translate. You see the result first and decide; the card itself never changes.'));
  return b;
}

function sheetsBox() {
  const b = box('Spreadsheets');
  b.append(switchRow(SAY.cellsAsText, 'cellsAsText',
    'A spreadsheet puts the cells on the clipboard twice: as text and as a picture of them. On: one text card, which pastes back as cells. Off: the picture is kept as a second card.'));
  return b;
}

function picturesBox() {
  const b = box('Pictures and screenshots');
  b.append(
    switchRow('Add screenshots to the history as soon as they are saved', 'screenshots'),
    switchRow('Also put a new screenshot on the clipboard, ready to paste', 'shotToClip'),
    switchRow('Read the words in pictures, so search finds them', 'readPictures', SAY.picturesHint));
  return b;
}

function keepBox() {
  const b = box('How much to keep');
  const count = el('p', 'hint');
  onDraw(() => {
    count.textContent = 'In the history now: ' + fmt(S.total) + plural(S.total, ' card', ' cards') + ', ' + fmt(S.pinnedN) + ' pinned.';
  });
  b.append(
    row('Keep cards for', null, choiceEl('keepDays',
      [[0, 'For ever'], [7, '7 days'], [30, '30 days'], [90, '90 days'], [365, '1 year']], () => settings().keepDays)),
    row('Keep at most', 'Pinned cards are always kept.', choiceEl('maxItems',
      [[500, '500 cards'], [1000, '1,000 cards'], [5000, '5,000 cards'], [20000, '20,000 cards'], [0, 'No limit']],
      () => settings().maxItems)),
    count);
  return b;
}

function boardsBox() {
  const b = box('Boards', 'A board is a named set of pinned cards, for example Bank, Addresses or Replies. In the history, press [primary+B] on a card to put it on a board.');
  const table = el('table', 'table');
  onDraw(() => {
    const list = settings().boards || [];
    if (!list.length) {
      table.replaceChildren(oneRow('No boards yet.', 3));
      return;
    }
    table.replaceChildren(...list.map((name, i) => {
      const tr = el('tr');
      const td = el('td');
      td.append(el('b', '', name));
      const opens = el('td', 'hint');
      opens.append('opens with ', el('kbd', '', chord('control+option+' + (i + 1))));
      const rm = el('td', 'act');
      const remove = el('button', 'btn', 'Remove');
      remove.setAttribute('aria-label', 'Remove the board ' + name);
      remove.addEventListener('click', () => doAction('boardRemove', { word: name }));
      rm.append(remove);
      tr.append(td, opens, rm);
      return tr;
    }));
  });
  b.append(table);
  return b;
}

function numbersBox() {
  const b = box('Your numbers');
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
  b.append(nt, top);
  return b;
}
