/*
 * Makes one process the instance for a data folder on the session bus and lets later starts hand
 * it their request. claimInstance names the application after a digest of the folder and registers
 * it. If this start is the first, it holds the application and queues what it was asked for until
 * the main loop runs. If another instance already exists, the request goes to it as the "settings"
 * or "hotkey" action or a plain activation, and this start ends. The class overrides carry an
 * activation token: a sending start adds it to each request, and the receiving instance hands it
 * on before the request is dispatched.
 */
#include "shell/instance.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "bridge.h"
#include "shell/activation.h"
#include "shell/platform.h"

namespace shell {

namespace {

// The instance, whose requests from another start carry the activation
// token that start was given.
struct VantoryInstance {
  GApplication parent;
};
struct VantoryInstanceClass {
  GApplicationClass parent;
};
G_DEFINE_TYPE(VantoryInstance, vantory_instance, G_TYPE_APPLICATION)

void vantory_instance_init(VantoryInstance*) {}

// Runs in the sending start. It chains up first so GApplication's own platform data stays, then
// adds XDG_ACTIVATION_TOKEN, or DESKTOP_STARTUP_ID when that is unset or empty; with neither, no
// token is sent.
void addToken(GApplication* app, GVariantBuilder* data) {
  G_APPLICATION_CLASS(vantory_instance_parent_class)->add_platform_data(app, data);
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  if (!token || !*token) token = std::getenv("DESKTOP_STARTUP_ID");
  if (token && *token)
    g_variant_builder_add(data, "{sv}", "activation-token", g_variant_new_string(token));
}

// Each request replaces the token: one without leaves none.
void takeToken(GApplication* app, GVariant* data) {
  G_APPLICATION_CLASS(vantory_instance_parent_class)->before_emit(app, data);
  const char* token = nullptr;
  // "&s" points into data rather than copying, so the token is passed on while data still lives.
  g_variant_lookup(data, "activation-token", "&s", &token);
  giveActivationToken(token ? token : "");
}

void vantory_instance_class_init(VantoryInstanceClass* type) {
  GApplicationClass* app = G_APPLICATION_CLASS(type);
  app->add_platform_data = addToken;
  app->before_emit = takeToken;
}

// Another start of the program asked this one to reopen, to open the
// settings, or for a hotkey's work.
void activated(GApplication*, gpointer) { platform::reopenAsked(); }
void settingsAsked(GSimpleAction*, GVariant*, gpointer) { platform::reopenAsked(); }
void hotkeyAsked(GSimpleAction*, GVariant* id, gpointer) {
  int32_t hotkey = g_variant_get_int32(id);
  // A hotkey id outside CB_HOTKEY_HISTORY through CB_HOTKEY_BOARD9 from another start is ignored.
  if (hotkey >= CB_HOTKEY_HISTORY && hotkey <= CB_HOTKEY_BOARD9) platform::hotkeyPressed(hotkey);
}

// What a first start was asked for, done once the main loop runs.
gboolean doAsked(gpointer data) {
  // Zero stands for the settings, which here reopen; any other value is the hotkey's id.
  int32_t hotkey = GPOINTER_TO_INT(data);
  if (hotkey == 0)
    platform::reopenAsked();
  else
    platform::hotkeyPressed(hotkey);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool claimInstance(const std::string& dataFolder, const Request& request) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, dataFolder.c_str(), -1);
  // A hex digest may begin with a digit, which an element of an application id may not, hence the
  // "f". Each data folder gets its own id, the prefix plus the digest's first 24 hex characters.
  std::string id = std::string("io.vantory.Vantory.f") + std::string(digest).substr(0, 24);
  g_free(digest);
  GApplication* instance =
      G_APPLICATION(g_object_new(vantory_instance_get_type(), "application-id", id.c_str(),
                                 "flags", G_APPLICATION_DEFAULT_FLAGS, nullptr));
  // Both actions are added before registering, so the first instance serves them and a later start
  // can activate them by name.
  GSimpleAction* settingsAction = g_simple_action_new("settings", nullptr);
  g_signal_connect(settingsAction, "activate", G_CALLBACK(settingsAsked), nullptr);
  g_action_map_add_action(G_ACTION_MAP(instance), G_ACTION(settingsAction));
  g_object_unref(settingsAction);
  GSimpleAction* hotkeyAction = g_simple_action_new("hotkey", G_VARIANT_TYPE_INT32);
  g_signal_connect(hotkeyAction, "activate", G_CALLBACK(hotkeyAsked), nullptr);
  g_action_map_add_action(G_ACTION_MAP(instance), G_ACTION(hotkeyAction));
  g_object_unref(hotkeyAction);
  GError* error = nullptr;
  if (!g_application_register(instance, nullptr, &error)) {
    std::fprintf(stderr, "Vantory: no single-instance service: %s\n", error->message);
    g_error_free(error);
    g_object_unref(instance);
    // Without a session bus registration fails, and this start runs on its own.
    return true;
  }
  bool settings = request.ask == Ask::kSettings;
  int32_t hotkey = hotkeyOf(request);
  if (!g_application_get_is_remote(instance)) {
    // Held for the life of the process.
    g_signal_connect(instance, "activate", G_CALLBACK(activated), nullptr);
    g_application_hold(instance);
    if (settings || hotkey != 0)
      g_idle_add_full(G_PRIORITY_DEFAULT, doAsked, GINT_TO_POINTER(settings ? 0 : hotkey), nullptr);
    return true;
  }
  // Same precedence as the first start: settings, then a hotkey, else a plain reopen.
  if (settings)
    g_action_group_activate_action(G_ACTION_GROUP(instance), "settings", nullptr);
  else if (hotkey != 0)
    g_action_group_activate_action(G_ACTION_GROUP(instance), "hotkey", g_variant_new_int32(hotkey));
  else
    g_application_activate(instance);
  // The call only queues a bus message; the flush sends it before this process drops the instance
  // and ends.
  g_dbus_connection_flush_sync(g_application_get_dbus_connection(instance), nullptr, nullptr);
  g_object_unref(instance);
  return false;
}

}  // namespace shell
