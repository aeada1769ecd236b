// The history panel: the bar with the search, tabs and information, the
// strip of cards, the key hints, the look view; acting on cards by keyboard,
// mouse and drag; cbOpen and cbRefresh, which the shell calls.

const BLANK = /\{([A-Za-z][A-Za-z0-9 _-]{0,30})\}/g;
const PIN_SVG = '<svg viewBox="0 0 16 16"><path d="M6 1.8h4l-.6 4.4 2.6 2.3v1.2H8.7V15L8 15.7 7.3 15V9.7H4V8.5l2.6-2.3z" stroke-linejoin="round"/></svg>';
const SEARCH_SVG = '<svg viewBox="0 0 16 16" fill="none" stroke-width="1.8" stroke-linecap="round"><circle cx="7" cy="7" r="4.8"/><path d="M10.6 10.6 14 14"/></svg>';

const P = {
  search: '',
  tab: 0,
  cards: [],
  total: 0,
  sel: 0,
  chosen: [],      // card ids in the order chosen
  look: null,      // { id } while the look view is open
  dlg: null,       // the open dialog, or null
  dlgFrom: null,   // the card's action that opened it, which gets the focus back
  full: new Map(), // whole texts fetched ahead for dragging
  aiLang: '',
  listSeq: 0,      // the newest list request
  shownSeq: 0,     // the newest list reply drawn
  listDone: 0,     // listSeq once its reply came
  held: [],        // keys waiting for the newest list
  owed: 0,         // the number of the show whose cards were not drawn yet
  owedAfter: 0,    // listSeq when that show began: its lists come after
  steps: null,     // when that show's steps came (performance.now())
  hover: null,
  stripKey: '',    // what the strip was drawn from
  noIcon: new Set(), // applications whose icon the core does not have
};

let panelEl, searchEl, imeEl, tabsEl, infoEl, stripEl, lookEl, veilEl;

function buildPanel() {
  panelEl = el('div');
  panelEl.id = 'panel';
  const bar = el('div', 'bar');
  searchEl = el('div', 'search');
  tabsEl = el('div', 'tabs');
  infoEl = el('div', 'info');
  bar.append(searchEl, tabsEl, infoEl);
  // A list of cards a screen reader can follow: the search field stays
  // focused and points at the selected card.
  stripEl = el('div', 'strip');
  stripEl.id = 'strip';
  stripEl.setAttribute('role', 'listbox');
  stripEl.setAttribute('aria-label', 'Cards');
  lookEl = el('div', 'look');
  lookEl.hidden = true;
  veilEl = el('div', 'veil');
  veilEl.hidden = true;
  // Holds the keyboard focus, so that an input method can compose the
  // search (Chinese, Japanese, Korean); plain keys never reach it.
  imeEl = el('input', 'ime');
  imeEl.setAttribute('aria-label', 'Search');
  imeEl.setAttribute('role', 'combobox');
  imeEl.setAttribute('aria-controls', 'strip');
  imeEl.setAttribute('aria-expanded', 'true');
  imeEl.setAttribute('aria-autocomplete', 'list');
  imeEl.setAttribute('aria-describedby', 'hints acts-hint');
  imeEl.autocomplete = 'off';
  imeEl.spellcheck = false;
  imeEl.addEventListener('input', (e) => (e.isComposing ? drawSearch(imeEl.value) : takeComposed()));
  imeEl.addEventListener('compositionend', takeComposed);
  panelEl.append(bar, stripEl, ...buildActions(), buildTold(), keyHints(), lookEl, veilEl, imeEl);
  document.body.append(panelEl);

  tabsEl.addEventListener('click', (e) => {
    const t = e.target.closest('.tab');
    if (!t || P.dlg) return;
    P.tab = Number(t.dataset.i);
    closeLook();
    load(false);
  });
  stripEl.addEventListener('click', onCardClick);
  stripEl.addEventListener('wheel', onWheel, { passive: false });
  stripEl.addEventListener('mouseover', onHover);
  stripEl.addEventListener('dragstart', onDragStart);
  // Links in the look view are shown, never followed inside the panel.
  lookEl.addEventListener('click', (e) => {
    if (e.target.closest('a')) e.preventDefault();
  });
  // An icon the core does not have is not asked for again.
  stripEl.addEventListener('error', (e) => {
    if (!e.target.matches('img.appicon')) return;
    P.noIcon.add(e.target.dataset.app);
    e.target.remove();
  }, true);
  document.addEventListener('keydown', onPanelKey);
}

