/*
 * Decides at start-up whether to load the desktop module, loads it through shell::openModule, and
 * looks up its four entry points. name, abilities and changeGnomeShortcut then forward to the
 * module. They fall back to the simulated name, empty abilities and false when the module failed
 * to load or declined to start. choose must run before them, since it sets the function pointers
 * they read.
 */
#include "shell/desktop.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/choice.h"
#include "shell/module.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace desktop {

namespace {

// The module's entry points (shell/linux/loop.cc).
using ChooseFn = bool (*)(const char* program, const char* dataFolder);
using NameFn = const char* (*)();
using AbilitiesFn = void (*)(Abilities* out);
using ShortcutFn = bool (*)(bool add);
NameFn nameFn = nullptr;
AbilitiesFn abilitiesFn = nullptr;
ShortcutFn shortcutFn = nullptr;

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool mayRun(const StartUp& startUp) {
  // The module weighs what only a connection tells; without a display of
  // either kind, or headless, it is not even loaded.
  Surroundings around;
  for (int i = 1; i < startUp.argc; i++)
    if (std::string(startUp.argv[i]) == "--headless") around.headless = true;
  // A set WAYLAND_DISPLAY is taken to mean data control as well, so any named Wayland display
  // passes kindFor here.
  around.waylandDisplay = around.dataControl = set("WAYLAND_DISPLAY");
  around.x11Display = set("DISPLAY");
  return kindFor(around) != Kind::kSimulated;
}

bool choose(const StartUp& startUp) {
  shell::findModulesBeside(startUp.program);
  if (!mayRun(startUp)) return false;
  std::string errors;
  void* module = shell::openModule("vantory-desktop.so", &errors);
  auto start = module ? reinterpret_cast<ChooseFn>(dlsym(module, "vantoryDesktopChoose")) : nullptr;
  nameFn = module ? reinterpret_cast<NameFn>(dlsym(module, "vantoryDesktopName")) : nullptr;
  abilitiesFn =
      module ? reinterpret_cast<AbilitiesFn>(dlsym(module, "vantoryDesktopAbilities")) : nullptr;
  shortcutFn =
      module ? reinterpret_cast<ShortcutFn>(dlsym(module, "vantoryDesktopGnomeShortcut")) : nullptr;
  // All four symbols are required. A module missing any of them is treated like no module, and
  // abilities and changeGnomeShortcut fall back to empty and false.
  if (!start || !nameFn || !abilitiesFn || !shortcutFn) {
    std::fprintf(stderr, "Vantory: the desktop module could not be loaded; running without the desktop.%s\n",
                 errors.c_str());
    abilitiesFn = nullptr;
    shortcutFn = nullptr;
    return false;
  }
  // The module's own start can still decline; then the shortcut and abilities pointers are dropped
  // and the program runs simulated.
  if (start(startUp.program.c_str(), startUp.dataFolder.c_str())) return true;
  abilitiesFn = nullptr;
  shortcutFn = nullptr;
  return false;
}

std::string name() { return nameFn ? nameFn() : nameOf(Kind::kSimulated); }

Abilities abilities() {
  Abilities out;
  if (abilitiesFn) abilitiesFn(&out);
  return out;
}

// The && short-circuits, so shortcutFn is never called while it is null.
bool changeGnomeShortcut(bool add) { return shortcutFn && shortcutFn(add); }

void makePanelAhead(const std::string& url) {
  // Tried on X11 only: a layer surface made ahead did not take Enter on sway.
  if (name() == "linux") platform::mainThread().post([url] { shell::makePanelAhead(url); });
}

}  // namespace desktop
