/*
 * Decides which desktop runs, first from the compositor's global names and then from the
 * environment, and builds the text that binds or unbinds a chord in sway and Hyprland. Both bind
 * builders quote the command line through shellLine and return empty when a word cannot pass.
 * swayCombo and hyprlandChord name the chord, each with xkbcommon's key name after the modifiers.
 * swayMessage and swayHeader write and read sway's 14-byte IPC header in the machine's byte order,
 * and swayCommandsSucceeded reads the JSON reply to a run of commands.
 */
#include "shell/wayland/binds.h"

#include <strings.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace wayland {
namespace {

// Only its six letters go out: swayMessage copies exactly 6 bytes, so the array's NUL never
// reaches the socket.
const char kSwayMagic[] = "i3-ipc";

// A prefix match, so "hyprland_" finds "hyprland_toplevel_export_manager_v1" or any other global
// of that family.
bool hasGlobal(const std::vector<std::string>& globals, const std::string& prefix) {
  for (const std::string& name : globals)
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// Each colon-separated name is compared whole and without regard to case: "ubuntu:GNOME" names
// GNOME, "GNOME-Flashback" does not, and "hyprland" matches "Hyprland".
bool namesDesktop(const std::string& list, const std::string& name) {
  size_t from = 0;
  while (from <= list.size()) {
    size_t end = list.find(':', from);
    if (end == std::string::npos) end = list.size();
    if (strcasecmp(list.substr(from, end - from).c_str(), name.c_str()) == 0) return true;
    from = end + 1;
  }
  return false;
}

std::string keyName(uint32_t keysym) {
  char name[64];
  // xkbcommon returns -1 for a keysym with no name; the chord then ends with its modifiers alone.
  if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return "";
  return name;
}

// The command line as words for the shell, each in single quotes; empty
// when a word holds a character of `refused` or a control character.
std::string shellLine(const std::vector<std::string>& command, const char* refused) {
  std::string line;
  for (const std::string& word : command) {
    for (unsigned char c : word)
      if (c < 0x20 || c == 0x7f || std::strchr(refused, c)) return "";
    if (!line.empty()) line += " ";
    // Since each refused list holds the single quote, no word can close its own quoting;
    // {"/usr/bin/vantory", "--toggle"} becomes "'/usr/bin/vantory' '--toggle'", and an empty
    // command gives "", which callers take as a refusal.
    line += "'" + word + "'";
  }
  return line;
}

const char kRefusedBySway[] = "'\"\\$";
// Hyprland also refuses a comma because its bind value separates the chord, the dispatcher and the
// command with commas.
const char kRefusedByHyprland[] = "'\"\\$,";

// Super+Shift+v gives "SUPER SHIFT,v"; with no modifiers the result starts with the comma, as
// ",grave".
std::string hyprlandChord(const Accelerator& accelerator) {
  const Modifiers& m = accelerator.modifiers;
  std::string mods;
  auto add = [&](const char* name) { mods += (mods.empty() ? "" : " ") + std::string(name); };
  if (m.super) add("SUPER");
  if (m.control) add("CTRL");
  if (m.alt) add("ALT");
  if (m.shift) add("SHIFT");
  return mods + "," + keyName(accelerator.keysym);
}

}  // namespace

Desktop desktopOf(const Environment& environment, const std::vector<std::string>& globals) {
  if (hasGlobal(globals, "hyprland_")) return Desktop::kHyprland;
  // sway and others offer KDE's server-side decorations too: only Plasma's
  // own shell tells KWin.
  if (hasGlobal(globals, "org_kde_plasma_")) return Desktop::kKDE;
  if (hasGlobal(globals, "gtk_shell1")) return Desktop::kGNOME;
  // Reached only when no global settled it; Hyprland's signature is tried before sway's socket,
  // then the desktop names.
  if (!environment.hyprlandSignature.empty()) return Desktop::kHyprland;
  if (!environment.swaySocket.empty()) return Desktop::kSway;
  const std::string& names = environment.currentDesktop;
  if (namesDesktop(names, "Hyprland")) return Desktop::kHyprland;
  if (namesDesktop(names, "sway")) return Desktop::kSway;
  if (namesDesktop(names, "KDE")) return Desktop::kKDE;
  if (namesDesktop(names, "GNOME")) return Desktop::kGNOME;
  return Desktop::kOther;
}

// The order is fixed (Mod4, Ctrl, Mod1, Shift): Ctrl+Alt+space gives "Ctrl+Mod1+space", and
// backend.cc compares these strings to tell whether the history chord changed.
std::string swayCombo(const Accelerator& accelerator) {
  const Modifiers& m = accelerator.modifiers;
  std::string combo;
  if (m.super) combo += "Mod4+";
  if (m.control) combo += "Ctrl+";
  if (m.alt) combo += "Mod1+";
  if (m.shift) combo += "Shift+";
  return combo + keyName(accelerator.keysym);
}

std::string swayBind(const Accelerator& accelerator, const std::vector<std::string>& command) {
  std::string line = shellLine(command, kRefusedBySway);
  if (line.empty()) return "";
  // In double quotes the whole "exec …" is one word of bindsym, kept as it
  // is until the binding fires.
  return "bindsym --no-repeat " + swayCombo(accelerator) + " \"exec " + line + "\"";
}

std::string swayUnbind(const Accelerator& accelerator) {
  // Names only the chord, so it matches the binding only because swayBind builds the same combo.
  return "unbindsym " + swayCombo(accelerator);
}

std::vector<std::string> hyprlandBind(const Accelerator& accelerator,
                                      const std::vector<std::string>& command) {
  std::string line = shellLine(command, kRefusedByHyprland);
  if (line.empty()) return {};
  // The whole binding is one hyprctl word, as "SUPER SHIFT,v,exec,'/usr/bin/vantory' '--toggle'".
  return {"hyprctl", "keyword", "bind", hyprlandChord(accelerator) + ",exec," + line};
}

std::vector<std::string> hyprlandUnbind(const Accelerator& accelerator) {
  return {"hyprctl", "keyword", "unbind", hyprlandChord(accelerator)};
}

std::string swayMessage(uint32_t type, const std::string& payload) {
  // Bytes 0–5 are the magic, 6–9 the length, 10–13 the type, each copied raw; a payload of "nop"
  // makes 17 bytes.
  std::string message(kSwayMagic, 6);
  uint32_t length = static_cast<uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  return message + payload;
}

bool swayHeader(const std::string& header, uint32_t* length, uint32_t* type) {
  // Exactly 14 bytes are required, so a short read fails instead of being copied past its end.
  if (header.size() != kSwayHeaderSize || header.compare(0, 6, kSwayMagic) != 0) return false;
  std::memcpy(length, header.data() + 6, 4);
  std::memcpy(type, header.data() + 10, 4);
  return true;
}

bool swayCommandsSucceeded(const std::string& reply, std::string* error) {
  // Parsing without exceptions turns text that is not JSON into a discarded value, which is no
  // array and gets the "no answer" error.
  nlohmann::json results = nlohmann::json::parse(reply, nullptr, false);
  if (!results.is_array() || results.empty()) {
    *error = "sway gave no answer to the command";
    return false;
  }
  for (const nlohmann::json& result : results) {
    // The first failing entry ends the check and gives its string "error", or a generic message
    // when it has none; later entries are not looked at.
    if (result.is_object() && result.value("success", false)) continue;
    *error = result.is_object() && result.contains("error") && result["error"].is_string()
                 ? result["error"].get<std::string>()
                 : "sway refused the command";
    return false;
  }
  return true;
}

}  // namespace wayland
