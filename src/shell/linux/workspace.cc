// The workspace: the front application, the monitors and the pointer,
// opening addresses, alerts.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "shell/linux/apps.h"
#include "shell/linux/backend.h"
#include "shell/linux/geometry.h"
#include "shell/linux/parts.h"

namespace desktop {

// Built on the first call and kept for the rest of the program's life, so applications installed
// after that first call are not in the list. A missing id, name or startup window class becomes an
// empty string.
const std::vector<desktop::DesktopEntry>& desktopEntries() {
  static std::vector<desktop::DesktopEntry>* list = [] {
    auto* found = new std::vector<desktop::DesktopEntry>;
    GList* all = g_app_info_get_all();
    for (GList* l = all; l; l = l->next) {
      GAppInfo* info = G_APP_INFO(l->data);
      desktop::DesktopEntry entry;
      const char* id = g_app_info_get_id(info);
      entry.id = id ? id : "";
      // Only an id longer than the suffix loses it: "org.gnome.Terminal.desktop" becomes
      // "org.gnome.Terminal", while an id that is just ".desktop" stays as it is.
      if (entry.id.size() > 8 && entry.id.compare(entry.id.size() - 8, 8, ".desktop") == 0)
        entry.id.resize(entry.id.size() - 8);
      const char* name = g_app_info_get_name(info);
      entry.name = name ? name : "";
      if (G_IS_DESKTOP_APP_INFO(info)) {
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
        entry.startupWMClass = wmClass ? wmClass : "";
      }
      found->push_back(entry);
    }
    // Each entry holds its own copies of the strings, so freeing the app infos here leaves the
    // list intact.
    g_list_free_full(all, g_object_unref);
    return found;
  }();
  return *list;
}

}  // namespace desktop

namespace {

// The window the window manager calls active (_NET_ACTIVE_WINDOW), or None.
Window activeWindow(Display* display) {
  // Reads at most one item of the root window's property, without deleting it.
  Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window window = None;
  // The value counts only if the reply is exactly one 32-bit item of type WINDOW. Xlib hands
  // format-32 data back as longs, hence the read through unsigned long.
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return window;
}

// The address of a "mailto:" URL, its escapes undone.
std::string mailAddressOf(const std::string& url) {
  // Skips the seven characters of "mailto:" and stops before any query: "mailto:a%2Bb?x=1" gives
  // "a%2Bb", which unescapes to "a+b".
  std::string address = url.substr(7, url.find('?') == std::string::npos ? std::string::npos
                                                                          : url.find('?') - 7);
  gchar* plain = g_uri_unescape_string(address.c_str(), nullptr);
  // When unescaping fails, the still-escaped text is kept.
  if (plain) address = plain;
  g_free(plain);
  return address;
}

class X11Workspace : public platform::Workspace {
 public:
  platform::Application frontApplication() override {
    GdkDisplay* gdk = gdk_display_get_default();
    if (!gdk) return {};
    Display* display = GDK_DISPLAY_XDISPLAY(gdk);
    // The active window can be destroyed between reading the property and asking for its class;
    // the trap swallows the X error that follows.
    gdk_x11_display_error_trap_push(gdk);  // the window may be gone already
    Window window = activeWindow(display);
    XClassHint hint = {nullptr, nullptr};
    // XGetClassHint returns zero when it fails, and then no application is named.
    bool named = window != None && XGetClassHint(display, window, &hint);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    if (!named) return {};
    std::string instance = hint.res_name ? hint.res_name : "";
    std::string windowClass = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    // The instance and class names are matched against the desktop entries.
    return desktop::applicationOf(instance, windowClass, desktop::desktopEntries());
  }

  // The monitors come in GDK's order, with the index of the primary one.
  std::vector<platform::Screen> screens() override {
    int primary;
    std::vector<geometry::Monitor> list = desktop::monitors(&primary);
    std::vector<platform::Screen> all = geometry::screensOf(list, primary);
    // The primary monitor is the main screen.
    if (primary > 0 && primary < static_cast<int>(all.size()))
      std::swap(all[0], all[primary]);
    return all;
  }

