// The panel's dialogs over the strip: AI actions, text tools, a result,
// editing by hand, filling in blanks, putting a card on a board. At most one
// is open (P.dlg); while it is, it takes the keys.

function closeDialog() {
  P.dlg = null;
  if (veilEl) {
    veilEl.hidden = true;
    veilEl.replaceChildren();
    // The focus goes back where the dialog was opened from.
    const from = P.dlgFrom;
    P.dlgFrom = null;
    if (from && from.isConnected && !from.hidden && !actsEl.hidden) from.focus({ preventScroll: true });
    else keepFocus();
  }
}

// Opens a dialog: d holds its state, parts are the box's contents.
function showDialog(d, title, ...parts) {
  if (!P.dlg) P.dlgFrom = actsEl && actsEl.contains(document.activeElement) ? document.activeElement : null;
  P.dlg = d;
  const box = el('div', 'dlg');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'dlg-title');
  const h = el('h3', '', title);
  h.id = 'dlg-title';
  box.append(h, ...parts.filter(Boolean));
  veilEl.replaceChildren(box);
  veilEl.hidden = false;
  // The focus moves into the dialog (its opener may move it on to a field).
  box.tabIndex = -1;
  (focusables(box)[0] || box).focus({ preventScroll: true });
  return box;
}

const focusables = (box) => [...box.querySelectorAll('button, input, select, textarea')].filter((e) => !e.disabled);

// Tab and shift-tab go round the dialog's controls and never leave it.
function tabInside(e) {
  const box = veilEl.querySelector('.dlg');
  const all = box ? focusables(box) : [];
  if (!all.length) return;
  const at = all.indexOf(document.activeElement);
  const next = e.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : (at + 1) % all.length;
  all[next].focus();
}

function hintEl(text) {
  const h = el('div', 'hint');
  h.append(caps(text));
  return h;
}

function choiceButton(text, onClick) {
  const b = el('button', '', text);
  b.addEventListener('click', onClick);
  return b;
}

const stillOpen = (d) => () => P.dlg === d;

function dialogKey(e) {
  const d = P.dlg;
  const plain = !e.metaKey && !e.ctrlKey && !e.altKey;
  let done = false;
  if (e.key === 'Escape') {
    closeDialog();
    done = true;
  } else if (e.key === 'Tab' && !e.metaKey && !e.ctrlKey && !e.altKey) {
    tabInside(e);
    done = true;
  } else if (d.type === 'waiting') {
    done = true;
  } else if (d.type === 'ai') {
    const n = digitOf(e);
    if (plain && n >= 1 && n <= d.actions.length && document.activeElement !== d.lang) {
      runAI(d, n - 1);
      done = true;
    }
  } else if (d.type === 'tools') {
    const n = digitOf(e);
    if (plain && letterOf(e) === 'e') {
      startEdit(d);
      done = true;
    } else if (plain && n >= 1 && n <= 9 && n <= d.tools.length) {
      runTool(d, n - 1);
      done = true;
    }
  } else if (e.key === 'Enter') {
    if (d.type === 'result') {
      finish(d.text, d.origin, commandKey(e) ? 'keepText' : 'useText');
      done = true;
    } else if (d.type === 'edit' && commandKey(e)) {
      finishEdit(d, 'useText');
      done = true;
    } else if (d.type === 'blanks' || d.type === 'board') {
      d.submit();
      done = true;
    }
  }
  if (done) {
    e.preventDefault();
    e.stopPropagation();
  }
}

// AI choice

function openAI(c) {
  const st = settings();
  if (!aiUsable()) {
    notice(!st.ai ? 'The AI actions are switched off in Settings.' : (S && S.aiWhy) || SAY.aiUnavailable, true);
    return;
  }
  if (!hasText(c)) {
    notice('This card has no text for the AI to work on.', true);
    return;
  }
  const actions = S.aiActions || [];
  const langs = S.aiLangs || [];
  const d = { type: 'ai', card: c, actions };
  const list = el('div', 'list');
  actions.forEach((a, i) => list.append(choiceButton(i + 1 + ' · ' + a.label, () => runAI(d, i))));
  const label = el('label', '', 'Translate into');
  d.lang = el('select');
  for (const l of langs) d.lang.append(new Option(l, l));
  if (langs.includes(P.aiLang)) d.lang.value = P.aiLang;
  label.append(d.lang);
  showDialog(d, 'AI on this card', list, label,
    hintEl('Press 1 to ' + actions.length + ', or click · [esc] cancel · ' + SAY.aiDoneBy));
}

async function runAI(d, i) {
  const a = d.actions[i];
  if (!a) return;
  P.aiLang = d.lang.value;
  const w = { type: 'waiting' };
  const wait = el('div', 'wait');
  wait.append(el('div', 'spin'), el('div', '', 'This can take a few seconds.'));
  showDialog(w, SAY.aiWorking, wait);
  const r = await call('do', { what: 'ai', id: d.card.id, word: a.code, name: P.aiLang }, stillOpen(w));
  if (P.dlg !== w) return;
  if (!r.ok || !r.text) closeDialog();
  else openResult(r.text, 'AI', 'AI result: check it before you use it');
}

// Tool choice, result and editing

