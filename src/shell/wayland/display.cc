// The connection is read by a GLib source in the way libwayland asks of
// a loop it does not own: prepare to read before polling, then read or
// cancel, then dispatch what was read. A connection the compositor ended
// is said once on stderr, and left.
#include "shell/wayland/display.h"

#include <glib.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace wayland {
namespace {

struct Global {
  uint32_t name;
  std::string interface;
  uint32_t version;
};

wl_display* connection = nullptr;
wl_registry* registry = nullptr;
wl_seat* firstSeat = nullptr;
std::vector<Global> globals;

struct Source {
  GSource base;
  gpointer fd;
  bool reading;
};

void lost() {
  std::fprintf(stderr, "Vantory: the Wayland compositor closed our connection (%s).\n",
               std::strerror(wl_display_get_error(connection)));
}

gboolean prepare(GSource* base, gint* timeout) {
  Source* source = reinterpret_cast<Source*>(base);
  *timeout = -1;
  if (source->reading) return FALSE;
  if (wl_display_prepare_read(connection) != 0) return TRUE;  // events wait
  source->reading = true;
  wl_display_flush(connection);
  return FALSE;
}

gboolean check(GSource* base) {
  Source* source = reinterpret_cast<Source*>(base);
  GIOCondition ready = g_source_query_unix_fd(base, source->fd);
  if (source->reading) {
    if (ready & G_IO_IN)
      wl_display_read_events(connection);
    else
      wl_display_cancel_read(connection);
    source->reading = false;
  }
  return (ready & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0;
}

gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
  if (wl_display_dispatch_pending(connection) >= 0) return G_SOURCE_CONTINUE;
  lost();
  return G_SOURCE_REMOVE;
}

void finalize(GSource* base) {
  Source* source = reinterpret_cast<Source*>(base);
  if (source->reading) wl_display_cancel_read(connection);
  source->reading = false;
}

GSourceFuncs sourceFuncs = {prepare, check, dispatch, finalize, nullptr, nullptr};

void added(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  globals.push_back({name, interface, version});
}

void removed(void*, wl_registry*, uint32_t name) {
  for (size_t i = 0; i < globals.size(); i++)
    if (globals[i].name == name) globals.erase(globals.begin() + static_cast<long>(i));
}

const wl_registry_listener registryListener = {added, removed};

}  // namespace

bool connect() {
  if (connection) return true;
  connection = wl_display_connect(nullptr);
  if (!connection) return false;
  registry = wl_display_get_registry(connection);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  if (wl_display_roundtrip(connection) < 0) {
    wl_display_disconnect(connection);
    connection = nullptr;
    return false;
  }
  firstSeat = static_cast<wl_seat*>(static_cast<void*>(bind(&wl_seat_interface, 1)));
  GSource* source = g_source_new(&sourceFuncs, sizeof(Source));
  Source* ours = reinterpret_cast<Source*>(source);
  ours->reading = false;
  ours->fd = g_source_add_unix_fd(source, wl_display_get_fd(connection),
                                  static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

wl_display* display() { return connection; }

wl_seat* seat() { return firstSeat; }

std::vector<std::string> globalNames() {
  std::vector<std::string> names;
  for (const Global& global : globals) names.push_back(global.interface);
  return names;
}

wl_proxy* bind(const wl_interface* interface, uint32_t most) {
  for (const Global& global : globals)
    if (global.interface == interface->name) {
      uint32_t version = global.version < most ? global.version : most;
      return static_cast<wl_proxy*>(wl_registry_bind(registry, global.name, interface, version));
    }
  return nullptr;
}

void flush() {
  if (connection) wl_display_flush(connection);
}

}  // namespace wayland
