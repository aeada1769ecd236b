// Screens, windows and web views of the desktop backend (ui.h).
//
// The panel on X11: a window gets keys only while it has the input focus,
// and no window takes the focus without becoming the active one. So the
// panel remembers the window that was active when it opened, takes the
// focus, hides itself (through the core) when it loses it, and when it is
// hidden while it still has it, hands the focus back to that window; a paste
// waits for the hand-back before its keystroke (waitForHandBack).
#include "shell/linux/backend.h"
#include "shell/linux/handback.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "shell/linux/geometry.h"
#include "shell/linux/parts.h"
#include "shell/linux/xwindows.h"

namespace {

struct Win {
  GtkWidget* widget = nullptr;
  platform::WindowLook look;
  std::string autosaveName;
  guint saveTimer = 0;
  bool wasActive = false;
  ::Window remembered = 0;  // a panel's: the window active before it opened
};

// Main thread.
std::map<platform::WindowId, Win> windows;
std::map<platform::WebViewId, GtkWidget*> webViews;
int nextId = 1;
std::string pageOrigin;  // "http://127.0.0.1:port" once the page was loaded

// Any thread: whether each window is visible and has the keyboard.
std::mutex flagsLock;
std::map<platform::WindowId, std::pair<bool, bool>> flags;
std::atomic<::Window> handingBack{0};

const char kPlacesFile[] = "window-places.json";

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void setFlags(platform::WindowId id, bool visible, bool key) {
  std::lock_guard<std::mutex> lock(flagsLock);
  flags[id] = {visible, key};
}

std::pair<bool, bool> flagsOf(platform::WindowId id) {
  std::lock_guard<std::mutex> lock(flagsLock);
  auto it = flags.find(id);
  return it == flags.end() ? std::pair<bool, bool>{false, false} : it->second;
}

Win* find(platform::WindowId id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

::Window xidOf(GtkWidget* widget) {
  GdkWindow* w = gtk_widget_get_window(widget);
  return w != nullptr ? gdk_x11_window_get_xid(w) : 0;
}

bool isOurs(::Window x) {
  for (const auto& [id, win] : windows)
    if (xidOf(win.widget) == x) return true;
  return false;
}

// --- Monitors ---

std::vector<geometry::Monitor> monitors(int* primary) {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<geometry::Monitor> list;
  *primary = 0;
  GdkMonitor* main = gdk_display_get_primary_monitor(display);
  for (int i = 0; i < gdk_display_get_n_monitors(display); i++) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle area, work;
    gdk_monitor_get_geometry(m, &area);
    gdk_monitor_get_workarea(m, &work);
    if (m == main) *primary = i;
    list.push_back({{double(area.x), double(area.y), double(area.width), double(area.height)},
                    {double(work.x), double(work.y), double(work.width), double(work.height)}});
  }
  return list;
}

// The bottom edge of the primary monitor, in X's coordinates.
double primaryBottom() {
  int primary;
  std::vector<geometry::Monitor> list = monitors(&primary);
  if (list.empty()) return 0;
  return list[primary].area.y + list[primary].area.height;
}

// --- Saved places ---

std::string placesPath() { return desktop::dataFolder() + "/" + kPlacesFile; }

nlohmann::json readPlaces() {
  std::ifstream in(placesPath());
  nlohmann::json places = nlohmann::json::parse(in, nullptr, false);
  return places.is_object() ? places : nlohmann::json::object();
}

void savePlace(Win& win) {
  if (win.autosaveName.empty() || !gtk_widget_get_visible(win.widget)) return;
  int x, y, width, height;
  gtk_window_get_position(GTK_WINDOW(win.widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(win.widget), &width, &height);
  nlohmann::json places = readPlaces();
  places[win.autosaveName] = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
  std::string path = placesPath();
  std::ofstream out(path, std::ios::trunc);
  out << places.dump();
  out.close();
  chmod(path.c_str(), 0600);
}

// A saved place counts when it still overlaps a monitor.
bool onSomeMonitor(int x, int y, int width, int height) {
  int primary;
  for (const geometry::Monitor& m : monitors(&primary)) {
    const platform::Rect& a = m.area;
    if (x < a.x + a.width && x + width > a.x && y < a.y + a.height && y + height > a.y) return true;
  }
  return false;
}

void place(platform::WindowId id, platform::Rect frame);
void hide(platform::WindowId id);

// --- Signals ---

gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer data) {
  auto id = static_cast<platform::WindowId>(GPOINTER_TO_INT(data));
  Win* win = find(id);
  if (win == nullptr || win->autosaveName.empty()) return FALSE;
  if (win->saveTimer != 0) g_source_remove(win->saveTimer);
  win->saveTimer = g_timeout_add(300, [](gpointer data) -> gboolean {
    Win* win = find(static_cast<platform::WindowId>(GPOINTER_TO_INT(data)));
    if (win != nullptr) {
      win->saveTimer = 0;
      savePlace(*win);
    }
    return G_SOURCE_REMOVE;
  }, data);
  return FALSE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto id = static_cast<platform::WindowId>(GPOINTER_TO_INT(data));
  Win* win = find(id);
  if (win == nullptr) return FALSE;
  if (win->look.willClose) win->look.willClose();
  hide(id);  // closing only hides
  return TRUE;
}

// Whether X's input focus is on the window or inside it. A keyboard grab
// (a hotkey of ours or of another program going down) makes GTK call the
// window inactive while the focus stays where it was.
bool holdsFocus(GtkWidget* widget) {
  ::Window own = xidOf(widget);
  ::Window focus;
  int revert;
  XGetInputFocus(xdisplay(), &focus, &revert);
  bool inside = false;
  gdk_x11_display_error_trap_push(gdk_display_get_default());  // it may be gone already
  for (::Window w = focus; own != 0 && w != None && w != PointerRoot;) {
    if (w == own) {
      inside = true;
      break;
    }
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(xdisplay(), w, &root, &parent, &children, &count)) break;
    if (children != nullptr) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return inside;
}

void onActiveChanged(GObject*, GParamSpec*, gpointer data) {
  auto id = static_cast<platform::WindowId>(GPOINTER_TO_INT(data));
  Win* win = find(id);
  if (win == nullptr) return;
  bool active = gtk_window_is_active(GTK_WINDOW(win->widget));
  bool visible = gtk_widget_get_visible(win->widget);
  setFlags(id, visible, active && visible);
  bool lost = win->wasActive && !active;
  win->wasActive = active;
  if (lost && visible && win->look.resignedKey && !holdsFocus(win->widget))
    win->look.resignedKey();
}

// Our own loopback page, nothing else, is shown in the web views.
bool isOwnPage(const std::string& uri) {
  if (pageOrigin.empty()) return false;
  return uri == pageOrigin || uri.rfind(pageOrigin + "/", 0) == 0 ||
         uri.rfind(pageOrigin + "?", 0) == 0;
}

bool isLoopback(const std::string& url) {
  for (const char* prefix : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
    if (url.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string originOf(const std::string& url) {
  size_t slash = url.find('/', url.find("://") + 3);
  return slash == std::string::npos ? url : url.substr(0, slash);
}

// Links that leave the page open in the default browser; only web and mail
// addresses are handed on.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnPage(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  for (const char* scheme : {"https://", "http://", "mailto:"})
    if (uri.rfind(scheme, 0) == 0 && !isOwnPage(uri)) {
      platform::openURL(uri);
      break;
    }
  return TRUE;
}

// No "Reload" or "Back" menu over the page.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;
}

// The radius of the rounded corners of the panel's page.
const double kPanelRadius = 16;

// Cuts the rounded corners out of a window with an X shape.
void cutCorners(GtkWidget* widget, GdkRectangle* area, gpointer) {
  int width = area->width, height = area->height;
  double r = kPanelRadius;
  if (width < 2 * r || height < 2 * r) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  cairo_t* cr = cairo_create(mask);
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - r, r, r, -G_PI / 2, 0);
  cairo_arc(cr, width - r, height - r, r, 0, G_PI / 2);
  cairo_arc(cr, r, height - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  gtk_widget_shape_combine_region(widget, region);
  cairo_region_destroy(region);
  cairo_surface_destroy(mask);
}

// A window without a background of its own, where the screen can show
// through. That takes a compositor; without one a panel's rounded corners
// are cut out of the window instead, so that they do not show the window's
// own background.
void makeSeeThrough(GtkWidget* widget, bool panel) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  if (visual == nullptr || !gdk_screen_is_composited(screen)) {
    if (panel) g_signal_connect(widget, "size-allocate", G_CALLBACK(cutCorners), nullptr);
    return;
  }
  gtk_widget_set_visual(widget, visual);
  gtk_widget_set_app_paintable(widget, TRUE);
}

void place(platform::WindowId id, platform::Rect frame) {
  Win* win = find(id);
  if (win == nullptr) return;
  platform::Rect x = geometry::flip(frame, primaryBottom());
  GtkWindow* window = GTK_WINDOW(win->widget);
  gtk_window_move(window, int(x.x), int(x.y));
  gtk_window_resize(window, int(x.width), int(x.height));
}

void hide(platform::WindowId id) {
  Win* win = find(id);
  if (win == nullptr || !gtk_widget_get_visible(win->widget)) return;
  bool hadKeyboard = gtk_window_is_active(GTK_WINDOW(win->widget));
  savePlace(*win);
  gtk_widget_hide(win->widget);
  setFlags(id, false, false);
  if (win->look.panel && hadKeyboard && win->remembered != 0) {
    handingBack = win->remembered;
    xwindows::activate(xdisplay(), win->remembered);
  }
}

}  // namespace

