#include "shell/gnome/keys.h"

#include <X11/keysym.h>

#include <map>
#include <mutex>
#include <thread>

#include "bridge.h"
#include "shell/gnome/global_shortcuts.h"
#include "shell/gnome/keybinding.h"
#include "shell/gnome/remote_keys.h"
#include "shell/activation.h"

namespace gnome {

namespace {

std::string describe(int32_t id) {
  if (id == 1) return "Show the clipboard history";
  if (id == 2) return "Paste the next card of the paste stack";
  if (id >= 3 && id <= 11) return "Show board " + std::to_string(id - 2);
  return "Vantory shortcut " + std::to_string(id);
}

class PortalKeys : public platform::Keys {
 public:
  PortalKeys(const std::string& tokenFile, const std::string& program)
      : program(program), mainThread(std::this_thread::get_id()) {
    keepRestoreTokenIn(tokenFile);
    onShortcutPressed([](const std::string& id, const std::string& token) {
      shell::giveActivationToken(token);
      platform::hotkeyPressed(static_cast<int32_t>(std::stol(id)));
    });
  }

  // Bound in the background: the desktop may ask the user first.
  bool registerHotkey(int32_t id, const platform::Accelerator& accelerator) override {
    std::lock_guard<std::mutex> lock(mu);
    wanted[id] = accelerator;
    rebind();
    // GNOME's own keybinding the user added follows the panel's hotkey.
    if (id == CB_HOTKEY_HISTORY && hasToggleKeybinding()) addToggleKeybinding(program, accelerator);
    return true;
  }

  void unregisterHotkey(int32_t id) override {
    std::lock_guard<std::mutex> lock(mu);
    if (wanted.erase(id)) rebind();
  }

  void watchInput(bool) override {}
  int64_t keysAndClicks() override { return 0; }

  // Main thread.
  std::string hotkeyWay() {
    if (shortcutsBound()) return "portal";
    if (!keybindingsAvailable()) return "";
    return hasToggleKeybinding() ? "addedToGnome" : "addToGnome";
  }

  // Main thread.
  bool changeGnomeShortcut(bool add) {
    if (!add) {
      removeToggleKeybinding();
      return true;
    }
    std::lock_guard<std::mutex> lock(mu);
    auto panel = wanted.find(CB_HOTKEY_HISTORY);
    return panel != wanted.end() && addToggleKeybinding(program, panel->second);
  }

  void sendPaste() override {
    if (openKeySession()) pressChord({XK_Control_L}, XK_v);
  }

  // Asking may show the desktop's dialog: never on the main thread, where
  // only what is known counts.
  bool canSendKeys(bool) override {
    if (std::this_thread::get_id() == mainThread) {
      KeyAccess known = keyAccess();
      return known == KeyAccess::kUnasked || known == KeyAccess::kAllowed;
    }
    return openKeySession();
  }

 private:
  // Under mu: the shortcuts are bound again, all at once, by one binder at
  // a time; changes made meanwhile are bound after it.
  void rebind() {
    stale = true;
    if (binding) return;
    binding = true;
    std::thread([this] {
      std::unique_lock<std::mutex> lock(mu);
      while (stale) {
        stale = false;
        std::vector<Shortcut> shortcuts;
        for (const auto& [id, accelerator] : wanted)
          shortcuts.push_back({std::to_string(id), describe(id), accelerator});
        lock.unlock();
        if (globalShortcutsOffered()) bindShortcuts(shortcuts);
        lock.lock();
      }
      binding = false;
    }).detach();
  }

  std::string program;
  std::thread::id mainThread;
  std::mutex mu;
  std::map<int32_t, platform::Accelerator> wanted;
  bool stale = false, binding = false;
};

PortalKeys* keys = nullptr;  // the one made, if any

}  // namespace

platform::Keys* newKeys(const std::string& tokenFile, const std::string& program) {
  keys = new PortalKeys(tokenFile, program);
  return keys;
}

std::string hotkeyWay() { return keys ? keys->hotkeyWay() : ""; }

bool changeGnomeShortcut(bool add) { return keys && keys->changeGnomeShortcut(add); }

}  // namespace gnome
