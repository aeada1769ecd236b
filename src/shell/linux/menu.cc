// The tray: an AppIndicator (a StatusNotifierItem; on X11 the library falls
// back to a system-tray icon where no StatusNotifier host runs) with a GTK
// menu. Its icons are our own.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <map>

#include "shell/linux/backend.h"

namespace {

const char kNormalIcon[] = "vantory-symbolic";
const char kPausedIcon[] = "vantory-paused-symbolic";

void picked(GtkMenuItem*, gpointer tag) { platform::rowPicked(GPOINTER_TO_INT(tag)); }

class Indicator : public platform::Tray {
 public:
  explicit Indicator(const std::string& iconFolder) : iconFolder_(iconFolder) {}

  void show(const std::vector<platform::TrayRow>& rows) override {
    if (indicator_) return;
    indicator_ =
        app_indicator_new("vantory", kNormalIcon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // A system-tray icon is an X11 thing: under Wayland GTK has none to make,
    // and the library's attempt only logs a critical warning.
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
      APP_INDICATOR_GET_CLASS(indicator_)->fallback = nullptr;
    if (!iconFolder_.empty()) app_indicator_set_icon_theme_path(indicator_, iconFolder_.c_str());
    app_indicator_set_title(indicator_, "Vantory");
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    GtkWidget* menu = gtk_menu_new();
    for (const platform::TrayRow& row : rows) {
      GtkWidget* item = row.tag == 0 ? gtk_separator_menu_item_new()
                                     : gtk_menu_item_new_with_label(row.title.c_str());
      if (row.tag != 0) {
        g_signal_connect(item, "activate", G_CALLBACK(picked), GINT_TO_POINTER(row.tag));
        items_[row.tag] = item;
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
      gtk_widget_show(item);
    }
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
  }

  void setTitle(int32_t tag, const std::string& title) override {
    auto found = items_.find(tag);
    if (found != items_.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(found->second), title.c_str());
  }

  void setPaused(bool paused) override {
    if (indicator_)
      app_indicator_set_icon_full(indicator_, paused ? kPausedIcon : kNormalIcon, "Vantory");
  }

  // The windows take their keys from their web views: a settings window on
  // Linux has no menu bar of its own.
  void setWindowMenu(const std::vector<platform::MenuItem>&) override {}

 private:
  std::string iconFolder_;
  AppIndicator* indicator_ = nullptr;
  std::map<int32_t, GtkWidget*> items_;  // by tag
};

}  // namespace

namespace desktop {

platform::Tray* newTray(const std::string& iconFolder) { return new Indicator(iconFolder); }

}  // namespace desktop
