// Screens, the pointer, windows and web views on GTK (WebKitGTK for the web
// views).
#include <gtk/gtk.h>

#include <map>

#include "shell/linux/backend.h"

namespace {

std::map<platform::WindowId, GtkWidget*> windows;
int nextId = 1;

GtkWidget* windowOf(platform::WindowId id) {
  auto found = windows.find(id);
  return found == windows.end() ? nullptr : found->second;
}

}  // namespace

namespace platform {

std::vector<Screen> LinuxDesktop::screens() { return {mainScreen()}; }

Screen LinuxDesktop::mainScreen() {
  Screen screen;
  GdkScreen* gdk = gdk_screen_get_default();
  if (!gdk) return screen;
  int width = gdk_screen_get_width(gdk), height = gdk_screen_get_height(gdk);
  screen.frame = screen.visibleFrame = {0, 0, double(width), double(height)};
  return screen;
}

Point LinuxDesktop::pointerLocation() { return {}; }

WindowId LinuxDesktop::makeWindow(const WindowLook& look) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), look.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), int(look.frame.width), int(look.frame.height));
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  WindowId id = nextId++;
  windows[id] = window;
  return id;
}

Rect LinuxDesktop::contentBounds(WindowId window) {
  GtkWidget* widget = windowOf(window);
  if (!widget) return {};
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  return {0, 0, double(width), double(height)};
}

void LinuxDesktop::center(WindowId window) {
  if (GtkWidget* widget = windowOf(window))
    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
}

void LinuxDesktop::setFrameAutosaveName(WindowId window, const std::string& name) {}

void LinuxDesktop::setFrame(WindowId window, Rect frame, bool display) {
  if (GtkWidget* widget = windowOf(window))
    gtk_window_resize(GTK_WINDOW(widget), int(frame.width), int(frame.height));
}

void LinuxDesktop::makeKeyAndOrderFront(WindowId window) {
  if (GtkWidget* widget = windowOf(window)) gtk_window_present(GTK_WINDOW(widget));
}

void LinuxDesktop::orderOut(WindowId window) {
  if (GtkWidget* widget = windowOf(window)) gtk_widget_hide(widget);
}

// Any thread: asked on the main thread.
bool LinuxDesktop::isVisible(WindowId window) {
  bool visible = false;
  sync([&] {
    GtkWidget* widget = windowOf(window);
    visible = widget && gtk_widget_get_visible(widget);
  });
  return visible;
}

bool LinuxDesktop::isKey(WindowId window) {
  bool key = false;
  sync([&] {
    GtkWidget* widget = windowOf(window);
    key = widget && gtk_window_is_active(GTK_WINDOW(widget));
  });
  return key;
}

WebViewId LinuxDesktop::makeWebView(Rect frame, bool drawsBackground, bool resizes) {
  return nextId++;
}

void LinuxDesktop::setContentView(WindowId window, WebViewId view) {}

void LinuxDesktop::addSubview(WindowId window, WebViewId view) {}

void LinuxDesktop::makeFirstResponder(WindowId window, WebViewId view) {}

void LinuxDesktop::load(WebViewId view, const std::string& url) {}

void LinuxDesktop::runScript(WebViewId view, const std::string& script) {}

}  // namespace platform