// The line of key hints under the strip.
function keyHints() {
  const hints = el('div', 'hints');
  hints.id = 'hints';
  for (const h of ['[enter] paste', '[shift+enter] paste as plain text', '[quickPaste] quick paste', '[space] look',
    '[primary+P] pin', '[primary+B] board', '[primary+K] AI', '[primary+M] or the round tick: choose several',
    '[primary+S] paste stack', '[primary+backspace] delete', '[tab] next board', '[primary+,] settings', '[esc] close']) {
    const s = el('span');
    s.append(caps(h));
    hints.append(s);
  }
  return hints;
}

function tabList() {
  const boards = settings().boards || [];
  return [{ label: 'All' }, { label: 'Pinned', pinned: true }, ...boards.map((b) => ({ label: b, board: b }))];
}

function currentTab() {
  const tabs = tabList();
  if (P.tab >= tabs.length || P.tab < 0) P.tab = 0;
  return tabs[P.tab];
}

const aiUsable = () => !!(S && S.aiReady && settings().ai);
const hasText = (c) => c.kind === 'text' || !!c.words;

// A text card's preview is its whole text when nothing was trimmed or cut
// from it: then it has as many characters as the card.
const previewWhole = (c) => c.kind === 'text' && chars(c.preview) === c.chars;

// Reloads the strip; keep holds the selected card by its id, or, when that
// card is gone, the place given in at. Keys that act on a card wait for the
// newest list (see onPanelKey).
async function load(keep, at = 0) {
  const tab = currentTab();
  const seq = ++P.listSeq;
  const r = await call('list', { q: P.search, pinned: !!tab.pinned, board: tab.board || '' });
  if (P.owed && seq > P.owedAfter) P.steps.replied ??= performance.now();
  // A reply older than one already drawn would show the strip for an older search.
  if (r.ok && seq >= P.shownSeq) draw(r, seq, keep, at);
  if (seq !== P.listSeq) return;
  P.listDone = seq;
  // Keys held for a list that did not come would act on cards not chosen.
  const held = P.held;
  P.held = [];
  if (r.ok) held.forEach(onPanelKey);
}

function draw(r, seq, keep, at) {
  P.shownSeq = seq;
  const before = keep ? P.cards[P.sel] : null;
  P.cards = Array.isArray(r.items) ? r.items : [];
  P.total = Number(r.total) || 0;
  if (before) {
    const i = P.cards.findIndex((c) => c.id === before.id);
    P.sel = i >= 0 ? i : at;
  } else {
    P.sel = 0;
  }
  if (P.sel > P.cards.length - 1) P.sel = Math.max(0, P.cards.length - 1);
  const listed = new Set(P.cards.map((c) => c.id));
  P.chosen = P.chosen.filter((id) => listed.has(id));
  drawPanel();
  if (seq === P.listSeq) tellStrip();  // an older search's list is not told
  if (P.owed && seq > P.owedAfter) {
    // Painted by the second frame from here: in a desktop shell, which
    // answers to panelReady, the program learns that the show's cards are
    // on the screen, and how long each step took from the show's start.
    const open = P.owed;
    const steps = P.steps;
    steps.built = performance.now();
    P.owed = 0;
    if (window.webkit?.messageHandlers?.panelReady) {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        steps.painted = performance.now();
        const word = ['replied', 'built', 'painted'].map((k) => k + ' ' + (steps[k] - steps.opened).toFixed(1)).join(' ');
        call('do', { what: 'drawn', value: open, word });
      }));
    }
  }
}

function infoText() {
  let prefix = '';
  if (P.chosen.length) prefix = P.chosen.length + ' chosen: ' + chord('enter') + ' pastes them as one · ';
  else if (S && S.collecting) prefix = 'Collecting: ' + (S.stackLeft || 0) + ' in the stack · ';
  else if (S && S.stackLeft > 0) prefix = 'Paste stack: ' + S.stackLeft + ' left (' + chord('control+command+V') + ') · ';
  const n = P.cards.length;
  const count = n < P.total ? n + ' of ' + P.total : P.total + plural(P.total, ' card', ' cards');
  return prefix + count;
}

