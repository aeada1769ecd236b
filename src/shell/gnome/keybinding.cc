/*
 * Adds, removes and checks one custom GNOME keybinding through GSettings. An entry at a fixed
 * relocatable path holds the name, command and binding, and the media-keys list of
 * custom-keybinding paths must name that path for GNOME to use it. Each call first checks that
 * both schemas are installed, because creating GSettings for a missing schema aborts the process.
 */
#include "shell/gnome/keybinding.h"

#include <gio/gio.h>

#include <algorithm>
#include <vector>

#include "shell/gnome/shortcut_names.h"

namespace gnome {

namespace {

const char* const kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
const char* const kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const char* const kPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/vantory/";

bool installed(const char* schema) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  // TRUE searches the parent sources too, so schemas installed system-wide count.
  GSettingsSchema* found = g_settings_schema_source_lookup(source, schema, TRUE);
  if (!found) return false;
  g_settings_schema_unref(found);
  return true;
}

// Copies the strv into std::strings so that it can be freed at once.
std::vector<std::string> entries(GSettings* list) {
  std::vector<std::string> paths;
  gchar** values = g_settings_get_strv(list, "custom-keybindings");
  for (gchar** v = values; v && *v; v++) paths.push_back(*v);
  g_strfreev(values);
  return paths;
}

void setEntries(GSettings* list, const std::vector<std::string>& paths) {
  std::vector<const gchar*> values;
  for (const std::string& path : paths) values.push_back(path.c_str());
  // GSettings wants a null-terminated array. The pointers borrow from paths, which outlives the
  // call.
  values.push_back(nullptr);
  g_settings_set_strv(list, "custom-keybindings", values.data());
}

}  // namespace

bool keybindingsAvailable() { return installed(kListSchema) && installed(kEntrySchema); }

bool addToggleKeybinding(const std::string& program, const platform::Accelerator& accelerator) {
  std::string binding = keybindingOf(accelerator);
  // An accelerator with no GNOME binding text is refused before anything is written.
  if (binding.empty() || !keybindingsAvailable()) return false;
  // GNOME splits the command as a shell would, and runs it without one:
  // a quoted path stays one word, whatever it holds.
  gchar* quoted = g_shell_quote(program.c_str());
  std::string command = std::string(quoted) + " --toggle";
  g_free(quoted);
  // The entry is filled before its path joins the list, so the listed path already has its
  // command.
  GSettings* entry = g_settings_new_with_path(kEntrySchema, kPath);
  g_settings_set_string(entry, "name", "Vantory");
  g_settings_set_string(entry, "command", command.c_str());
  g_settings_set_string(entry, "binding", binding.c_str());
  g_object_unref(entry);
  GSettings* list = g_settings_new(kListSchema);
  std::vector<std::string> paths = entries(list);
  // The path is added only once. Adding again rewrites the entry in place and leaves the list as
  // it was.
  if (std::find(paths.begin(), paths.end(), kPath) == paths.end()) {
    paths.push_back(kPath);
    setEntries(list, paths);
  }
  g_object_unref(list);
  // Flushes pending writes before returning, so they are not lost if the process ends soon after.
  g_settings_sync();
  return true;
}

void removeToggleKeybinding() {
  if (!keybindingsAvailable()) return;
  GSettings* list = g_settings_new(kListSchema);
  std::vector<std::string> paths = entries(list);
  // Removes every copy of this path, while the other custom keybindings keep their order.
  paths.erase(std::remove(paths.begin(), paths.end(), kPath), paths.end());
  setEntries(list, paths);
  g_object_unref(list);
  GSettings* entry = g_settings_new_with_path(kEntrySchema, kPath);
  // Resets the three keys to their schema defaults, which drops the values this entry stored.
  for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
  g_object_unref(entry);
  g_settings_sync();
}

// Only the list counts: an entry that still holds values but is not listed reads as absent.
bool hasToggleKeybinding() {
  if (!keybindingsAvailable()) return false;
  GSettings* list = g_settings_new(kListSchema);
  std::vector<std::string> paths = entries(list);
  g_object_unref(list);
  return std::find(paths.begin(), paths.end(), kPath) != paths.end();
}

}  // namespace gnome
