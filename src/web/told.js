// What the panel tells a screen reader besides the focused search field and
// the selected card: which board the strip shows and how many cards it
// holds, politely, whenever the board or the search changes.

let toldEl;
let toldFor = null;  // the board and search last told

function buildTold() {
  toldEl = el('div', 'unseen');
  toldEl.id = 'strip-told';
  toldEl.setAttribute('role', 'status');
  return toldEl;
}

function tellStrip() {
  if (!toldEl) return;
  const tab = currentTab();
  const what = P.tab + '\n' + P.search;
  if (what === toldFor) return;
  toldFor = what;
  const count = P.total + plural(P.total, ' card', ' cards');
  if (!P.cards.length) toldEl.textContent = emptyText();
  else if (P.search) toldEl.textContent = `${tab.label}: ${count} found`;
  else toldEl.textContent = `${tab.label}: ${count}`;
}