function emptyText() {
  const tab = currentTab();
  if (P.search) return 'Nothing matches “' + P.search + '”.';
  if (tab.board) return 'Nothing on this board yet. Press ' + chord('primary+B') + ' on a card to put it here.';
  if (tab.pinned) return 'No pinned cards yet. Press ' + chord('primary+P') + ' on a card to pin it.';
  return 'Nothing copied yet. Copy something and it appears here.';
}

// The search, with the text an input method is still composing.
function drawSearch(composing) {
  searchEl.innerHTML = SEARCH_SVG;
  if (P.search || composing) {
    searchEl.append(el('span', 'q', P.search));
    if (composing) searchEl.append(el('span', 'pre', composing));
    searchEl.append(el('span', 'caret'));
  } else {
    searchEl.append(el('span', 'ph', 'Type to search'));
  }
}

// Text that an input method finished goes into the search.
function takeComposed() {
  const text = imeEl.value;
  imeEl.value = '';
  if (text) setSearch(P.search + text);
  else drawSearch('');
}

function keepFocus() {
  if (!P.dlg && document.activeElement !== imeEl) imeEl.focus({ preventScroll: true });
}

function drawPanel() {
  if (!panelEl) return;
  applyLook();
  const tab = currentTab();
  drawSearch(imeEl.value);
  tabsEl.replaceChildren(...tabList().map((t, i) => {
    const on = t === tab || i === P.tab;
    const b = el('button', 'tab' + (on ? ' on' : ''), t.label);
    if (on) b.setAttribute('aria-current', 'true');
    b.dataset.i = i;
    b.tabIndex = -1;
    return b;
  }));
  infoEl.textContent = infoText();
  if (!P.cards.length) {
    drawing++;
    P.stripKey = '';
    stripEl.replaceChildren(el('div', 'empty', emptyText()));
  } else {
    const key = JSON.stringify([P.cards, P.total, P.search, aiUsable()]);
    // The same cards as the strip shows (the panel opened again with nothing
    // copied meanwhile): the strip stays, with what time and choosing changed.
    if (key === P.stripKey) freshenCards();
    else drawCards(key);
  }
  showSelected();
}

// The ages and the chosen cards of a strip that stays.
function freshenCards() {
  for (const card of stripEl.children) {
    const i = Number(card.dataset.i);
    const c = P.cards[i];
    const ageEl = card.querySelector('.age');
    const now = age(c.ts);
    if (ageEl.textContent === now) continue;
    ageEl.textContent = now;
    card.setAttribute('aria-label', cardName(c, i, P.chosen.indexOf(c.id)));
  }
  if (P.chosen.length || stripEl.querySelector('.card.chosen')) markChosen();
}

// The cards in view come first, at once; the rest follow a few frames later
// so that a long strip shows without waiting for cards out of sight.
let drawing = 0;
function drawCards(key) {
  const gen = ++drawing;
  P.stripKey = key;
  const first = Math.max(24, P.sel + 12);
  stripEl.innerHTML = P.cards.slice(0, first).map(cardHTML).join('');
  const marks = searchPattern();
  markMatches(stripEl.children, marks);
  const more = (from) => {
    if (gen !== drawing || from >= P.cards.length) return;
    const to = from + 60;
    stripEl.insertAdjacentHTML('beforeend', P.cards.slice(from, to).map((c, k) => cardHTML(c, from + k)).join(''));
    markMatches(Array.prototype.slice.call(stripEl.children, from), marks);
    if (P.sel >= from && P.sel < to) showSelected();
    requestAnimationFrame(() => more(to));
  };
  // Once the cards in view are painted.
  requestAnimationFrame(() => requestAnimationFrame(() => more(first)));
}

