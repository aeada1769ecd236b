// Recording a shortcut of one's own in the settings window: the record row,
// and the key press that it turns into a key code, modifiers and a label.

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
      t.append(el('b', '', 'Press the keys now'), ', for example ', el('kbd', '', chord('control+option+C')), '. Esc cancels.');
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
  // The label names the modifiers held in the order ⌃ ⌥ ⇧ ⌘, then the key.
  const held = [[e.ctrlKey, 'control'], [e.altKey, 'option'], [e.shiftKey, 'shift'], [e.metaKey, 'command']];
  const label = chord([...held.filter(([down]) => down).map(([, name]) => name), keyName(e.code)].join('+'));
  stopRecording();
  setting('hotkeyCustom', { key: code, mods, label }).then((r) => {
    if (r.ok) notice('The history now opens with ' + label + '.');
  });
}