namespace platform {

std::vector<platform::Screen> LinuxDesktop::screens() {
  int primary;
  std::vector<geometry::Monitor> list = monitors(&primary);
  return geometry::screensOf(list, primary);
}

platform::Screen LinuxDesktop::mainScreen() {
  int primary;
  std::vector<geometry::Monitor> list = monitors(&primary);
  std::vector<platform::Screen> all = geometry::screensOf(list, primary);
  return all.empty() ? platform::Screen() : all[primary];
}

platform::Point LinuxDesktop::pointerLocation() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {double(x), primaryBottom() - y};
}

platform::WindowId LinuxDesktop::makeWindow(const platform::WindowLook& look) {
  platform::WindowId id = nextId++;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, look.title.empty() ? "Vantory" : look.title.c_str());
  gtk_window_set_decorated(window, (look.style & platform::kStyleTitled) != 0);
  gtk_window_set_resizable(window, look.panel || (look.style & platform::kStyleResizable) != 0);
  gtk_window_set_default_size(window, int(look.frame.width), int(look.frame.height));
  if (look.minWidth > 0 || look.minHeight > 0) {
    GdkGeometry hints = {};
    hints.min_width = int(look.minWidth);
    hints.min_height = int(look.minHeight);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (look.level > 0) gtk_window_set_keep_above(window, TRUE);
  if (look.panel) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  }
  if (look.collection & platform::kJoinAllSpaces) gtk_window_stick(window);
  if (!look.opaque || look.clearBackground) makeSeeThrough(widget, look.panel);
  Win& win = windows[id];
  win.widget = widget;
  win.look = look;
  setFlags(id, false, false);
  gpointer data = GINT_TO_POINTER(id);
  g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), data);
  g_signal_connect(widget, "configure-event", G_CALLBACK(onConfigure), data);
  g_signal_connect(widget, "notify::is-active", G_CALLBACK(onActiveChanged), data);
  place(id, look.frame);
  return id;
}

