// The main thread on the GLib main loop: the queue and the end of the
// process; and the module's start, which chooses and makes the backend (X11
// here, Wayland in shell/wayland/backend.h).
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "bridge.h"
#include "shell/choice.h"
#include "shell/command_line.h"
#include "shell/desktop.h"
#include "shell/gnome/keys.h"
#include "shell/linux/backend.h"
#include "shell/linux/parts.h"
#include "shell/wayland/backend.h"
#include "shell/wayland/binds.h"
#include "shell/wayland/display.h"

namespace {

std::thread::id mainThread = std::this_thread::get_id();

// The queue of work for the main thread, drained in order by one idle source.
std::mutex mu;
std::deque<std::function<void()>> queue;
bool drainScheduled = false;

gboolean drain(gpointer) {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (queue.empty()) {
        drainScheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(queue.front());
      queue.pop_front();
    }
    work();
  }
}

desktop::Kind chosen = desktop::Kind::kSimulated;
// What works on this desktop, as the chosen backend tells it; any thread.
desktop::Abilities (*abilitiesNow)() = nullptr;
std::string programPath;

// Installed programs find their icons under ../share beside bin/; a build
// finds the copies in share/ beside the program.
std::string iconFolder(const std::string& program) {
  std::string base = program.substr(0, program.find_last_of('/'));
  for (const std::string& candidate :
       {base + "/../share/icons/hicolor/scalable/apps", base + "/share/icons/hicolor/scalable/apps"})
    if (g_file_test((candidate + "/vantory-symbolic.svg").c_str(), G_FILE_TEST_EXISTS))
      return candidate;
  return "";
}

class GLibLoop : public platform::MainThread {
 public:
  bool isMainThread() override { return std::this_thread::get_id() == mainThread; }

  void post(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mu);
    queue.push_back(std::move(work));
    if (drainScheduled) return;
    drainScheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }

  void run() override { gtk_main(); }

  void quit() override {
    desktop::handOverClipboard();
    std::fflush(nullptr);
    std::_Exit(0);
  }
};

bool displayAnswers() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

bool waylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (type && std::string(type) == "wayland") || (wayland && *wayland);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// GNOME under Wayland lets no X11 client grab keys or type into Wayland
// windows: there the keys go through the desktop portals.
bool gnomeUnderWayland() {
  wayland::Environment env = {environment("SWAYSOCK"), environment("HYPRLAND_INSTANCE_SIGNATURE"),
                              environment("XDG_CURRENT_DESKTOP")};
  return waylandSession() && wayland::desktopOf(env, {}) == wayland::Desktop::kGNOME;
}

// An X11 session: the selection is watched, keys are grabbed, and the paste
// chord is typed where the X server lets us.
desktop::Abilities x11Abilities() {
  desktop::Abilities out = {"x11", "x11", "x11", ""};
  if (!platform::keys().canSendKeys(false)) out.paste = "pressCtrlV";
  return out;
}

// Xwayland on a compositor without data control: X11 programs' copies are
// seen, keys grabbed and typed only while an X11 window has the focus, so
// the user binds our command line in the compositor.
desktop::Abilities xwaylandAbilities() {
  desktop::Abilities out = {"xwayland", "bindCommand", "xwayland", ""};
  out.command = shell::commandToBind(programPath, CB_HOTKEY_HISTORY);
  if (!platform::keys().canSendKeys(false)) out.paste = "pressCtrlV";
  return out;
}

}  // namespace

namespace desktop {

platform::MainThread* newMainThread() { return new GLibLoop; }

std::string iconFolderOf(const std::string& program) { return iconFolder(program); }

}  // namespace desktop

// The module's entry points, found by shell/desktop.cc; "--headless" was
// looked at there.
extern "C" bool vantoryDesktopChoose(const char* program, const char* dataFolder) {
  desktop::Surroundings around;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  around.waylandDisplay = wayland && *wayland && wayland::connect();
  around.dataControl = around.waylandDisplay && wayland::offersDataControl();
  // Asked only when data control will not serve: it may start Xwayland.
  around.x11Display = !(around.waylandDisplay && around.dataControl) && displayAnswers();
  chosen = desktop::kindFor(around);
  programPath = program;
  if (chosen == desktop::Kind::kWayland) {
    mainThread = std::this_thread::get_id();
    if (wayland::chooseBackend(program, dataFolder, !around.dataControl)) {
      abilitiesNow = wayland::abilities;
      return true;
    }
    around.waylandDisplay = around.dataControl = false;
    around.x11Display = displayAnswers();
    chosen = desktop::kindFor(around);
  }
  if (chosen != desktop::Kind::kX11) return false;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  bool gnome = gnomeUnderWayland();
  // GNOME's keys and paste go through its portals, which say for themselves.
  if (!gnome) abilitiesNow = waylandSession() ? xwaylandAbilities : x11Abilities;
  if (waylandSession() && !gnome)
    std::fputs(
        "Vantory runs through XWayland: clipboard watching and hotkeys need an X11 session.\n",
        stderr);
  g_set_application_name("Vantory");
  mainThread = std::this_thread::get_id();
  static platform::Backend backend = {
      new GLibLoop,
      desktop::newClipboard(),
      desktop::newWindows(std::string(dataFolder) + "/window-places.json"),
      desktop::newTray(iconFolder(program)),
      gnome ? gnome::newKeys(std::string(dataFolder) + "/portal-token", program)
            : desktop::newKeys(std::string(dataFolder) + "/paste-keys.json"),
      desktop::newWorkspace(),
  };
  platform::use(backend);
  return true;
}

extern "C" const char* vantoryDesktopName() { return desktop::nameOf(chosen); }

extern "C" void vantoryDesktopAbilities(desktop::Abilities* out) {
  if (abilitiesNow) *out = abilitiesNow();
}

extern "C" bool vantoryDesktopGnomeShortcut(bool add) {
  bool done = false;
  platform::sync([&] { done = gnome::changeGnomeShortcut(add); });
  return done;
}
