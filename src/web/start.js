// Draws the view the address names: the panel, or the settings window.

document.body.append(noticeEl, warningsEl);
if (VIEW === 'panel') {
  buildPanel();
  applyLook();
  window.cbOpen = cbOpen;
  window.cbRefresh = cbRefresh;
  cbOpen(START_BOARD, START_OPEN);
  // The desktop shell holds the keys typed before now and hands them over.
  window.webkit?.messageHandlers?.panelReady?.postMessage('');
} else {
  buildSettings();
  applyLook();
  call('state').then(drawSettings);
  // Changes made elsewhere are read every 3 s while the window shows, and
  // at once when it shows again; a hidden window sets no timer.
  let pollTimer = 0;
  const pollWhileShown = () => {
    clearInterval(pollTimer);
    pollTimer = document.hidden ? 0 : setInterval(poll, 3000);
  };
  pollWhileShown();
  document.addEventListener('visibilitychange', () => {
    pollWhileShown();
    poll();
  });
}
