// The panel and the settings window, each a GTK window around a web view.
//
// The panel on X11: a window gets keys only while it has the input focus,
// and no window takes the focus without becoming the active one. So the
// panel remembers the window that was active when it opened, takes the
// focus, hides itself (through the core) when it loses it, and when it is
// hidden while it still has it, hands the focus back to that window; a paste
// waits for the hand-back before its keystroke (waitForHandBack).
//
// On Wayland (GTK's Wayland backend) the panel is a layer surface where the
// compositor offers one (shell/wayland/layer.h); elsewhere (GNOME) an
// undecorated window kept above, shown with the activation token of the key
// that opened it so that it gets the keyboard. Either way the compositor
// gives the keyboard back itself when it hides.
// Keys that come before the panel's page is ready to take them wait in the
// window until the page says it is; on X11 the keys typed before the panel
// had the keyboard go first, once it has.
//
// The web views: a window made before it shows (the panel, made at
// start-up) loads its page a few seconds later at low priority, so that the
// first open finds it drawn; after some minutes with no window shown the web
// views are let go, and with them the web process and its memory, until a
// window shows again.
#include "shell/linux/backend.h"
#include "shell/linux/handback.h"
#include "shell/linux/parts.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <malloc.h>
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
#include <vector>

#include "shell/activation.h"
#include "shell/linux/geometry.h"
#include "shell/linux/parts.h"
#include "shell/linux/xwindows.h"
#include "shell/wayland/layer.h"

namespace {

using platform::Window;

struct Win {
  GtkWidget* widget = nullptr;
  GtkWidget* web = nullptr;
  std::string placeName;
  guint saveTimer = 0;
  bool wasActive = false;
  ::Window remembered = 0;  // a panel's: the window active before it opened
  bool layer = false;       // a layer surface
  bool pageReady = false;    // a panel's page takes keys
  bool heldKeysFirst = false;  // keys kept on its way, until it has the keyboard
  std::vector<GdkEvent*> waitingKeys;  // keys that came before it did
  std::string url;             // its page
  guint loadTimer = 0;         // the page waits to be loaded
  std::string scriptWhenReady;  // a panel's script for a page not loaded yet
};

// Main thread.
std::map<Window, Win> windows;
std::string placesFile;  // where the windows' places are remembered
std::string pageOrigin;  // "http://127.0.0.1:port" once the page was loaded

// Any thread: whether each window is visible and has the keyboard.
std::mutex flagsLock;
std::map<Window, std::pair<bool, bool>> flags;
std::atomic<::Window> handingBack{0};

// A page made ahead waits this long before it loads.
const guint kLoadAheadSeconds = 3;
// The web process counts as using too much memory above this, and gives
// caches back from a third of it.
const guint kWebMemoryMiB = 150;
// The web views are let go after this long with no window shown.
guint letGoSeconds() {
  const char* set = getenv("VANTORY_WEB_IDLE_SECONDS");
  int seconds = set != nullptr ? atoi(set) : 0;
  return seconds > 0 ? guint(seconds) : 300;
}
guint letGoTimer = 0;

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
bool onX11() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

void setFlags(Window id, bool visible, bool key) {
  std::lock_guard<std::mutex> lock(flagsLock);
  flags[id] = {visible, key};
}

std::pair<bool, bool> flagsOf(Window id) {
  std::lock_guard<std::mutex> lock(flagsLock);
  auto it = flags.find(id);
  return it == flags.end() ? std::pair<bool, bool>{false, false} : it->second;
}

Win* find(Window id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

::Window xidOf(GtkWidget* widget) {
  GdkWindow* w = onX11() ? gtk_widget_get_window(widget) : nullptr;
  return w != nullptr ? gdk_x11_window_get_xid(w) : 0;
}

bool isOurs(::Window x) {
  for (const auto& [id, win] : windows)
    if (xidOf(win.widget) == x) return true;
  return false;
}

// The menu tag of Quit, which saves the history first.
const int32_t kQuitTag = 9;

// --- Saved places ---

nlohmann::json readPlaces() {
  std::ifstream in(placesFile);
  nlohmann::json places = nlohmann::json::parse(in, nullptr, false);
  return places.is_object() ? places : nlohmann::json::object();
}

void savePlace(Win& win) {
  if (win.placeName.empty() || !gtk_widget_get_visible(win.widget)) return;
  int x, y, width, height;
  gtk_window_get_position(GTK_WINDOW(win.widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(win.widget), &width, &height);
  nlohmann::json places = readPlaces();
  places[win.placeName] = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
  std::ofstream out(placesFile, std::ios::trunc);
  out << places.dump();
  out.close();
  chmod(placesFile.c_str(), 0600);
}

// A saved place counts when it still overlaps a monitor.
bool onSomeMonitor(int x, int y, int width, int height) {
  int primary;
  for (const geometry::Monitor& m : desktop::monitors(&primary)) {
    const platform::Rect& a = m.area;
    if (x < a.x + a.width && x + width > a.x && y < a.y + a.height && y + height > a.y) return true;
  }
  return false;
}

void place(Window id, platform::Rect frame);
void hide(Window id);
void passWaitingKeys(Win* win);
void letGoLater();

// --- Signals ---

Window windowOf(gpointer data) { return static_cast<Window>(GPOINTER_TO_INT(data)); }

gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer data) {
  Win* win = find(windowOf(data));
  if (win == nullptr || win->placeName.empty()) return FALSE;
  if (win->saveTimer != 0) g_source_remove(win->saveTimer);
  win->saveTimer = g_timeout_add(300, [](gpointer data) -> gboolean {
    Win* win = find(windowOf(data));
    if (win != nullptr) {
      win->saveTimer = 0;
      savePlace(*win);
    }
    return G_SOURCE_REMOVE;
  }, data);
  return FALSE;
}

// Closing only hides.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  if (find(windowOf(data)) == nullptr) return FALSE;
  hide(windowOf(data));
  return TRUE;
}

// Whether X's input focus is on the window or inside it. A keyboard grab
// (a hotkey of ours or of another program going down) makes GTK call the
// window inactive while the focus stays where it was.
bool holdsFocus(GtkWidget* widget) {
  if (!onX11()) return false;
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

// The settings window's own keys, before its page sees them: Ctrl+W closes
// it, Ctrl+Q quits, as in any window of the desktop.
gboolean onWindowKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  GdkModifierType mods = static_cast<GdkModifierType>(
      event->state & gtk_accelerator_get_default_mod_mask());
  if (mods != GDK_CONTROL_MASK) return FALSE;
  switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_w:
      hide(windowOf(data));
      return TRUE;
    case GDK_KEY_q:
      platform::rowPicked(kQuitTag);
      return TRUE;
    default:
      return FALSE;
  }
}