// What the search matched, as one pattern that ignores letter case; null
// without a search.
function searchPattern() {
  const words = P.search.toLowerCase().split(/\s+/u).filter(Boolean);
  if (!words.length) return null;
  words.sort((a, b) => b.length - a.length);  // the longest match first
  return new RegExp(words.map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|'), 'giu');
}

// Marks the matches in the cards' bodies and application names by splitting
// their text nodes: what a card holds stays text, whatever it is.
function markMatches(cards, pattern) {
  if (!pattern) return;
  for (const card of cards) {
    for (const part of card.querySelectorAll('.body:not(.pic), .app')) {
      const walk = document.createTreeWalker(part, NodeFilter.SHOW_TEXT);
      const nodes = [];
      while (walk.nextNode()) nodes.push(walk.currentNode);
      for (const node of nodes) markText(node, pattern);
    }
  }
}

function markText(node, pattern) {
  const text = node.nodeValue;
  const pieces = [];
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    if (!m[0]) continue;
    if (m.index > last) pieces.push(document.createTextNode(text.slice(last, m.index)));
    pieces.push(el('mark', '', m[0]));
    last = m.index + m[0].length;
  }
  if (!pieces.length) return;
  if (last < text.length) pieces.push(document.createTextNode(text.slice(last)));
  node.replaceWith(...pieces);
}

// The icon of the card's application, from the core, which finds it in the
// desktop's icon theme.
function appIconHTML(c) {
  if (!c.bundle || P.noIcon.has(c.bundle)) return '';
  const src = '/icon/' + encodeURIComponent(c.bundle) + '?k=' + encodeURIComponent(KEY);
  return `<img class="appicon" alt="" draggable="false" data-app="${esc(c.bundle)}" src="${esc(src)}">`;
}

function kindLabel(c) {
  if (c.shot) return 'Screenshot';
  if (c.kind === 'image') return 'Image';
  if (c.kind === 'files') {
    const n = (c.files || []).length;
    return n > 1 ? n + ' files' : 'File';
  }
  if (c.blanks && c.blanks.length) return 'Fill-in';
  return 'Text';
}

function age(ts) {
  const s = Math.max(0, Math.floor(Date.now() / 1000 - (Number(ts) || 0)));
  if (s < 60) return 'now';
  if (s < 3600) return Math.floor(s / 60) + ' min';
  if (s < 86400) return Math.floor(s / 3600) + ' h';
  return Math.floor(s / 86400) + ' d';
}

const folderOf = (path) => {
  const i = path.lastIndexOf('/');
  return i > 0 ? path.slice(0, i) : '/';
};
const baseName = (path) => path.slice(path.lastIndexOf('/') + 1) || path;
const imgURL = (id) => '/img/' + encodeURIComponent(id) + '?k=' + encodeURIComponent(KEY);

function footText(c) {
  if (c.board) return c.board;
  if (c.kind === 'image') return (c.w || 0) + ' × ' + (c.h || 0) + (c.words ? ' · words read' : '');
  if (c.kind === 'files') return Array.from(folderOf((c.files || [''])[0] || '')).slice(-28).join('');
  return fmt(c.chars) + plural(c.chars, ' character', ' characters') + (c.rich ? ' · formatted' : '');
}

