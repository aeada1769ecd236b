// Menus as GTK menus, and the status item as an AppIndicator (a
// StatusNotifierItem; the library falls back to a system-tray icon where no
// StatusNotifier host runs). Its symbols are our own icons.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <map>
#include <vector>

#include "shell/linux/backend.h"

namespace {

struct Item {
  GtkWidget* widget = nullptr;
  int32_t tag = 0;
  std::function<void(platform::MenuItemId)> target;
};

std::map<platform::MenuId, GtkWidget*> menus;
std::map<platform::MenuItemId, Item> items;
std::map<platform::MenuId, std::vector<platform::MenuItemId>> menuItems;
int nextId = 1;
platform::MenuId applicationMenu = 0;
AppIndicator* indicator = nullptr;

const char kNormalIcon[] = "vantory-symbolic";
const char kPausedIcon[] = "vantory-paused-symbolic";

void activated(GtkMenuItem*, gpointer data) {
  platform::MenuItemId id = GPOINTER_TO_INT(data);
  auto found = items.find(id);
  if (found != items.end() && found->second.target) found->second.target(id);
}

}  // namespace

namespace platform {

MenuId LinuxDesktop::newMenu(const std::string& title) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  MenuId id = nextId++;
  menus[id] = menu;
  return id;
}

MenuItemId LinuxDesktop::addMenuItem(MenuId menu, const std::string& title,
                                     const std::string& action, const std::string& key) {
  MenuItemId id = nextId++;
  GtkWidget* widget = gtk_menu_item_new_with_label(title.c_str());
  g_signal_connect(widget, "activate", G_CALLBACK(activated), GINT_TO_POINTER(id));
  items[id].widget = widget;
  auto found = menus.find(menu);
  if (found != menus.end()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(found->second), widget);
    menuItems[menu].push_back(id);
  }
  gtk_widget_show(widget);
  return id;
}

void LinuxDesktop::addSeparator(MenuId menu) {
  auto found = menus.find(menu);
  if (found == menus.end()) return;
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(found->second), separator);
  gtk_widget_show(separator);
}

void LinuxDesktop::setItemTag(MenuItemId item, int32_t tag) {
  if (items.count(item)) items[item].tag = tag;
}

int32_t LinuxDesktop::itemTag(MenuItemId item) {
  auto found = items.find(item);
  return found == items.end() ? 0 : found->second.tag;
}

void LinuxDesktop::setItemTarget(MenuItemId item, std::function<void(MenuItemId sender)> target) {
  if (items.count(item)) items[item].target = std::move(target);
}

void LinuxDesktop::setItemTitle(MenuItemId item, const std::string& title) {
  auto found = items.find(item);
  if (found != items.end())
    gtk_menu_item_set_label(GTK_MENU_ITEM(found->second.widget), title.c_str());
}

void LinuxDesktop::setSubmenu(MenuItemId item, MenuId submenu) {
  auto found = items.find(item);
  auto menu = menus.find(submenu);
  if (found != items.end() && menu != menus.end())
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(found->second.widget), menu->second);
}

MenuItemId LinuxDesktop::itemWithTag(MenuId menu, int32_t tag) {
  for (MenuItemId id : menuItems[menu])
    if (items[id].tag == tag) return id;
  return 0;
}

int LinuxDesktop::itemCount(MenuId menu) {
  auto found = menus.find(menu);
  if (found == menus.end()) return 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(found->second));
  int count = static_cast<int>(g_list_length(children));
  g_list_free(children);
  return count;
}

// The application menu of a Mac has no place on a Linux desktop: the windows
// take their keys from their web views. It is only remembered.
MenuId LinuxDesktop::mainMenu() { return applicationMenu; }

void LinuxDesktop::setMainMenu(MenuId menu) { applicationMenu = menu; }

void LinuxDesktop::makeStatusItem() {
  if (indicator) return;
  indicator = app_indicator_new("vantory", kNormalIcon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  std::string folder = desktop::iconFolder();
  if (!folder.empty()) app_indicator_set_icon_theme_path(indicator, folder.c_str());
  app_indicator_set_title(indicator, "Vantory");
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
}

void LinuxDesktop::setStatusMenu(MenuId menu) {
  auto found = menus.find(menu);
  if (indicator && found != menus.end())
    app_indicator_set_menu(indicator, GTK_MENU(found->second));
}

void LinuxDesktop::setStatusSymbol(const std::string& name, bool isTemplate,
                                   const std::string& description) {
  if (!indicator) return;
  bool paused = name.find("pause") != std::string::npos;
  app_indicator_set_icon_full(indicator, paused ? kPausedIcon : kNormalIcon, description.c_str());
}

}  // namespace platform

namespace desktop {

// Installed programs find their icons under ../share beside bin/; a build
// finds the copies in share/ beside the program.
std::string iconFolder() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "";
  gchar* dir = g_path_get_dirname(exe);
  std::string base = dir;
  g_free(dir);
  g_free(exe);
  for (const std::string& candidate :
       {base + "/../share/icons/hicolor/scalable/apps", base + "/share/icons/hicolor/scalable/apps"})
    if (g_file_test((candidate + "/vantory-symbolic.svg").c_str(), G_FILE_TEST_EXISTS))
      return candidate;
  return "";
}

}  // namespace desktop