void onActiveChanged(GObject*, GParamSpec*, gpointer data) {
  Window id = windowOf(data);
  Win* win = find(id);
  if (win == nullptr) return;
  bool active = gtk_window_is_active(GTK_WINDOW(win->widget));
  bool visible = gtk_widget_get_visible(win->widget);
  setFlags(id, visible, active && visible);
  bool lost = win->wasActive && !active;
  win->wasActive = active;
  if (active && win->heldKeysFirst && win->pageReady) passWaitingKeys(win);
  if (lost && visible && !holdsFocus(win->widget)) platform::keyboardLost(id);
}

// --- Keys typed ahead ---

// The keys waiting in the panel go to its page, in the order typed.
void passWaitingKeys(Win* win) {
  win->heldKeysFirst = false;
  std::vector<GdkEvent*> keys;
  keys.swap(win->waitingKeys);
  for (GdkEvent* e : keys) {
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

// Keys wait in the panel until its page is ready for them, and while the
// keys typed on its way have not gone to it yet.
gboolean onKeyAhead(GtkWidget*, GdkEventKey* event, gpointer data) {
  Win* win = find(windowOf(data));
  if (win == nullptr || (win->pageReady && !win->heldKeysFirst)) return FALSE;
  win->waitingKeys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  // A key of its own means the panel has the keyboard.
  if (win->pageReady) passWaitingKeys(win);
  return TRUE;
}

void onPageReady(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  Win* win = find(Window::kPanel);
  if (win == nullptr || win->pageReady) return;
  win->pageReady = true;
  if (!win->scriptWhenReady.empty()) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(win->web), win->scriptWhenReady.c_str(),
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    win->scriptWhenReady.clear();
  }
  if (!win->heldKeysFirst || gtk_window_is_active(GTK_WINDOW(win->widget))) passWaitingKeys(win);
}

// A key kept by the keyboard's hold, as the panel's own key would have come.
GdkEvent* keyEventOf(const desktop::HeldKey& key, GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkEvent* e = gdk_event_new(key.press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  e->key.window = GDK_WINDOW(g_object_ref(window));
  e->key.time = static_cast<guint32>(key.time);
  auto state = static_cast<GdkModifierType>(key.state);
  e->key.state = state;
  e->key.hardware_keycode = static_cast<guint16>(key.keycode);
  e->key.group = static_cast<guint8>((key.state >> 13) & 3);
  guint keyval = GDK_KEY_VoidSymbol;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), key.keycode, state,
                                      e->key.group, &keyval, nullptr, nullptr, nullptr);
  e->key.keyval = keyval;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  return e;
}

