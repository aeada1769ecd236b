// The keyboard of the desktop backend on X11: hot keys grabbed on the root
// window, input monitors fed by XInput 2 raw events (so they see every key
// and click, whichever window has the focus), the event counts, and posted
// keystrokes through XTest. Main thread, except where a comment says "any
// thread". It keeps its own connection to the X server.
#pragma once
#include <cstdint>
#include <functional>

#include "shell/platform.h"

namespace keys {

void installHotKeyHandler(std::function<void(uint32_t signature, uint32_t id)> handler);
// keyCode is a Mac virtual key code, found in the current layout; modifiers
// are Carbon-style (Command is Super). False when another client holds the
// key (BadAccess) or the layout has no such key. The grab covers every
// combination of Num Lock and Caps Lock.
bool registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                    platform::HotKeyRef* ref);
void unregisterHotKey(platform::HotKeyRef ref);

// Raw events are the whole session's: a global monitor sees the keys and
// clicks of every application, this one's included, so a local monitor has
// nothing left to see and is never called.
platform::MonitorId addMonitor(bool global, uint64_t mask,
                               std::function<void(const platform::InputEvent&)> handler);
void removeMonitor(platform::MonitorId monitor);

// Any thread: key presses (not of modifiers) and left clicks seen so far.
int64_t eventCount(platform::EventSource source, platform::EventType type);

// Any thread: posts a key through XTest. A key with the Command flag is the
// desktop's shortcut chord: Control, and for V into a terminal
// Control+Shift. Before the first key down of a chord it waits (bounded)
// until the window the panel remembered has the focus back, lifts the
// modifiers the user still holds, and puts them back after the key up.
void postKey(platform::EventSource source, int32_t keyCode, bool down, uint64_t flags);

// Any thread: whether keystrokes can be posted (the server has XTest).
bool canPostKeys();

}  // namespace keys
