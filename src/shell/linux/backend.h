// The desktop backend: the platform layer on GTK 3 and X11, one group a file:
//   loop.cc       the main thread on the GLib main loop, the one instance
//   clipboard.cc  the clipboard on the X CLIPBOARD selection (selection.h)
//   ui.cc         the panel and the settings window, with web views
//   menu.cc       the tray (an AppIndicator)
//   keyboard.cc   hot keys, input and the paste chord (keymap.h)
//   workspace.cc  the front application, screens, addresses, alerts
// Everything but the calls marked "any thread" in platform.h runs on the
// main thread, the one that chose the backend.
#pragma once
#include <string>

#include "shell/platform.h"

namespace desktop {

// Its quit hands our clipboard to a clipboard manager on X.
platform::MainThread* newMainThread();
// Where the tray's icons are, for the program at that path.
std::string iconFolderOf(const std::string& program);
platform::Clipboard* newClipboard();
// The windows remember their places in that file.
platform::Windows* newWindows(const std::string& placesFile);
// The tray's icons are looked for in that folder first.
platform::Tray* newTray(const std::string& iconFolder);
platform::Keys* newKeys();
platform::Workspace* newWorkspace();

}  // namespace desktop