platform::Rect LinuxDesktop::contentBounds(platform::WindowId id) {
  Win* win = find(id);
  if (win == nullptr) return {};
  int width, height;
  gtk_window_get_size(GTK_WINDOW(win->widget), &width, &height);
  return {0, 0, double(width), double(height)};
}

void LinuxDesktop::center(platform::WindowId id) {
  Win* win = find(id);
  if (win != nullptr) gtk_window_set_position(GTK_WINDOW(win->widget), GTK_WIN_POS_CENTER);
}

void LinuxDesktop::setFrameAutosaveName(platform::WindowId id, const std::string& name) {
  Win* win = find(id);
  if (win == nullptr) return;
  win->autosaveName = name;
  nlohmann::json place = readPlaces()[name];
  if (!place.is_object()) return;
  int x = place.value("x", 0), y = place.value("y", 0);
  int width = place.value("width", 0), height = place.value("height", 0);
  if (width <= 0 || height <= 0 || !onSomeMonitor(x, y, width, height)) return;
  GtkWindow* window = GTK_WINDOW(win->widget);
  gtk_window_set_position(window, GTK_WIN_POS_NONE);
  gtk_window_move(window, x, y);
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

void LinuxDesktop::setFrame(platform::WindowId id, platform::Rect frame, bool) { place(id, frame); }

void LinuxDesktop::makeKeyAndOrderFront(platform::WindowId id) {
  Win* win = find(id);
  if (win == nullptr) return;
  if (win->look.panel && !gtk_widget_get_visible(win->widget)) {
    ::Window active = xwindows::active(xdisplay());
    if (active != 0 && !isOurs(active)) win->remembered = active;
  }
  gtk_widget_show_all(win->widget);
  setFlags(id, true, gtk_window_is_active(GTK_WINDOW(win->widget)));
  GdkWindow* gdkWindow = gtk_widget_get_window(win->widget);
  gtk_window_present_with_time(GTK_WINDOW(win->widget), gdk_x11_get_server_time(gdkWindow));
}

void LinuxDesktop::orderOut(platform::WindowId id) { hide(id); }

bool LinuxDesktop::isVisible(platform::WindowId id) { return flagsOf(id).first; }

bool LinuxDesktop::isKey(platform::WindowId id) { return flagsOf(id).second; }

platform::WebViewId LinuxDesktop::makeWebView(platform::Rect frame, bool drawsBackground, bool) {
  platform::WebViewId id = nextId++;
  GtkWidget* view = webkit_web_view_new();
  WebKitWebView* web = WEBKIT_WEB_VIEW(view);
  if (!drawsBackground) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(web, &clear);
  }
  gtk_widget_set_size_request(view, -1, -1);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_object_ref_sink(view);  // kept alive while no window holds it
  webViews[id] = view;
  return id;
}

