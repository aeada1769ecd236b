/*
 * Talks to the desktop portal's GlobalShortcuts interface over D-Bus. globalShortcutsOffered
 * probes the interface's version property. bindShortcuts opens the process's one session on first
 * use and binds the list through a portal request. onShortcutPressed subscribes to the Activated
 * signal and passes each press to a single listener. Portal calls hold portal::lock(), which also
 * guards the session path. The bound flag is atomic so that shortcutsBound can read it from any
 * thread.
 */
#include "shell/gnome/global_shortcuts.h"

#include <atomic>

#include "shell/gnome/portal.h"
#include "shell/gnome/shortcut_names.h"

namespace gnome {

namespace {

const char* const kInterface = "org.freedesktop.portal.GlobalShortcuts";
// Binding may wait on the user, so it gets two minutes, against ten seconds for plain answers.
const int kAskMs = 120 * 1000;  // the user's answer to the desktop's dialog
const int kAnswerMs = 10 * 1000;

std::string session;  // while one is open, under the portal's lock
std::atomic<bool> bound{false};
std::function<void(const std::string&, const std::string&)> listener;

// Unpacks Activated's session, id, timestamp and options. Only the id and the options are kept,
// and a missing activation_token is passed on as an empty string.
void activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer) {
  const gchar* id = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", nullptr, &id, nullptr, &options);
  const gchar* token = nullptr;
  if (!g_variant_lookup(options, "activation_token", "&s", &token)) token = "";
  if (listener) listener(id, token);
  // options was taken with @, which gives a new reference, so it is released here. id and token
  // point into parameters and are not freed.
  g_variant_unref(options);
}

bool openSession() {
  // An empty session after the call means the portal gave none.
  portal::createSession(kInterface, &session, kAnswerMs);
  return !session.empty();
}

}  // namespace

bool globalShortcutsOffered() {
  std::lock_guard<std::mutex> lock(portal::lock());
  GDBusConnection* bus = portal::bus();
  if (!bus) return false;
  GVariant* version = g_dbus_connection_call_sync(
      bus, portal::kName, portal::kPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kAnswerMs, nullptr, nullptr);
  if (!version) {
    bound = false;  // whatever it bound went with it
    return false;
  }
  g_variant_unref(version);
  return true;
}

bool bindShortcuts(const std::vector<Shortcut>& shortcuts) {
  std::lock_guard<std::mutex> lock(portal::lock());
  // Cleared first, so a failed or refused binding leaves shortcutsBound false instead of a stale
  // true.
  bound = false;
  if (session.empty() && !openSession()) return false;
  portal::Answer answer = portal::call(kInterface, "BindShortcuts", [&](const std::string& token) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Shortcut& s : shortcuts) {
      GVariantBuilder details;
      g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&details, "{sv}", "description",
                            g_variant_new_string(s.description.c_str()));
      // A shortcut whose accelerator yields no trigger text is sent without a preferred trigger,
      // which leaves the choice to the desktop.
      std::string trigger = triggerOf(s.preferred);
      if (!trigger.empty())
        g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                              g_variant_new_string(trigger.c_str()));
      g_variant_builder_add(&list, "(sa{sv})", s.id.c_str(), &details);
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // The empty string is the parent window identifier. The builders are consumed by
    // g_variant_new.
    return g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &list, "", &options);
  }, kAskMs);
  if (answer.results) g_variant_unref(answer.results);
  // Response 0 is the portal's success. Any other response, a refusal or an interaction ended
  // otherwise, leaves the flag false.
  bound = answer.answered && answer.response == 0;
  return bound;
}

bool shortcutsBound() { return bound; }

void onShortcutPressed(
    std::function<void(const std::string& id, const std::string& token)> pressed) {
  // activated reads this listener, so it is set before the subscription can deliver a press.
  listener = std::move(pressed);
  GDBusConnection* bus = portal::bus();
  // Subscribed here, so presses come on the main thread's loop.
  if (bus)
    g_dbus_connection_signal_subscribe(bus, portal::kName, kInterface, "Activated", portal::kPath,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, activated, nullptr,
                                       nullptr);
}

}  // namespace gnome
