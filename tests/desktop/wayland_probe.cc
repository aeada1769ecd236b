// The desktop tests' driver of the Wayland backend's parts, in a session
// of their own (wayland.mjs): it watches the clipboard from the start and
// takes one command a line on its standard input, answering with one JSON
// line each; each copy it hears of is a line of its own.
//   {"write": {MIME: base64, …}}   puts a copy of ours on the clipboard
//   {"type": {"key": "v", "shift": b, "control": b, "alt": b, "super": b}}
//   {"front": true}                 the activated window's application id
//   {"layout": true}                the first layout of the user's keymap
//   {"bind": {"id": N, "key": …, "command": [words]}}  a sway binding
//   {"unbind": N} and {"unbindAll": true}
// Copies come as {"copy": {MIME: base64, …}, "concealed": b}; the first
// line says {"ready": true, "globals": […]}.
#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/wayland/clipboard.h"
#include "shell/wayland/display.h"
#include "shell/wayland/keyboard.h"
#include "shell/wayland/sway.h"
#include "shell/wayland/toplevels.h"

#include "probe_lines.h"

using nlohmann::json;
using probe::base64;
using probe::say;
using probe::unbase64;

namespace {


wayland::Accelerator acceleratorOf(const json& chord) {
  wayland::Accelerator accelerator;
  accelerator.keysym = xkb_keysym_from_name(chord.value("key", "").c_str(), XKB_KEYSYM_NO_FLAGS);
  accelerator.modifiers = {chord.value("shift", false), chord.value("control", false),
                           chord.value("alt", false), chord.value("super", false)};
  return accelerator;
}

std::string swaySocket() {
  const char* socket = std::getenv("SWAYSOCK");
  return socket ? socket : "";
}

void obey(const json& command) {
  if (command.contains("write")) {
    wayland::Copy copy;
    for (const auto& [mime, bytes] : command["write"].items())
      copy.forms.push_back({mime, unbase64(bytes.get<std::string>())});
    wayland::writeClipboard(copy);
    say({{"written", true}});
  } else if (command.contains("type")) {
    say({{"typed", wayland::typeChord(acceleratorOf(command["type"]))}});
  } else if (command.contains("front")) {
    say({{"front", wayland::activeAppId()}});
  } else if (command.contains("layout")) {
    say({{"layout", wayland::userLayout()}});
  } else if (command.contains("bind")) {
    const json& bind = command["bind"];
    std::string error;
    wayland::SwayBound bound =
        wayland::swayBindHotkey(swaySocket(), bind.value("id", 0), acceleratorOf(bind),
                                bind["command"].get<std::vector<std::string>>(), &error);
    say({{"bound", bound == wayland::SwayBound::kBound},
         {"taken", bound == wayland::SwayBound::kTakenByConfig},
         {"error", error}});
  } else if (command.contains("unbind")) {
    wayland::swayUnbindHotkey(swaySocket(), command["unbind"].get<int>());
    say({{"unbound", true}});
  } else if (command.contains("unbindAll")) {
    wayland::swayUnbindAll(swaySocket());
    say({{"unbound", true}});
  }
}

}  // namespace

int main() {
  if (!wayland::connect()) {
    std::fputs("wayland_probe: no compositor\n", stderr);
    return 1;
  }
  bool watching = wayland::watchClipboard([](const wayland::Copy& copy) {
    json forms = json::object();
    for (const wayland::Form& form : copy.forms) forms[form.mime] = base64(form.bytes);
    say({{"copy", forms}, {"concealed", copy.concealed}});
  });
  bool keyboard = wayland::startKeyboard();
  bool toplevels = wayland::watchToplevels();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  probe::obeyInput(loop, obey);
  say({{"ready", true},
       {"clipboard", watching},
       {"keyboard", keyboard},
       {"toplevels", toplevels},
       {"globals", wayland::globalNames()}});
  g_main_loop_run(loop);
  wayland::swayUnbindAll(swaySocket());
  return 0;
}