// A page loading anew takes keys only once it says so again.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Win* win = find(windowOf(data));
  if (win != nullptr && event == WEBKIT_LOAD_STARTED) win->pageReady = false;
}

// The web views: both windows' pages live in one web process, which keeps
// few caches (the page is our own and comes from this computer), writes
// nothing to disk and gives memory back early; they share one content
// manager, through which the panel's page says it is ready. The context and
// the manager go with the last web view.
WebKitWebContext* webContext = nullptr;
WebKitUserContentManager* webContent = nullptr;

GtkWidget* newWebView(Window which) {
  if (webContext == nullptr) {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryMiB);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    webContext = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                 data, "memory-pressure-settings", pressure,
                                                 nullptr));
    g_object_unref(data);
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webContent = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(webContent, "panelReady");
    g_signal_connect(webContent, "script-message-received::panelReady", G_CALLBACK(onPageReady),
                     nullptr);
  }
  // WebKit paints the pages itself, without accelerated compositing: they
  // are flat, and where GL runs in software (no GPU driver, a virtual
  // machine) compositing made the panel's first frame after a show ten to
  // thirty times slower and held tens of megabytes for a page of cards.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* related = nullptr;
  for (const auto& [id, win] : windows)
    if (id != which && win.web != nullptr) related = win.web;
  GtkWidget* view =
      related != nullptr
          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                    "user-content-manager", webContent, "settings", settings,
                                    nullptr))
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                    "user-content-manager", webContent, "settings", settings,
                                    nullptr));
  g_object_unref(settings);
  return view;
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
      platform::workspace().openURL(uri);
      break;
    }
  return TRUE;
}

// No "Reload" or "Back" menu over the page.
// The panel's page takes Tab and Shift+Tab (the next and the previous tab
// of cards): they go to the web view before the window's own use of them,
// which would move the keyboard focus out of the page. Shift+Tab comes as
// ISO_Left_Tab, which the page would see as no known key: it goes as Tab
// with Shift.
gboolean onPanelTab(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Tab && event->keyval != GDK_KEY_ISO_Left_Tab &&
      event->keyval != GDK_KEY_KP_Tab)
    return FALSE;
  if (event->keyval == GDK_KEY_ISO_Left_Tab) event->keyval = GDK_KEY_Tab;
  gtk_window_propagate_key_event(GTK_WINDOW(widget), event);
  return TRUE;
}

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

void place(Window id, platform::Rect frame) {
  Win* win = find(id);
  if (win == nullptr) return;
  platform::Rect x = geometry::flip(frame, desktop::primaryBottom());
  GtkWindow* window = GTK_WINDOW(win->widget);
  if (win->layer) {
    wayland::placeLayerSurface(window, x);
    return;
  }
  gtk_window_move(window, int(x.x), int(x.y));
  gtk_window_resize(window, int(x.width), int(x.height));
}

void hide(Window id) {
  if (id == Window::kPanel && onX11()) desktop::dropHeldKeys();
  Win* win = find(id);
  if (win == nullptr || !gtk_widget_get_visible(win->widget)) return;
  bool hadKeyboard = gtk_window_is_active(GTK_WINDOW(win->widget));
  if (win->heldKeysFirst) {  // typed for this opening only
    for (GdkEvent* e : win->waitingKeys) gdk_event_free(e);
    win->waitingKeys.clear();
    win->heldKeysFirst = false;
  }
  savePlace(*win);
  gtk_widget_hide(win->widget);
  setFlags(id, false, false);
  letGoLater();
  if (win->layer) wayland::waitUntilUnmapped();
  if (id == Window::kPanel && hadKeyboard && win->remembered != 0) {
    handingBack = win->remembered;
    xwindows::activate(xdisplay(), win->remembered);
  }
}

// Our own loopback page, in the Linux desktop's words.
void load(GtkWidget* web, const std::string& url) {
  if (!isLoopback(url)) return;
  pageOrigin = originOf(url);
  std::string address = url + (url.find('?') == std::string::npos ? "?" : "&") + "desktop=" +
                        (onX11() ? "linux" : "wayland");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), address.c_str());
}