function openTools(c) {
  if (!hasText(c)) {
    notice('This card has no text to change.', true);
    return;
  }
  const tools = S.tools || [];
  const d = { type: 'tools', card: c, tools };
  const list = el('div', 'list');
  tools.forEach((t, i) => list.append(choiceButton(i < 9 ? i + 1 + ' · ' + t.label : t.label, () => runTool(d, i))));
  list.append(choiceButton('E · Edit by hand', () => startEdit(d)));
  // Sixteen choices: four to a row, so that they fit the panel.
  showDialog(d, 'Change the text', list,
    hintEl('Press 1 to 9 or E, or click · [esc] cancel · Done on this computer at once; the original card is not changed.'))
    .classList.add('wide');
}

async function runTool(d, i) {
  const t = d.tools[i];
  if (!t) return;
  const r = await call('do', { what: 'tool', id: d.card.id, word: t.code }, stillOpen(d));
  if (P.dlg !== d) return;
  if (!r.ok || !r.text) closeDialog();
  else openResult(r.text, 'Text tool', 'Result');
}

function openResult(text, origin, title) {
  const d = { type: 'result', text, origin };
  const out = el('div', 'out', text);
  const acts = el('div', 'acts');
  const use = choiceButton('Paste it', () => finish(text, origin, 'useText'));
  use.className = 'main';
  acts.append(use, choiceButton('Keep as a new card', () => finish(text, origin, 'keepText')));
  showDialog(d, title, out, acts,
    hintEl('[enter] paste it · [primary+enter] keep it as a new card · [esc] throw it away. The original card is not changed.'));
}

// The most bytes a request to the core may carry.
const MAX_REQUEST = 1048576;

// Uses (pastes) or keeps a text as a new card; after keeping, the strip
// shows the new card first. A text too long to send keeps its dialog open.
async function finish(text, origin, what) {
  const fields = { what, q: text, name: origin };
  if (new TextEncoder().encode(JSON.stringify(fields)).length > MAX_REQUEST) {
    notice('This text is too long to paste or keep from here. Copy a shorter part of it.', true);
    return;
  }
  closeDialog();
  const r = await call('do', fields);
  if (what === 'keepText' && r.ok) load(false);
}

async function startEdit(d) {
  const c = d.card;
  let text = c.preview || '';
  if (!previewWhole(c)) {
    // Without its whole text the card is not edited: a shortened text
    // would be kept as if it were whole.
    const r = await call('full', { id: c.id }, stillOpen(d));
    if (P.dlg !== d) return;
    if (!r.ok || typeof r.text !== 'string' || !r.text) {
      closeDialog();
      return;
    }
    text = r.text;
  }
  const e = { type: 'edit' };
  e.area = el('textarea');
  e.area.rows = 8;
  e.area.spellcheck = true;
  e.area.value = text;
  e.area.setAttribute('aria-label', 'The text to paste or keep');
  const acts = el('div', 'acts');
  const use = choiceButton('Paste it', () => finishEdit(e, 'useText'));
  use.className = 'main';
  acts.append(use, choiceButton('Keep as a new card', () => finishEdit(e, 'keepText')));
  showDialog(e, 'Edit, then paste or keep', e.area, acts,
    hintEl('[primary+enter] paste it · [esc] cancel. The original card is not changed.'));
  e.area.focus();
  e.area.setSelectionRange(0, 0);
  e.area.scrollTop = 0;
}

function finishEdit(d, what) {
  const text = d.area.value;
  if (!text.trim()) return;
  finish(text, 'Edited', what);
}

// Blanks

function openBlanks(c) {
  const d = { type: 'blanks', card: c, fields: [] };
  const form = el('div');
  for (const name of c.blanks) {
    const label = el('label', '', name);
    const input = el('input');
    input.type = 'text';
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('autocorrect', 'off');
    label.append(input);
    form.append(label);
    d.fields.push([name, input]);
  }
  d.submit = () => {
    const fill = {};
    for (const [name, input] of d.fields) fill[name] = input.value;
    closeDialog();
    call('do', { what: 'paste', id: c.id, fill });
  };
  showDialog(d, 'Fill in, then press ' + chord('enter'), form, hintEl('[enter] paste · [esc] cancel'));
  if (d.fields.length) d.fields[0][1].focus();
}

// Board

function openBoard(c) {
  const boards = settings().boards || [];
  const d = { type: 'board', card: c };
  const put = async (name) => {
    closeDialog();
    await call('do', { what: 'board', id: c.id, word: name });
    load(true);
  };
  let list = null;
  if (boards.length) {
    list = el('div', 'list');
    boards.forEach((b, i) => list.append(choiceButton(i + 1 + ' · ' + b, () => put(b))));
  }
  const label = el('label', '', boards.length ? 'or a new board' : 'Name of the new board');
  const input = el('input');
  input.type = 'text';
  // 30 characters, not 30 UTF-16 units (an emoji is two of those).
  input.addEventListener('input', (e) => {
    const cut = Array.from(input.value).slice(0, 30).join('');
    if (!e.isComposing && cut !== input.value) input.value = cut;
  });
  input.placeholder = 'for example  Bank, Addresses, Replies';
  label.append(input);
  d.submit = () => {
    const name = input.value.trim();
    if (name) put(name);
  };
  showDialog(d, 'Put this card on a board', list, label,
    hintEl('[enter] save · [esc] cancel' + (boards.length ? ' · or click a board' : '')));
  input.focus();
}
