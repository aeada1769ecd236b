// The settings window's Privacy section: one builder per box.

function buildPrivacy(s) {
  heading(s, 'Privacy', SAY.privacyLine);
  s.append(pauseBox());
  // Only X has a primary selection that we read.
  if (DESKTOP === 'linux') s.append(selectionsBox());
  s.append(excludedBox(), clearBox());
}

function pauseBox() {
  const b = box('Pause');
  b.append(switchRow('Stop keeping what I copy, until I switch this off', 'paused', SAY.pauseHint));
  return b;
}

function selectionsBox() {
  const b = box('Selections');
  b.append(switchRow('Keep selections too', 'keepSelections',
    'Text you select becomes a card without copying it. Selecting more of the same text changes that card rather than adding one. The apps below are left out here too.'));
  return b;
}

// The apps whose copies are never kept, and the list to add one from.
function excludedBox() {
  const b = box('Never keep what is copied in these apps',
    'Passwords copied from password managers that mark them as secret are never kept, whatever is listed here.');
  const table = el('table', 'table');
  const add = el('select', 'pick');
  add.setAttribute('aria-label', 'App to add');
  let shown = null;
  onDraw(() => {
    const list = settings().excluded || [];
    // Drawn again only when the list changed, so a focused button stays.
    const key = JSON.stringify(list);
    if (key === shown) {
      // the list is as drawn
    } else if (!list.length) table.replaceChildren(oneRow('No apps listed.', 2));
    else {
      table.replaceChildren(...list.map((a) => {
        const tr = el('tr');
        const td = el('td');
        td.append(el('b', '', a.name || a.bundle), el('small', '', a.bundle));
        const rm = el('td', 'act');
        const remove = el('button', 'btn', 'Remove');
        remove.setAttribute('aria-label', 'Remove ' + (a.name || a.bundle));
        remove.addEventListener('click', () => doAction('include', { word: a.bundle }));
        rm.append(remove);
        tr.append(td, rm);
        return tr;
      }));
    }
    shown = key;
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
  b.append(table, addRow);
  return b;
}

function clearBox() {
  const b = box('Clear the history');
  b.append(
    row('Remove every card that is not pinned', null, clearButton('Clear', '')),
    row('Remove everything, pinned cards too', null, clearButton('Clear all', 'all')));
  return b;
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
