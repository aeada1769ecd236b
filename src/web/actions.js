// The selected card's actions for the keyboard and a screen reader. A card
// is an option of a list, which holds no controls of its own, so its
// buttons are the pointer's; the same actions sit in a toolbar beside the
// strip, named by what they do and for which card ("Pin card 3").
// Shift+F10 or the menu key moves the focus into it and back; the arrows
// walk it; Esc and Tab go back to the search. Every action keeps its key.

// [action, its key, its name for card n and card c, shown for card c]
const CARD_ACTIONS = [
  ['paste', 'Enter', (n) => `Paste card ${n}`],
  ['plain', 'Shift+Enter', (n) => `Paste card ${n} as plain text`],
  ['look', 'Space', (n) => `Look at card ${n}`],
  ['choose', 'primary+M', (n) => `Choose card ${n}`],
  ['pin', 'primary+P', (n, c) => (c.pinned ? `Unpin card ${n}` : `Pin card ${n}`)],
  ['board', 'primary+B', (n) => `Put card ${n} on a board`],
  ['stack', 'primary+S', (n, c) => (c.stack > 0 ? `Take card ${n} out of the paste stack` : `Add card ${n} to the paste stack`)],
  ['ai', 'primary+K', (n) => `AI actions for card ${n}`, (c) => aiUsable() && hasText(c)],
  ['tool', 'primary+T', (n) => `Change the text of card ${n}`, hasText],
  ['delete', 'primary+Backspace', (n) => `Delete card ${n}`],
];

let actsEl;

// The toolbar and the line that tells how to reach it.
function buildActions() {
  actsEl = el('div', 'cardacts');
  actsEl.setAttribute('role', 'toolbar');
  actsEl.hidden = true;
  for (const [action, key] of CARD_ACTIONS) {
    const b = el('button');
    b.type = 'button';
    b.dataset.act = action;
    // The key that does the same from the search, told by the screen reader.
    b.setAttribute('aria-keyshortcuts', key.replace('primary', DESKTOP === 'mac' ? 'Meta' : 'Control'));
    b.tabIndex = -1;
    actsEl.append(b);
  }
  actsEl.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || P.dlg) return;
    if (b.dataset.act === 'look') {
      if (P.look) closeLook();
      else openLook();
    } else {
      act(b.dataset.act, P.sel);
    }
  });
  // How to get there, read with the search field.
  const hint = el('span', 'unseen', chord('shift+F10') + " the selected card's buttons");
  hint.id = 'acts-hint';
  return [actsEl, hint];
}

// Names the buttons for the selected card; without cards the toolbar goes.
function drawActions() {
  if (!actsEl) return;
  const c = P.cards[P.sel];
  const had = actsEl.contains(document.activeElement);
  actsEl.hidden = !c;
  if (!c) {
    if (had) keepFocus();
    return;
  }
  const n = P.sel + 1;
  actsEl.setAttribute('aria-label', `Actions for card ${n}`);
  CARD_ACTIONS.forEach(([action, , name, shown], k) => {
    const b = actsEl.children[k];
    b.textContent = name(n, c);
    b.hidden = !!shown && !shown(c);
    if (action === 'choose') b.setAttribute('aria-pressed', String(P.chosen.includes(c.id)));
  });
  // A button that went (the AI's, say) hands the focus to the first.
  if (had && document.activeElement.hidden) focusAction(0);
}

const actionButtons = () => [...actsEl.children].filter((b) => !b.hidden);

function focusAction(k) {
  const all = actionButtons();
  if (!all.length) return;
  const b = all[(k + all.length) % all.length];
  for (const o of actsEl.children) o.tabIndex = o === b ? 0 : -1;
  b.focus({ preventScroll: true });
}

const isActionsKey = (e) => e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey);

// The keys of the toolbar while it has the focus; true when one was its.
// Other keys go on to the panel, with the focus back on the search unless
// they are chords.
function actionsKey(e) {
  if (isActionsKey(e)) {
    if (actsEl.contains(document.activeElement)) keepFocus();
    else if (!actsEl.hidden) focusAction(0);
    return true;
  }
  if (!actsEl.contains(document.activeElement)) return false;
  const all = actionButtons();
  const at = all.indexOf(document.activeElement);
  switch (e.key) {
    case 'ArrowRight':
    case 'ArrowDown':
      focusAction(at + 1);
      return true;
    case 'ArrowLeft':
    case 'ArrowUp':
      focusAction(at - 1);
      return true;
    case 'Home':
      focusAction(0);
      return true;
    case 'End':
      focusAction(all.length - 1);
      return true;
    case 'Enter':
    case ' ':
      document.activeElement.click();
      return true;
    case 'Escape':
    case 'Tab':
      keepFocus();
      return true;
  }
  if (!MODIFIERS.includes(e.key) && !commandKey(e)) keepFocus();
  return false;
}