// A place remembered under the window's name, while it still overlaps a
// monitor.
void restorePlace(Win& win) {
  nlohmann::json place = readPlaces()[win.placeName];
  if (!place.is_object()) return;
  int x = place.value("x", 0), y = place.value("y", 0);
  int width = place.value("width", 0), height = place.value("height", 0);
  if (width <= 0 || height <= 0 || !onSomeMonitor(x, y, width, height)) return;
  GtkWindow* window = GTK_WINDOW(win.widget);
  gtk_window_move(window, x, y);
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

// What the desktop's screen reader calls the windows and their pages: the
// panel has no title bar, and both windows' titles are the program's name.
void nameForScreenReaders(GtkWidget* window, GtkWidget* web, bool panel) {
  atk_object_set_name(gtk_widget_get_accessible(window),
                      panel ? "Vantory clipboard history" : "Vantory settings");
  atk_object_set_name(gtk_widget_get_accessible(web),
                      panel ? "Clipboard history" : "Settings");
}

// The window's web view, made and loading its page unless it has one.
void loadPage(Window id) {
  Win* win = find(id);
  if (win == nullptr || win->web != nullptr) return;
  if (win->loadTimer != 0) g_source_remove(win->loadTimer);
  win->loadTimer = 0;
  gpointer data = GINT_TO_POINTER(static_cast<int>(id));
  win->web = newWebView(id);
  WebKitWebView* web = WEBKIT_WEB_VIEW(win->web);
  if (id == Window::kPanel) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(web, &clear);
    g_signal_connect(win->web, "load-changed", G_CALLBACK(onLoadChanged), data);
  }
  g_signal_connect(win->web, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(win->web, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  gtk_container_add(GTK_CONTAINER(win->widget), win->web);
  nameForScreenReaders(win->widget, win->web, id == Window::kPanel);
  if (gtk_widget_get_visible(win->widget)) gtk_widget_show(win->web);
  load(win->web, win->url);
}

// The page of a window made ahead, loaded while no window shows.
gboolean loadAhead(gpointer data) {
  Win* win = find(windowOf(data));
  if (win == nullptr) return G_SOURCE_REMOVE;
  win->loadTimer = 0;
  loadPage(windowOf(data));
  letGoLater();
  return G_SOURCE_REMOVE;
}

// Lets every web view go, and with them the web process; each window makes
// its own again when it next shows.
void letGo() {
  for (auto& [id, win] : windows) {
    if (win.loadTimer != 0) g_source_remove(win.loadTimer);
    win.loadTimer = 0;
    if (win.web == nullptr) continue;
    gtk_widget_destroy(win.web);
    win.web = nullptr;
    win.pageReady = false;
    win.heldKeysFirst = false;
    win.scriptWhenReady.clear();
    for (GdkEvent* e : win.waitingKeys) gdk_event_free(e);
    win.waitingKeys.clear();
  }
  g_clear_object(&webContent);
  g_clear_object(&webContext);
  malloc_trim(0);
}

// Arms the letting go while no window shows (on X11, where it was tried).
void letGoLater() {
  if (!onX11()) return;
  for (const auto& [id, win] : windows)
    if (gtk_widget_get_visible(win.widget)) return;
  if (letGoTimer != 0) g_source_remove(letGoTimer);
  letGoTimer = g_timeout_add_seconds(letGoSeconds(), [](gpointer) -> gboolean {
    letGoTimer = 0;
    letGo();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

class GtkWindows : public platform::Windows {
 public:
  // The panel: undecorated, above the others, on every workspace, out of
  // the task bar, see-through. The settings window: decorated, resizable.
  void make(Window which, const platform::WindowLook& look, const std::string& url) override {
    if (find(which) != nullptr) return;
    bool panel = which == Window::kPanel;
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, look.title.empty() ? "Vantory" : look.title.c_str());
    gtk_window_set_decorated(window, !panel);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, int(look.frame.width), int(look.frame.height));
    if (look.minWidth > 0 || look.minHeight > 0) {
      GdkGeometry hints = {};
      hints.min_width = int(look.minWidth);
      hints.min_height = int(look.minHeight);
      gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (panel) {
      gtk_window_set_keep_above(window, TRUE);
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
      gtk_window_stick(window);
      makeSeeThrough(widget, true);
    }
    Win& win = windows[which];
    win.layer = panel && !onX11() && wayland::makeLayerSurface(window);
    win.widget = widget;
    win.placeName = look.placeName;
    setFlags(which, false, false);
    gpointer data = GINT_TO_POINTER(static_cast<int>(which));
    g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), data);
    g_signal_connect(widget, "configure-event", G_CALLBACK(onConfigure), data);
    g_signal_connect(widget, "notify::is-active", G_CALLBACK(onActiveChanged), data);
    if (panel) {
      // Keys wait for the page first; a Tab let through goes to the page.
      g_signal_connect(widget, "key-press-event", G_CALLBACK(onKeyAhead), data);
      g_signal_connect(widget, "key-release-event", G_CALLBACK(onKeyAhead), data);
      g_signal_connect(widget, "key-press-event", G_CALLBACK(onPanelTab), nullptr);
    } else {
      g_signal_connect(widget, "key-press-event", G_CALLBACK(onWindowKey), data);
    }
    place(which, look.frame);
    if (!win.placeName.empty()) restorePlace(win);

    win.url = url;
    win.loadTimer = g_timeout_add_seconds_full(G_PRIORITY_LOW, kLoadAheadSeconds, loadAhead, data,
                                               nullptr);
  }

  // A panel's script waits for a page that is not ready yet; the page's
  // own start has opened it by then, and the script opens it as asked.
  void runScript(Window which, const std::string& script) override {
    Win* win = find(which);
    if (win == nullptr) return;
    loadPage(which);
    if (which == Window::kPanel && !win->pageReady) {
      win->scriptWhenReady = script;
      return;
    }
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(win->web), script.c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void place(Window which, platform::Rect frame) override { ::place(which, frame); }

  void show(Window which) override {
    Win* win = find(which);
    if (win == nullptr) return;
    if (which == Window::kPanel && onX11() && !gtk_widget_get_visible(win->widget)) {
      ::Window active = xwindows::active(xdisplay());
      if (active != 0 && !isOurs(active)) win->remembered = active;
    }
    if (letGoTimer != 0) g_source_remove(letGoTimer);
    letGoTimer = 0;
    // The window first: keys typed meanwhile wait in it for its page.
    gtk_widget_show_all(win->widget);
    if (which == Window::kPanel && onX11()) desktop::handHeldKeysTo(xidOf(win->widget));
    loadPage(which);
    setFlags(which, true, gtk_window_is_active(GTK_WINDOW(win->widget)));
    GdkWindow* gdkWindow = gtk_widget_get_window(win->widget);
    if (onX11()) {
      gtk_window_present_with_time(GTK_WINDOW(win->widget), gdk_x11_get_server_time(gdkWindow));
    } else {
      // The token of the key that asked lets the compositor give the panel
      // the keyboard (GTK asks for one of its own without it).
      std::string token = which == Window::kPanel ? shell::takeActivationToken() : "";
      if (!token.empty())
        gdk_wayland_display_set_startup_notification_id(gdk_display_get_default(), token.c_str());
      gtk_window_present(GTK_WINDOW(win->widget));
    }
    gtk_widget_grab_focus(win->web);
  }

  void hide(Window which) override { ::hide(which); }

  bool isShown(Window which) override { return flagsOf(which).first; }

  bool hasKeyboard(Window which) override { return flagsOf(which).second; }
};

}  // namespace

namespace desktop {

const char* const kNoMemoryMonitor = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";

platform::Windows* newWindows(const std::string& places) {
  placesFile = places;
  // WebKit's own watch of the whole system's memory wakes the program every
  // few seconds; the web process keeps within its own limit without it.
  // Programs started from here do not inherit this (workspace.cc).
  g_setenv(kNoMemoryMonitor, "1", FALSE);
  return new GtkWindows;
}

void takeHeldKeys(const std::vector<HeldKey>& keys) {
  Win* win = find(platform::Window::kPanel);
  if (win == nullptr || !gtk_widget_get_visible(win->widget)) return;
  GdkWindow* window = gtk_widget_get_window(win->widget);
  std::vector<GdkEvent*> waiting;
  for (const HeldKey& key : keys) waiting.push_back(keyEventOf(key, window));
  waiting.insert(waiting.end(), win->waitingKeys.begin(), win->waitingKeys.end());
  win->waitingKeys.swap(waiting);
  win->heldKeysFirst = true;
  if (win->pageReady && gtk_window_is_active(GTK_WINDOW(win->widget))) passWaitingKeys(win);
}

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
