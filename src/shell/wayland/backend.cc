#include "shell/wayland/backend.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "bridge.h"
#include "shell/command_line.h"
#include "shell/gnome/global_shortcuts.h"
#include "shell/gnome/keys.h"
#include "shell/gnome/portal.h"
#include "shell/gnome/remote_keys.h"
#include "shell/gnome/xclipboard.h"
#include "shell/linux/apps.h"
#include "shell/linux/backend.h"
#include "shell/linux/parts.h"
#include "shell/linux/terminals.h"
#include "shell/wayland/binds.h"
#include "shell/wayland/clipboard.h"
#include "shell/wayland/display.h"
#include "shell/wayland/keyboard.h"
#include "shell/wayland/outputs.h"
#include "shell/wayland/sway.h"
#include "shell/wayland/toplevels.h"

namespace wayland {
namespace {

std::string programPath;
Desktop desktop = Desktop::kOther;
std::string swaySocket;
bool xwaylandClipboard = false;  // the clipboard goes through Xwayland
bool virtualKeyboard = false;  // the compositor gave us one to paste with
// The history shortcut chosen is bound by the user's sway configuration.
std::atomic<bool> historyTaken{false};
bool portalKeys = false;  // on KDE, the desktop portal binds and types our keys

constexpr uint32_t kSwayGetOutputs = 3;  // the IPC message type

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Accelerator acceleratorOf(const platform::Accelerator& a) {
  Accelerator out;
  out.keysym = a.keysym;
  out.modifiers.shift = a.modifiers & platform::kShift;
  out.modifiers.control = a.modifiers & platform::kControl;
  out.modifiers.alt = a.modifiers & platform::kAlt;
  out.modifiers.super = a.modifiers & platform::kSuper;
  return out;
}

// Runs hyprctl with these arguments and gives what it wrote; false when it
// could not run or failed.
bool hyprctlReply(const std::vector<std::string>& args, std::string* reply) {
  std::vector<char*> argv = {const_cast<char*>("hyprctl")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                          &out, nullptr, &status, nullptr);
  bool ok = ran && g_spawn_check_wait_status(status, nullptr) && out;
  if (ok) *reply = out;
  g_free(out);
  return ok;
}

// Runs hyprctl with these arguments; false when it fails or says no.
bool hyprctl(const std::vector<std::string>& args) {
  std::string reply;
  if (!hyprctlReply(args, &reply)) return false;
  size_t start = reply.find_first_not_of(" \t\r\n");
  return start != std::string::npos && reply.compare(start, 2, "ok") == 0;
}

class WaylandMain : public platform::MainThread {
 public:
  explicit WaylandMain(platform::MainThread* loop) : loop_(loop) {}
  bool isMainThread() override { return loop_->isMainThread(); }
  void post(std::function<void()> work) override { loop_->post(std::move(work)); }
  void run() override { loop_->run(); }
  // The keys the compositor bound for us go with us.
  // What we own of Xwayland's clipboard goes to a clipboard manager.
  void quit() override {
    if (!swaySocket.empty()) swayUnbindAll(swaySocket);
    if (xwaylandClipboard) gnome::handOverXwaylandClipboard();
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  platform::MainThread* loop_;
};

class DataControlClipboard : public platform::Clipboard {
 public:
  void watch() override {
    watchClipboard([](const Copy& copy) {
      platform::Copy out;
      for (const Form& form : copy.forms) out.forms.push_back({form.mime, form.bytes});
      out.concealed = copy.concealed;
      platform::copied(out);
    });
  }
  void write(const std::vector<platform::Form>& forms) override {
    Copy copy;
    for (const platform::Form& form : forms) copy.forms.push_back({form.type, form.bytes});
    writeClipboard(copy);
  }
};

// The compositor runs our command line when a chord it bound goes down.
// KDE binds no command for a program and offers it no virtual keyboard:
// there the desktop portal binds the hotkeys and types the paste chord.
class CompositorKeys : public platform::Keys {
 public:
  bool registerHotkey(int32_t id, const platform::Accelerator& accelerator) override {
    if (portal_) return portal_->registerHotkey(id, accelerator);
    std::vector<std::string> command = shell::argumentsFor(id);
    if (command.empty()) return false;
    command.insert(command.begin(), programPath);
    Accelerator chord = acceleratorOf(accelerator);
    std::string error;
    if (desktop == Desktop::kSway) {
      SwayBound result = swayBindHotkey(swaySocket, id, chord, command, &error);
      if (id == CB_HOTKEY_HISTORY) noteHistory(result, chord);
      if (result == SwayBound::kBound) return true;
      std::fprintf(stderr, "Vantory: sway did not bind %s: %s\n", swayCombo(chord).c_str(),
                   error.c_str());
      return false;
    }
    if (desktop == Desktop::kHyprland) {
      std::vector<std::string> bind = hyprlandBind(chord, command);
      if (bind.empty() || !hyprctl(bind)) return false;
      unregisterHotkey(id);
      hyprland_[id] = chord;
      return true;
    }
    return false;
  }

