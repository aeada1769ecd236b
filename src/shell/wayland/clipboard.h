// The clipboard through the compositor's data-control protocol (ext's, else
// wlroots'), on our own connection (display.h). Every copy of another
// client is read whole, each form through a pipe, before it is handed on;
// what we write is served until another copy replaces it; and when the
// clipboard is left empty because its owner went away, the last copy is
// offered again (offers.h decides what). Main thread.
#pragma once
#include <cstdint>
#include <functional>

#include "shell/wayland/offers.h"

namespace wayland {

// Watches the clipboard: `copied` hears of each new copy of another
// client, once all its forms have arrived. What the clipboard holds when
// the watch starts is no new copy. False when the compositor offers no
// data-control manager (or no seat).
bool watchClipboard(std::function<void(const Copy&)> copied);
// Puts a copy of ours on the clipboard. It is not heard of as a copy.
void writeClipboard(const Copy& copy);
// Any thread: how many times a client has asked for a form we serve.
int64_t clipboardSends();

}  // namespace wayland
