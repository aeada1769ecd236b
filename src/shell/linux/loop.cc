// The main thread on the GLib main loop: the queue, sync, timers, the end of
// the process, and the one instance per data folder on the session bus.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "shell/linux/backend.h"
#include "shell/linux/parts.h"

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

gboolean fire(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_CONTINUE;
}

GApplication* instance = nullptr;
std::string claimedFolder;  // the data folder the instance was claimed for
std::function<void()> reopenHandler;
bool reopenAsked = false;  // a reopen came before anyone listened

void activated(GApplication*, gpointer) {
  if (reopenHandler)
    reopenHandler();
  else
    reopenAsked = true;
}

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

}  // namespace

// The module's entry points, found by shell/desktop.cc; "--headless" was
// looked at there.
extern "C" bool vantoryDesktopChoose(int, char**) {
  if (!displayAnswers()) return false;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  if (waylandSession())
    std::fputs(
        "Vantory runs through XWayland: clipboard watching and hotkeys need an X11 session.\n",
        stderr);
  mainThread = std::this_thread::get_id();
  static platform::LinuxDesktop backend;
  platform::useBackend(&backend);
  return true;
}

const std::string& desktop::dataFolder() { return claimedFolder; }

extern "C" bool vantoryDesktopClaimInstance(const char* dataFolder) {
  claimedFolder = dataFolder;
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, dataFolder, -1);
  std::string id = std::string("io.vantory.Vantory.f") + std::string(digest).substr(0, 24);
  g_free(digest);
  instance = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(instance, nullptr, &error)) {
    // Without a session bus every start runs on its own.
    std::fprintf(stderr, "Vantory: no single-instance service: %s\n", error->message);
    g_error_free(error);
    return true;
  }
  if (!g_application_get_is_remote(instance)) {
    g_signal_connect(instance, "activate", G_CALLBACK(activated), nullptr);
    g_application_hold(instance);
    return true;
  }
  g_application_activate(instance);
  g_dbus_connection_flush_sync(g_application_get_dbus_connection(instance), nullptr, nullptr);
  return false;
}

namespace platform {

void LinuxDesktop::makeApplication() { g_set_application_name("Vantory"); }

bool LinuxDesktop::isMainThread() { return std::this_thread::get_id() == mainThread; }

void LinuxDesktop::async(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mu);
  queue.push_back(std::move(work));
  if (drainScheduled) return;
  drainScheduled = true;
  g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

void LinuxDesktop::runLoop() { gtk_main(); }

void LinuxDesktop::terminate() {
  desktop::handOverClipboard();
  std::fflush(nullptr);
  std::_Exit(0);
}

void LinuxDesktop::repeatEvery(double seconds, std::function<void()> fire) {
  auto* held = new std::function<void()>(std::move(fire));  // lives as long as the process
  g_timeout_add(static_cast<guint>(seconds * 1000), ::fire, held);
}

void LinuxDesktop::setActivationPolicy(Policy policy) {}

void LinuxDesktop::activateIgnoringOthers() {}

void LinuxDesktop::onReopen(std::function<void()> handler) {
  reopenHandler = std::move(handler);
  if (reopenAsked) {
    reopenAsked = false;
    reopenHandler();
  }
}

}  // namespace platform
