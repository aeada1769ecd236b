#include "shell/gnome/portal.h"

#include <atomic>

namespace gnome::portal {

const char* const kName = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";

namespace {

GMainContext* context = nullptr;
GDBusConnection* connection = nullptr;
std::atomic<unsigned> tokens{0};
std::string appId;

// The request object's path the portal will use for a token: the unique
// name without its colon, dots as underscores.
std::string requestPath(const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(connection) + 1;
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string("/org/freedesktop/portal/desktop/request/") + sender + "/" + token;
}

// What a subscription to a Response fills; freed by the subscription's end,
// which may come after the call returned.
struct Waiting {
  Answer answer;
  bool taken = false;  // the results went to the caller
};

void responded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  if (waiting->answer.answered) return;
  waiting->answer.answered = true;
  g_variant_get(parameters, "(u@a{sv})", &waiting->answer.response, &waiting->answer.results);
}

void forget(gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  if (!waiting->taken && waiting->answer.results) g_variant_unref(waiting->answer.results);
  delete waiting;
}

// Runs f with the conversation's context as the thread's own.
template <typename F>
auto inContext(F f) {
  g_main_context_push_thread_default(context);
  auto result = f();
  g_main_context_pop_thread_default(context);
  return result;
}

}  // namespace

std::mutex& lock() {
  static std::mutex mu;
  return mu;
}

void registerAs(const std::string& id) { appId = id; }

GDBusConnection* bus() {
  static std::mutex making;
  std::lock_guard<std::mutex> made(making);
  if (connection) return connection;
  if (!context) context = g_main_context_new();
  connection = inContext([] {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* made = nullptr;
    if (address)
      made = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    g_free(address);
    return made;
  });
  // Sent first, without waiting: the bus keeps a connection's messages in
  // order, so the portal hears the name before any request.
  if (connection && !appId.empty())
    g_dbus_connection_call(connection, kName, kPath, "org.freedesktop.host.portal.Registry",
                           "Register", g_variant_new("(sa{sv})", appId.c_str(), nullptr), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  return connection;
}

bool wait(const std::function<bool()>& done, int ms) {
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  return inContext([&] {
    while (!done()) {
      gint64 left = deadline - g_get_monotonic_time();
      if (left <= 0) return false;
      // Wakes the loop at the deadline at the latest.
      GSource* timer = g_timeout_source_new(static_cast<guint>(left / 1000 + 1));
      g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(timer, context);
      g_main_context_iteration(context, TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    return true;
  });
}

Answer call(const char* interface, const char* method,
            const std::function<GVariant*(const std::string& token)>& arguments, int ms) {
  if (!bus()) return Answer();
  std::string token = newToken();
  auto* waiting = new Waiting;
  // Listened for before the call, so that a quick answer is not missed.
  guint subscription = inContext([&] {
    return g_dbus_connection_signal_subscribe(
        connection, kName, "org.freedesktop.portal.Request", "Response",
        requestPath(token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, responded, waiting,
        forget);
  });
  GVariant* reply = g_dbus_connection_call_sync(connection, kName, kPath, interface, method,
                                                arguments(token), G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  if (reply) {
    waiting->answer.reached = true;
    g_variant_unref(reply);
    wait([&] { return waiting->answer.answered; }, ms);
  }
  Answer answer = waiting->answer;
  waiting->taken = true;
  // A Response after this is dropped; `waiting` goes once the context
  // has served the end of the subscription.
  waiting->answer.answered = true;
  g_dbus_connection_signal_unsubscribe(connection, subscription);
  inContext([] {
    while (g_main_context_iteration(context, FALSE)) {
    }
    return true;
  });
  return answer;
}

bool send(const char* interface, const char* method, GVariant* arguments) {
  if (!bus()) {
    g_variant_unref(g_variant_ref_sink(arguments));
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(connection, kName, kPath, interface, method,
                                                arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

std::string newToken() { return "vantory" + std::to_string(++tokens); }

Answer createSession(const char* interface, std::string* handle, int ms) {
  Answer made = call(interface, "CreateSession", [](const std::string& token) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&builder, "{sv}", "session_handle_token",
                          g_variant_new_string(newToken().c_str()));
    return g_variant_new("(a{sv})", &builder);
  }, ms);
  const gchar* found = nullptr;
  handle->clear();
  if (made.results && made.response == 0 &&
      g_variant_lookup(made.results, "session_handle", "&s", &found))
    *handle = found;
  if (made.results) g_variant_unref(made.results);
  made.results = nullptr;
  return made;
}

}  // namespace gnome::portal