void LinuxDesktop::setContentView(platform::WindowId id, platform::WebViewId view) {
  Win* win = find(id);
  auto it = webViews.find(view);
  if (win == nullptr || it == webViews.end()) return;
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(win->widget)))
    gtk_container_remove(GTK_CONTAINER(win->widget), old);
  gtk_container_add(GTK_CONTAINER(win->widget), it->second);
}

void LinuxDesktop::addSubview(platform::WindowId id, platform::WebViewId view) { setContentView(id, view); }

void LinuxDesktop::makeFirstResponder(platform::WindowId, platform::WebViewId view) {
  auto it = webViews.find(view);
  if (it != webViews.end()) gtk_widget_grab_focus(it->second);
}

void LinuxDesktop::load(platform::WebViewId view, const std::string& url) {
  auto it = webViews.find(view);
  if (it == webViews.end() || !isLoopback(url)) return;
  pageOrigin = originOf(url);
  // The page names keys and places in the Linux desktop's words.
  std::string address = url + (url.find('?') == std::string::npos ? "?" : "&") + "desktop=linux";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(it->second), address.c_str());
}

void LinuxDesktop::runScript(platform::WebViewId view, const std::string& script) {
  auto it = webViews.find(view);
  if (it == webViews.end()) return;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(it->second), script.c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace platform

namespace desktop {

void waitForHandBack() {
  ::Window target = handingBack.exchange(0);
  if (target == 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (;;) {
    bool back = false;
    platform::sync([&] {
      ::Window focus;
      int revert;
      XGetInputFocus(xdisplay(), &focus, &revert);
      back = xwindows::active(xdisplay()) == target && focus != None && focus != PointerRoot &&
             !isOurs(focus);
    });
    if (back || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace desktop