// A long strip is drawn from one piece of markup: far quicker than making
// each element by hand. Every text from the core goes through esc.
const esc = (t) => String(t).replace(/[&<>"']/g, (ch) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[ch]);

// The card's buttons are for the pointer; the keys in the hint line do the
// same. A card is an option of a list, which holds no controls of its own,
// so they are kept out of the keyboard's and the screen reader's way.
function cardButton(cls, act, title, inner) {
  return `<span class="${cls}" data-act="${act}" title="${title}" aria-hidden="true">${inner}</span>`;
}

function footButton(act, text, title) {
  return ' ' + cardButton('fb', act, title, text);
}

// The text of the card's body as it shows.
function bodyWords(c) {
  if (c.kind === 'image') return '';
  if (c.kind === 'files') return (c.files || []).map(baseName).join(' ');
  return c.pinned ? (c.preview || '').replace(BLANK, '$1') : c.preview || '';
}

// A card's name is the words it shows, in order (so that it can be called
// by them), then its state: cards out of sight are not laid out, so the name
// is given rather than left to be read from them.
function cardName(c, i, chosenAt) {
  const words = [chosenAt >= 0 ? 'Chosen ' + (chosenAt + 1) + ',' : '', i < 9 ? chord('primary+' + (i + 1)) : '',
    kindLabel(c), c.app || '', c.stack > 0 ? String(Number(c.stack)) : '', age(c.ts), bodyWords(c), footText(c),
    aiUsable() && hasText(c) ? 'AI' : '', hasText(c) ? 'T' : '', 'Aa ✕'];
  if (c.pinned) words.push(', pinned');
  if (c.stack > 0) words.push(', number ' + Number(c.stack) + ' in the paste stack');
  return words.map((w) => w.replace(/\s{2,}/g, ' ').trim()).filter(Boolean).join(' ').replace(/ ,/g, ',');
}

function bodyHTML(c) {
  if (c.kind === 'image') {
    return `<div class="body pic"><img loading="lazy" draggable="false" alt="" src="${esc(imgURL(c.id))}"></div>`;
  }
  if (c.kind === 'files') {
    return '<div class="body files">' + (c.files || []).map((f) => `<div>${esc(baseName(f))}</div>`).join(' ') + '</div>';
  }
  const text = c.preview || '';
  if (!c.pinned) return `<div class="body">${esc(text)}</div>`;
  let html = '';
  let last = 0;
  for (const m of text.matchAll(BLANK)) {
    html += esc(text.slice(last, m.index)) + `<span class="blank">${esc(m[1])}</span>`;
    last = m.index + m[0].length;
  }
  return `<div class="body">${html}${esc(text.slice(last))}</div>`;
}

// The badges of the first nine cards: the chords that paste them.
const QUICK_BADGES = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => esc(chord('primary+' + n)));

function cardHTML(c, i) {
  const chosenAt = P.chosen.indexOf(c.id);
  const cls = 'card' + (i === P.sel ? ' sel' : '') + (chosenAt >= 0 ? ' chosen' : '');
  const meta = esc(footText(c));
  return `<div class="${cls}" data-i="${i}" id="card-${i}" role="option" aria-selected="${i === P.sel}" ` +
    `aria-posinset="${i + 1}" aria-setsize="${Math.max(P.total, P.cards.length)}" aria-label="${esc(cardName(c, i, chosenAt))}" ` +
    `draggable="${c.kind !== 'image'}"><div class="head">` +
    cardButton('tick' + (chosenAt >= 0 ? ' on' : ''), 'choose', 'Choose this card, to paste several as one',
      chosenAt >= 0 ? chosenAt + 1 : '') + ' ' +
    (i < 9 ? `<span class="cmdn" aria-hidden="true">${QUICK_BADGES[i]}</span> ` : '') +
    `<span class="kind">${esc(kindLabel(c))}</span> ${appIconHTML(c)}<span class="app" title="${esc(c.app || '')}">${esc(c.app || '')}</span> ` +
    (c.stack > 0 ? `<span class="stk" title="Place in the paste stack">${Number(c.stack)}</span> ` : '') +
    `<span class="age">${age(c.ts)}</span> ` +
    cardButton('pin' + (c.pinned ? ' on' : ''), 'pin', c.pinned ? 'Unpin' : 'Pin', PIN_SVG) +
    '</div> ' + bodyHTML(c) +
    ` <div class="foot"><span class="meta" title="${meta}">${meta}</span>` +
    (aiUsable() && hasText(c) ? footButton('ai', 'AI', 'AI: fix, rewrite, translate, pull out details') : '') +
    (hasText(c) ? footButton('tool', 'T', 'Change the text: capitals, tidy, sort, pull out links, edit by hand') : '') +
    footButton('plain', 'Aa', 'Paste as plain text') + footButton('delete', '✕', 'Delete') + '</div></div>';
}

// Marks the selected card and scrolls it into view, as little as needed.
function showSelected() {
  for (const c of stripEl.querySelectorAll('.card.sel')) {
    c.classList.remove('sel');
    c.setAttribute('aria-selected', 'false');
  }
  const card = stripEl.children[P.sel];
  drawActions();
  if (!card || !card.classList.contains('card')) {
    imeEl.removeAttribute('aria-activedescendant');
    return;
  }
  card.classList.add('sel');
  card.setAttribute('aria-selected', 'true');
  imeEl.setAttribute('aria-activedescendant', card.id);
  const s = stripEl.getBoundingClientRect();
  const r = card.getBoundingClientRect();
  const pad = 14;
  if (r.left < s.left + pad) stripEl.scrollLeft -= s.left + pad - r.left;
  else if (r.right > s.right - pad) stripEl.scrollLeft += r.right - (s.right - pad);
}

// Shows the chosen cards again without drawing the strip anew.
function markChosen() {
  for (const card of stripEl.querySelectorAll('.card')) {
    const at = P.chosen.indexOf(P.cards[Number(card.dataset.i)].id);
    card.classList.toggle('chosen', at >= 0);
    const tick = card.querySelector('.tick');
    tick.classList.toggle('on', at >= 0);
    tick.textContent = at >= 0 ? String(at + 1) : '';
    const i = Number(card.dataset.i);
    card.setAttribute('aria-label', cardName(P.cards[i], i, at));
  }
  infoEl.textContent = infoText();
  drawActions();
}

function select(i) {
  if (!P.cards.length) return;
  P.sel = Math.max(0, Math.min(i, P.cards.length - 1));
  showSelected();
  if (P.look) openLook();
}

// ---------------------------------------------------------------- acting on cards

async function act(action, i) {
  const c = P.cards[i];
  if (!c) return;
  // A paste while cards are chosen pastes them all; paste as plain text
  // keeps to its own card.
  if (action === 'paste' && P.chosen.length) {
    const ids = P.chosen.slice();
    P.chosen = [];
    markChosen();
    call('do', { what: 'pasteMany', ids });
    return;
  }
  switch (action) {
    case 'paste':
      if (c.blanks && c.blanks.length) openBlanks(c);
      else call('do', { what: 'paste', id: c.id });
      return;
    case 'plain':
      call('do', { what: 'pastePlain', id: c.id });
      return;
    case 'choose': {
      const at = P.chosen.indexOf(c.id);
      if (at >= 0) P.chosen.splice(at, 1);
      else P.chosen.push(c.id);
      markChosen();
      return;
    }
    case 'board': openBoard(c); return;
    case 'ai': openAI(c); return;
    case 'tool': openTools(c); return;
    case 'pin':
    case 'delete':
    case 'stack':
      await call('do', { what: action, id: c.id });
      // After a delete the card that took its place is selected.
      load(true, i);
  }
}

function onCardClick(e) {
  if (P.dlg) return;
  const card = e.target.closest('.card');
  if (!card) return;
  const i = Number(card.dataset.i);
  select(i);
  const button = e.target.closest('[data-act]');
  if (button) act(button.dataset.act, i);
  else act(commandKey(e) ? 'choose' : 'paste', i);
  keepFocus();
}

function onWheel(e) {
  if (Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
  e.preventDefault();
  stripEl.scrollLeft += e.deltaMode === 1 ? e.deltaY * 16 : e.deltaY;
}

// Over a long text card, its whole text is fetched ahead for dragging.
function onHover(e) {
  const card = e.target.closest('.card');
  if (!card || card === P.hover) return;
  P.hover = card;
  const c = P.cards[Number(card.dataset.i)];
  if (!c || c.kind !== 'text' || previewWhole(c) || P.full.has(c.id)) return;
  P.full.set(c.id, null);  // asked for
  call('full', { id: c.id }, () => false).then((r) => {
    if (r.ok && typeof r.text === 'string') P.full.set(c.id, r.text);
    else P.full.delete(c.id);
  });
}

// A file address: the path escaped as a URI; # and ? are escaped too, as they
// would otherwise end the path.
const fileURL = (path) => 'file://' + encodeURI(path).replace(/#/g, '%23').replace(/\?/g, '%3F');

function onDragStart(e) {
  const card = e.target.closest('.card');
  const c = card && P.cards[Number(card.dataset.i)];
  if (!c || c.kind === 'image') {
    e.preventDefault();
    return;
  }
  const dt = e.dataTransfer;
  if (c.kind === 'files') {
    const files = c.files || [];
    dt.setData('text/uri-list', files.map(fileURL).join('\r\n'));
    dt.setData('text/plain', files.join('\n'));
  } else {
    // A shortened preview is never dragged out as if it were the text.
    const text = previewWhole(c) ? c.preview : P.full.get(c.id);
    if (typeof text !== 'string') {
      e.preventDefault();
      return;
    }
    dt.setData('text/plain', text);
  }
  dt.effectAllowed = 'copy';
}

// ---------------------------------------------------------------- keyboard

function digitOf(e) {
  const m = /^(?:Digit|Numpad)([0-9])$/.exec(e.code || '');
  if (m) return Number(m[1]);
  return /^[0-9]$/.test(e.key) ? Number(e.key) : -1;
}

// The letter of the key, by its place on the keyboard as with the digits,
// so that shortcuts work under any layout.
function letterOf(e) {
  const m = /^Key([A-Z])$/.exec(e.code || '');
  if (m) return m[1].toLowerCase();
  return e.key.length === 1 ? e.key.toLowerCase() : '';
}

// Keys typed ahead of the list act on the list for what was typed: while a
// list is on its way, every key but the search's own waits for it, and
// those after a waiting key wait too, so that they keep their order.
const MODIFIERS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'];
const editsSearch = (e) => !e.ctrlKey && !e.metaKey && !e.altKey &&
  (e.key === 'Backspace' || (e.key !== ' ' && Array.from(e.key).length === 1));

function onPanelKey(e) {
  if (e.isComposing) return;
  if (P.listDone !== P.listSeq && (P.held.length || !editsSearch(e)) && !P.dlg &&
      !MODIFIERS.includes(e.key)) {
    P.held.push({
      key: e.key, code: e.code, shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey,
      altKey: e.altKey, isComposing: false, preventDefault() {}, stopPropagation() {},
    });
    e.preventDefault();
    e.stopPropagation();
    return;
  }
  if (P.dlg) {
    dialogKey(e);
    return;
  }
  if (actionsKey(e)) {
    e.preventDefault();
    e.stopPropagation();
    return;
  }
  if (commandKey(e)) {
    if (!panelCommand(e)) return;
  } else if (e.ctrlKey) {
    return;
  } else if (!panelKey(e)) {
    return;
  }
  e.preventDefault();
  e.stopPropagation();
}

// ⌘ with a key; false leaves it to the system.
function panelCommand(e) {
  if (DESKTOP === 'mac' && e.ctrlKey) return false;
  const d = digitOf(e);
  if (d >= 1) {
    const n = d - 1;
    select(Math.min(n, P.cards.length - 1));
    if (P.cards[n]) act('paste', n);
    return true;
  }
  if (e.key === 'Backspace' || e.key === 'Delete') {
    act('delete', P.sel);
    return true;
  }
  if (e.key === ',' || e.code === 'Comma') {
    call('do', { what: 'settings' });
    return true;
  }
  const action = { p: 'pin', b: 'board', k: 'ai', t: 'tool', m: 'choose', s: 'stack' }[letterOf(e)];
  if (!action) return false;
  act(action, P.sel);
  return true;
}

// A key without ⌘ or Control; false when it is not the panel's.
function panelKey(e) {
  switch (e.key) {
    case 'Escape':
      escape();
      return true;
    case 'ArrowRight':
    case 'ArrowDown':
      select(P.sel + 1);
      return true;
    case 'ArrowLeft':
    case 'ArrowUp':
      select(P.sel - 1);
      return true;
    case 'Enter':
      act(e.shiftKey ? 'plain' : 'paste', P.sel);
      return true;
    case 'PageDown':
    case 'PageUp':
    case 'Home':
    case 'End':
      pageKey(e.key);
      return true;
    case 'Tab': {
      const n = tabList().length;
      currentTab();  // falls back to All when the boards shrank
      P.tab = (P.tab + (e.shiftKey ? n - 1 : 1)) % n;
      closeLook();
      load(false);
      return true;
    }
    case 'Backspace':
      if (P.search) setSearch(Array.from(P.search).slice(0, -1).join(''));
      return true;
    case ' ':
      if (!P.search) {
        if (P.look) closeLook();
        else openLook();
        return true;
      }
      break;
  }
  if (Array.from(e.key).length !== 1) return false;
  setSearch(P.search + e.key);
  return true;
}

// Page keys and Home and End: in the look view they scroll it, as the
// wheel does; over the strip they move by the cards in view, or to the
// first or last card.
function pageKey(key) {
  if (P.look) {
    const page = Math.max(lookEl.clientHeight - 40, 40);
    lookEl.scrollTop = { PageDown: lookEl.scrollTop + page, PageUp: lookEl.scrollTop - page,
      Home: 0, End: lookEl.scrollHeight }[key];
    return;
  }
  const card = stripEl.querySelector('.card');
  const inView = card ? Math.max(1, Math.floor(stripEl.clientWidth / card.offsetWidth)) : 1;
  select({ PageDown: P.sel + inView, PageUp: P.sel - inView, Home: 0, End: P.cards.length - 1 }[key]);
}

function setSearch(text) {
  P.search = text;
  closeLook();
  load(false);
}

function escape() {
  if (P.look) closeLook();
  else if (P.chosen.length) {
    P.chosen = [];
    markChosen();
  } else if (P.search) setSearch('');
  else call('do', { what: 'hide' });
}

// ---------------------------------------------------------------- look view

async function openLook() {
  const c = P.cards[P.sel];
  if (!c) return;
  const look = { id: c.id };
  P.look = look;
  lookEl.replaceChildren();
  lookEl.hidden = false;
  panelEl.classList.add('looking');
  lookEl.scrollTop = 0;
  if (c.kind === 'image') {
    const img = el('img');
    img.src = imgURL(c.id);
    img.alt = '';
    lookEl.append(img);
  } else if (c.kind === 'files') {
    lookEl.textContent = (c.files || []).join('\n');
  } else {
    lookEl.textContent = c.preview || '';
    const r = await call('full', { id: c.id }, () => P.look === look);
    if (P.look !== look) return;
    lookEl.textContent = r.ok && typeof r.text === 'string' ? r.text : '';
    if (r.ok && typeof r.html === 'string') lookEl.replaceChildren(formatted(r.html));
    lookEl.scrollTop = 0;
  }
}

// A card's HTML as text with its bold, italic, underline and links, made anew
// from the parsed document: no other element or attribute is kept, so
// nothing runs and nothing is loaded (a parsed document loads nothing).
const BREAKS = new Set(['BR', 'P', 'DIV', 'LI', 'TR', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'UL', 'OL', 'TABLE']);
const DROPPED = new Set(['HEAD', 'SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'IFRAME', 'OBJECT', 'EMBED', 'SVG', 'MATH', 'TITLE']);
const SAFE_LINK = /^(https?:|mailto:)/i;

function formatted(html) {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const out = document.createDocumentFragment();
  const copy = (from, to, pre) => {
    for (const n of from.childNodes) {
      if (n.nodeType === Node.TEXT_NODE) {
        to.append(pre ? n.nodeValue : n.nodeValue.replace(/\s+/g, ' '));
        continue;
      }
      if (n.nodeType !== Node.ELEMENT_NODE || DROPPED.has(n.tagName.toUpperCase())) continue;
      const tag = n.tagName.toUpperCase();
      const style = n.style || {};
      const weight = style.fontWeight;
      const bold = (tag === 'B' || tag === 'STRONG' || /^H[1-6]$/.test(tag) || weight === 'bold' || Number(weight) >= 600) &&
        weight !== 'normal' && !(Number(weight) > 0 && Number(weight) < 600);
      const italic = tag === 'I' || tag === 'EM' || style.fontStyle === 'italic';
      const href = tag === 'A' ? (n.getAttribute('href') || '').trim() : '';
      let inner = to;
      const wrap = (e) => {
        inner.append(e);
        inner = e;
      };
      if (bold) wrap(el('b'));
      if (italic) wrap(el('i'));
      if (tag === 'U') wrap(el('u'));
      if (SAFE_LINK.test(href)) {
        const a = el('a');
        a.href = href;
        a.title = href;
        wrap(a);
      }
      if (BREAKS.has(tag) && to.lastChild) to.append('\n');
      if (tag !== 'BR') copy(n, inner, pre || tag === 'PRE');
    }
  };
  copy(doc.body, out, false);
  return out;
}

function closeLook() {
  P.look = null;
  if (lookEl) {
    panelEl.classList.remove('looking');
    lookEl.hidden = true;
    lookEl.replaceChildren();
  }
}

// ---------------------------------------------------------------- shell entry points

// open is the show's number, for the report of its cards drawn; 0 when the
// page opens on its own, with no window shown.
async function cbOpen(board, open = 0) {
  // A list is owed from here: keys typed meanwhile wait for it.
  P.listSeq++;
  P.held = [];
  P.owed = open;
  P.owedAfter = P.listSeq;
  P.steps = { opened: performance.now() };
  closeDialog();
  closeLook();
  P.search = '';
  P.sel = 0;
  P.chosen = [];
  P.full.clear();
  stripEl.scrollLeft = 0;
  imeEl.value = '';
  keepFocus();
  // A board's tab needs the boards first; the list's reply brings the rest.
  if (board) await call('state');
  const i = tabList().findIndex((t) => t.board !== undefined && t.board === board);
  P.tab = board && i >= 0 ? i : 0;
  await load(false);
}

function cbRefresh() {
  if (P.dlg) return;
  load(true);
}