  void unregisterHotkey(int32_t id) override {
    if (portal_) return portal_->unregisterHotkey(id);
    if (desktop == Desktop::kSway) swayUnbindHotkey(swaySocket, id);
    auto found = hyprland_.find(id);
    if (found == hyprland_.end()) return;
    hyprctl(hyprlandUnbind(found->second));
    hyprland_.erase(found);
  }

  // Wayland tells no client of the keys typed elsewhere.
  void watchInput(bool) override {}
  int64_t keysAndClicks() override { return 0; }

  // The chord goes to the window with the keyboard once the panel is gone
  // (its hiding waits for the compositor); a paste is done when that
  // window has read the clipboard, a second at most.
  void sendPaste() override {
    int64_t before = clipboardSends();
    bool typed = false;
    Accelerator chord;
    platform::sync([&] {
      // The primary selection is not written on Wayland: an application
      // that pastes with Shift+Insert gets Ctrl+Shift+V.
      terminals::Chord wanted =
          terminals::pasteChord({activeAppId()}, terminals::choicesInFile(chordsFile));
      chord.keysym = XK_v;
      chord.modifiers.control = true;
      chord.modifiers.shift = wanted != terminals::Chord::kControlV;
      if (keyboard_) typed = typeChord(chord);
    });
    // The portal may ask the user first: never on the main thread.
    if (!keyboard_ && portal_ && !platform::mainThread().isMainThread() &&
        gnome::openKeySession()) {
      std::vector<uint32_t> held = {XK_Control_L};
      if (chord.modifiers.shift) held.push_back(XK_Shift_L);
      typed = gnome::pressChord(held, chord.keysym);
    }
    if (!typed || platform::mainThread().isMainThread()) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (clipboardSends() <= before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  bool canSendKeys(bool prompt) override {
    return keyboard_ || (portal_ && portal_->canSendKeys(prompt));
  }

  bool keyboard_ = false;
  platform::Keys* portal_ = nullptr;  // on KDE
  std::string chordsFile;  // the user's paste chords by application

 private:
  // The history shortcut the user chose is bound by their own sway
  // configuration, which we leave alone; the word stays while the earlier
  // shortcut is put back in its place, and goes once another one binds.
  void noteHistory(SwayBound result, const Accelerator& chord) {
    if (result == SwayBound::kTakenByConfig) {
      historyTaken = true;
      historyKept_ = historyBound_;
    } else if (result == SwayBound::kBound) {
      historyBound_ = swayCombo(chord);
      if (historyBound_ != historyKept_) historyTaken = false;
    }
  }

  std::map<int32_t, Accelerator> hyprland_;
  std::string historyBound_;  // the history's chord sway bound last
  std::string historyKept_;   // and the one it had when a chosen one was taken
};

// The front application by the activated toplevel's app id; the rest as on
// X11, through GDK.
class ToplevelWorkspace : public platform::Workspace {
 public:
  explicit ToplevelWorkspace(platform::Workspace* gdk) : gdk_(gdk) {}
  platform::Application frontApplication() override {
    std::string id = activeAppId();
    if (id.empty()) return {};
    return desktop::applicationOf(id, id, desktop::desktopEntries());
  }
  // The screen with the focus as sway or Hyprland says; elsewhere GDK's
  // screens as they are.
  std::vector<platform::Screen> screens() override {
    std::vector<platform::Screen> all = gdk_->screens();
    std::string reply, error;
    bool asked = desktop == Desktop::kSway
                     ? swayAsk(swaySocket, kSwayGetOutputs, "", &reply, &error)
                     : desktop == Desktop::kHyprland && hyprctlReply({"monitors", "-j"}, &reply);
    int x = 0, y = 0;
    if (asked && focusedOutput(reply, &x, &y)) markFocused(&all, x, y, desktop::primaryBottom());
    return all;
  }
  // Wayland tells no client where the pointer is.
  bool pointer(platform::Point*) override { return false; }
  void openURL(const std::string& url) override { gdk_->openURL(url); }
  void alert(const std::string& title, const std::string& message) override {
    gdk_->alert(title, message);
  }

 private:
  platform::Workspace* gdk_;
};

}  // namespace

bool offersDataControl() {
  for (const std::string& name : globalNames())
    if (name == "ext_data_control_manager_v1" || name == "zwlr_data_control_manager_v1")
      return true;
  return false;
}

desktop::Abilities abilities() {
  desktop::Abilities out;
  out.watching = xwaylandClipboard ? "xwaylandMirror" : "dataControl";
  if (desktop == Desktop::kGNOME) {
    // GNOME's shortcut settings are read on the main thread.
    platform::sync([&] { out.hotkey = gnome::hotkeyWay(); });
    gnome::KeyAccess access = gnome::keyAccess();
    out.paste = access == gnome::KeyAccess::kUnasked || access == gnome::KeyAccess::kAllowed
                    ? "askedOnce"
                    : "pressCtrlV";
    if (!out.hotkey.empty()) return out;
  }
  if (desktop == Desktop::kSway) {
    out.hotkey = historyTaken ? "swayConfig" : "bindSway";
  } else if (desktop == Desktop::kHyprland) {
    out.hotkey = "bindHyprland";
  } else if (desktop == Desktop::kKDE && portalKeys) {
    // Until the portal has bound them (or where it cannot), the user binds
    // the command in KDE's own shortcut settings.
    out.hotkey = gnome::shortcutsBound() ? "portal" : "bindKDE";
  } else {
    out.hotkey = "bindCommand";
  }
  if (out.hotkey == "bindCommand" || out.hotkey == "bindKDE")
    out.command = shell::commandToBind(programPath, CB_HOTKEY_HISTORY);
  if (!out.paste.empty()) return out;
  out.paste = virtualKeyboard ? "virtualKeyboard" : "pressCtrlV";
  if (!virtualKeyboard && portalKeys) {
    gnome::KeyAccess access = gnome::keyAccess();
    if (access == gnome::KeyAccess::kAllowed) out.paste = "portal";
    if (access == gnome::KeyAccess::kUnasked) out.paste = "askedOnce";
  }
  return out;
}

bool chooseBackend(const std::string& program, const std::string& dataFolder, bool throughXwayland) {
  // Xwayland first: without its clipboard the X11 backend may still serve.
  platform::Clipboard* clipboard = nullptr;
  if (throughXwayland) {
    clipboard = gnome::newXwaylandClipboard();
    if (clipboard == nullptr) return false;
  } else {
    clipboard = new DataControlClipboard;
  }
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  xwaylandClipboard = throughXwayland;
  g_set_application_name("Vantory");
  g_set_prgname("vantory");
  programPath = program;
  desktop = desktopOf({env("SWAYSOCK"), env("HYPRLAND_INSTANCE_SIGNATURE"),
                       env("XDG_CURRENT_DESKTOP")},
                      globalNames());
  if (desktop == Desktop::kSway) swaySocket = env("SWAYSOCK");
  watchToplevels();
  platform::Keys* keys = nullptr;
  if (desktop == Desktop::kGNOME) {
    // GNOME binds no keys for a client and takes no virtual keyboard: the
    // desktop portals (or GNOME's own keybinding) do.
    keys = gnome::newKeys(dataFolder + "/portal-token", program);
  } else {
    auto* compositorKeys = new CompositorKeys;
    compositorKeys->chordsFile = dataFolder + "/paste-keys.json";
    compositorKeys->keyboard_ = virtualKeyboard = startKeyboard();
    if (desktop == Desktop::kKDE && !compositorKeys->keyboard_) {
      // The portal files what it grants under our desktop entry's name.
      gnome::portal::registerAs("vantory");
      compositorKeys->portal_ = gnome::newKeys(dataFolder + "/portal-token", program);
      portalKeys = true;
    }
    keys = compositorKeys;
  }
  static platform::Backend backend = {
      new WaylandMain(desktop::newMainThread()),
      clipboard,
      desktop::newWindows(dataFolder + "/window-places.json"),
      desktop::newTray(desktop::iconFolderOf(program)),
      keys,
      new ToplevelWorkspace(desktop::newWorkspace()),
  };
  platform::use(backend);
  return true;
}

}  // namespace wayland
