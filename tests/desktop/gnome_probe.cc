// The desktop tests' driver of the GNOME parts, in a session of their own
// (gnome.mjs): it watches the clipboard through Xwayland from the start
// and takes one command a line on its standard input, answering with one
// JSON line each; each copy it hears of is a line of its own.
//   {"write": {MIME: base64, …}}   puts a copy of ours on the clipboard
//   {"handOver": true}             hands what we own to a clipboard manager
//   {"paste": true}                Ctrl+V through the desktop portal
//   {"bind": [{"id": …, "description": …, "key": NAME, "control": b, …}]}
//                                  global shortcuts through the portal
//   {"register": {"id": N, "key": NAME, …}}, {"unregister": N}, {"sendPaste": true}
//                                  the same through the platform layer's keys
// Copies come as {"copy": {MIME: base64, …}, "concealed": b, "ours": b},
// presses of a bound shortcut as {"pressed": ID, "token": …}, or through
// the keys as {"hotkey": N, "token": …}. Its argument
// names the file of the portal's restore token. The first line says
// {"ready": true, "clipboard": b}: b false without X.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shell/activation.h"
#include "shell/gnome/global_shortcuts.h"
#include "shell/gnome/keys.h"
#include "shell/gnome/remote_keys.h"
#include "shell/gnome/xclipboard.h"

#include "probe_lines.h"

using nlohmann::json;
using probe::base64;
using probe::say;
using probe::unbase64;

namespace {

platform::Clipboard* clipboard = nullptr;
platform::Keys* keys = nullptr;

const char* accessName(gnome::KeyAccess access) {
  switch (access) {
    case gnome::KeyAccess::kUnasked: return "unasked";
    case gnome::KeyAccess::kAllowed: return "allowed";
    case gnome::KeyAccess::kRefused: return "refused";
    case gnome::KeyAccess::kAbsent: return "absent";
  }
  return "";
}

gnome::Shortcut shortcutOf(const json& s) {
  platform::Modifiers modifiers = (s.value("shift", false) ? uint32_t{platform::kShift} : 0u) |
                                  (s.value("control", false) ? uint32_t{platform::kControl} : 0u) |
                                  (s.value("alt", false) ? uint32_t{platform::kAlt} : 0u) |
                                  (s.value("super", false) ? uint32_t{platform::kSuper} : 0u);
  std::string id = s.contains("id") && s["id"].is_string() ? s["id"].get<std::string>() : "";
  return {id, s.value("description", ""),
          {static_cast<uint32_t>(XStringToKeysym(s.value("key", "").c_str())), modifiers}};
}

void obey(const json& command) {
  // The portal is talked to away from the main thread, as the program does.
  if (command.contains("paste")) {
    std::thread([] {
      bool pasted = gnome::openKeySession() && gnome::pressChord({XK_Control_L}, XK_v);
      say({{"pasted", pasted}, {"access", accessName(gnome::keyAccess())}});
    }).detach();
  } else if (command.contains("bind")) {
    std::vector<gnome::Shortcut> shortcuts;
    for (const json& s : command["bind"]) shortcuts.push_back(shortcutOf(s));
    std::thread([shortcuts] {
      bool offered = gnome::globalShortcutsOffered();
      say({{"bound", offered && gnome::bindShortcuts(shortcuts)}, {"offered", offered}});
    }).detach();
  } else if (command.contains("register")) {
    gnome::Shortcut s = shortcutOf(command["register"]);
    say({{"registered", keys->registerHotkey(command["register"].value("id", 0), s.preferred)}});
  } else if (command.contains("unregister")) {
    keys->unregisterHotkey(command["unregister"].get<int32_t>());
    say({{"unregistered", true}});
  } else if (command.contains("sendPaste")) {
    std::thread([] {
      bool can = keys->canSendKeys(false);
      if (can) keys->sendPaste();
      say({{"sent", can}});
    }).detach();
  } else if (!clipboard) {
    say({{"error", "no clipboard"}});
  } else if (command.contains("write")) {
    std::vector<platform::Form> forms;
    for (const auto& [mime, bytes] : command["write"].items())
      forms.push_back({mime, unbase64(bytes.get<std::string>())});
    clipboard->write(forms);
    say({{"written", true}});
  } else if (command.contains("handOver")) {
    gnome::handOverXwaylandClipboard();
    say({{"handedOver", true}});
  }
}

}  // namespace

namespace platform {
void hotkeyPressed(int32_t id) { say({{"hotkey", id}, {"token", shell::takeActivationToken()}}); }

void copied(const Copy& copy) {
  json forms = json::object();
  for (const Form& form : copy.forms) forms[form.type] = base64(form.bytes);
  say({{"copy", forms}, {"concealed", copy.concealed}, {"ours", copy.ours}});
}
}  // namespace platform

int main(int argc, char** argv) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::string tokenFile = argc > 1 ? argv[1] : "";
  if (argc > 2 && std::string(argv[2]) == "--keys") {
    keys = gnome::newKeys(tokenFile, argv[0]);
  } else {
    gnome::keepRestoreTokenIn(tokenFile);
    gnome::onShortcutPressed([](const std::string& id, const std::string& token) {
      say({{"pressed", id}, {"token", token}});
    });
  }
  if (g_getenv("DISPLAY")) clipboard = gnome::newXwaylandClipboard();
  if (clipboard) clipboard->watch();
  probe::obeyInput(loop, obey);
  say({{"ready", true}, {"clipboard", clipboard != nullptr}});
  g_main_loop_run(loop);
  return 0;
}
