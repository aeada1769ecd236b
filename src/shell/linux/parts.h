// What the files of the desktop backend share with each other. Main thread.
#pragma once

namespace desktop {

// Before the process ends: hands what we own of the clipboard to a running
// clipboard manager.
void handOverClipboard();

}  // namespace desktop
