// What the files of the desktop backend share with each other. Main thread
// unless marked otherwise.
#pragma once
#include <cstdint>
#include <string>

namespace desktop {

// Before the process ends: hands what we own of the clipboard to a running
// clipboard manager.
void handOverClipboard();

// Any thread: how many times another client has asked for what we serve on
// the clipboard (a paste reads it so).
int64_t clipboardFetches();

// The data folder, as start-up named it when it claimed the instance; the
// windows keep their places there.
const std::string& dataFolder();

}  // namespace desktop