  bool pointer(platform::Point* where) override {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    *where = {double(x), desktop::primaryBottom() - y};
    return true;
  }

  // A mail address that no mail program can take says where to write.
  void openURL(const std::string& url) override {
    // The default mailer is only looked up to see whether one exists; it is released at once.
    bool mail = url.rfind("mailto:", 0) == 0;
    GAppInfo* mailer = mail ? g_app_info_get_default_for_uri_scheme("mailto") : nullptr;
    if (mailer) g_object_unref(mailer);
    GError* error = nullptr;
    GAppLaunchContext* context = g_app_launch_context_new();
    // Programs opened from here start without the variable that switches off WebKit's memory
    // monitor.
    g_app_launch_context_unsetenv(context, desktop::kNoMemoryMonitor);
    bool launched =
        (!mail || mailer) && g_app_info_launch_default_for_uri(url.c_str(), context, &error);
    g_object_unref(context);
    if (launched) return;
    if (error) {
      std::fprintf(stderr, "Vantory: could not open %s: %s\n", url.c_str(), error->message);
      g_error_free(error);
    }
    if (mail) alert("Vantory", "No mail program is set up here. Please write to " +
                                   mailAddressOf(url) + " instead.");
  }

  void alert(const std::string& title, const std::string& message) override {
    // Every alert also goes to stderr, even when no dialog can be seen.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), true);
    // A depth of zero means no main loop is running yet, so the dialog needs a loop of its own.
    if (g_main_depth() == 0) {
      // Before the main loop runs (a failed start that ends right after).
      gtk_dialog_run(GTK_DIALOG(dialog));
      gtk_widget_destroy(dialog);
      return;
    }
    // While the program runs the alert waits for its OK on its own, so that
    // the main thread goes on serving the queue: a modal loop here would
    // hold up every task that waits for the main thread until the user
    // answers.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
  }

  // The Icon= of the application's desktop entry, else an icon of the
  // identifier's name, looked up in the icon theme.
  std::string applicationIcon(const std::string& id, int size) override {
    // Returns PNG bytes, or an empty string when no icon is found or it cannot be encoded.
    GIcon* icon = nullptr;
    if (GDesktopAppInfo* info = g_desktop_app_info_new((id + ".desktop").c_str())) {
      icon = g_app_info_get_icon(G_APP_INFO(info));
      // The icon belongs to the app info, so it takes a reference of its own before the info is
      // released.
      if (icon) g_object_ref(icon);
      g_object_unref(info);
    }
    if (!icon) icon = g_themed_icon_new(id.c_str());
    GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size,
                                                        GTK_ICON_LOOKUP_FORCE_SIZE);
    g_object_unref(icon);
    GdkPixbuf* pixbuf = found ? gtk_icon_info_load_icon(found, nullptr) : nullptr;
    if (found) g_object_unref(found);
    if (!pixbuf) return {};
    gchar* buffer = nullptr;
    gsize length = 0;
    bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string png = saved ? std::string(buffer, length) : std::string();
    g_free(buffer);
    return png;
  }
};

}  // namespace

namespace desktop {

platform::Workspace* newWorkspace() { return new X11Workspace; }

// Coordinates are GDK's: origin at the top left, y downwards. When GDK reports no primary monitor,
// the index stays 0.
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
    // Each monitor gives its whole area first, then its work area, which leaves out panels and
    // docks.
    list.push_back({{double(area.x), double(area.y), double(area.width), double(area.height)},
                    {double(work.x), double(work.y), double(work.width), double(work.height)}});
  }
  return list;
}

// Gives the line that geometry flips on: a primary monitor at y 0 with height 1080 gives 1080.
// With no monitors it gives 0.
double primaryBottom() {
  int primary;
  std::vector<geometry::Monitor> list = monitors(&primary);
  if (list.empty()) return 0;
  return list[primary].area.y + list[primary].area.height;
}

}  // namespace desktop
