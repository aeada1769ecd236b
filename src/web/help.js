// The settings window's Help section: one builder per box.

function buildHelp(s) {
  heading(s, 'Help', () => {
    const label = S.shortcut || '';
    const cut = label.indexOf(' (');
    return 'Press ' + (cut >= 0 ? label.slice(0, cut) : label) + ' in any app to open the history. Help: ' + (S.support || '');
  });
  s.append(panelKeysBox(), fillInBox(), stackBox(), missingBox());
}

// The panel's keys, each a chord by its keys' names, or a word in bold.
function panelKeysBox() {
  const b = box('In the history');
  const t = el('table', 'table keys');
  for (const [k, text] of [
    ['type', 'Typing searches the text, file names, words in pictures, the app it came from, or "image", "screenshot", "file".'],
    ['← →', 'Move from card to card.'],
    ['enter', 'Paste the selected card into the app you were using.'],
    ['shift+enter', 'Paste it as plain text, without formatting; on a picture, paste the words read in it.'],
    ['quickPaste', 'Paste one of the first nine cards at once.'],
    ['primary+T', 'Change the text: capitals, tidy, sort, pull out links, or edit it by hand.'],
    ['space', 'Look at the whole card; [space] or [esc] closes it again.'],
    ['primary+P', 'Pin the card, so it is always kept.'],
    ['primary+B', 'Put the card on a board. [control+option+1] to [control+option+9] open a board from any app.'],
    ['primary+K', 'AI: fix, rewrite, translate or pull out the details.'],
    ['primary+M', 'Choose several cards; then [enter] pastes them as one, in the order chosen.'],
    ['drag', 'Drag a card into another app to drop its text or files there.'],
    ['primary+backspace', 'Delete the card.'],
  ]) {
    const tr = el('tr');
    const kd = el('td');
    kd.append(k === 'type' || k === 'drag' ? el('b', '', k) : el('kbd', '', chord(k)));
    const td = el('td');
    td.append(caps(text));
    tr.append(kd, td);
    t.append(tr);
  }
  b.append(t);
  return b;
}

function fillInBox() {
  const b = box('Fill-in cards');
  b.append(textBlock('Write names in curly brackets into a pinned text, such as {name} or {order number}: when you paste it, you are asked for each of them. {date} and {time} fill themselves in.'));
  return b;
}

function stackBox() {
  const b = box('Paste stack: several things, in order');
  b.append(textBlock(SAY.stackHelp));
  return b;
}

function missingBox() {
  const b = box('Something missing?');
  b.append(row('Tell us what you would like the app to do. It opens an e-mail in your own mail app.', null,
    actionButton('Request a feature…', 'feature', 'main')));
  return b;
}
