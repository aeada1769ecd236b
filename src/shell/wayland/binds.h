// Hotkeys that the compositor binds for us: which desktop runs, and the
// commands that bind a chord to a command line in sway (over its IPC
// socket) and in Hyprland (with hyprctl). Pure, any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/wayland/accelerator.h"

namespace wayland {

enum class Desktop { kOther, kSway, kHyprland, kKDE, kGNOME };

// What the environment says: SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE and
// XDG_CURRENT_DESKTOP (names joined by colons).
struct Environment {
  std::string swaySocket, hyprlandSignature, currentDesktop;
};
// The desktop, from the compositor's own globals first (an environment may
// be inherited from another session), then from the environment.
Desktop desktopOf(const Environment& environment, const std::vector<std::string>& globals);

// sway's name of a chord, as "Mod4+Shift+v".
std::string swayCombo(const Accelerator& accelerator);
// The sway commands that bind a chord to a command line (its words, each
// handed to the shell as it is) without repeating while it is held, and
// that remove the binding. Empty when a word holds a character that could
// not pass sway's parsing and the shell safely: a quote, a backslash, a
// dollar sign or a control character.
std::string swayBind(const Accelerator& accelerator, const std::vector<std::string>& command);
std::string swayUnbind(const Accelerator& accelerator);

// hyprctl's arguments that bind a chord to a command line and that remove
// the binding; empty as above, and for a comma too.
std::vector<std::string> hyprlandBind(const Accelerator& accelerator,
                                      const std::vector<std::string>& command);
std::vector<std::string> hyprlandUnbind(const Accelerator& accelerator);

// sway's IPC: a message is "i3-ipc", the payload's length and the message's
// type (32 bits each, in the machine's order), then the payload.
const uint32_t kSwayRunCommand = 0;
const uint32_t kSwayGetOutputs = 3;
const uint32_t kSwayGetConfig = 9;
const size_t kSwayHeaderSize = 14;
std::string swayMessage(uint32_t type, const std::string& payload);
// The payload's length and type from a message's header; false when the
// bytes are no header of sway's.
bool swayHeader(const std::string& header, uint32_t* length, uint32_t* type);
// Whether every command of a RUN_COMMAND reply succeeded; else the first
// error that sway gave.
bool swayCommandsSucceeded(const std::string& reply, std::string* error);

}  // namespace wayland
