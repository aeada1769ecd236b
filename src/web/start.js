// Draws the view the address names: the panel, or the settings window.

document.body.append(noticeEl, warningsEl);
if (VIEW === 'panel') {
  buildPanel();
  applyLook();
  window.cbOpen = cbOpen;
  window.cbRefresh = cbRefresh;
  cbOpen(START_BOARD);
  // The desktop shell holds the keys typed before now and hands them over.
  window.webkit?.messageHandlers?.panelReady?.postMessage('');
} else {
  buildSettings();
  applyLook();
  call('state').then(drawSettings);
  setInterval(poll, 3000);
  document.addEventListener('visibilitychange', poll);
}
