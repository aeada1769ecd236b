/*
 * Tracks other clients' windows through the wlr foreign toplevel manager: each handle it announces
 * gets an entry in toplevels, its app_id and state events fill pending fields, and done commits
 * them, so activeAppId sees only whole updates. closed removes and destroys a handle; finished
 * destroys the manager and clears it, so a later watchToplevels binds again.
 */
#include "shell/wayland/toplevels.h"

#include <wayland-client.h>

#include <map>

#include "shell/wayland/display.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace wayland {
namespace {

// A window as its last done event left it, and what has come since.
struct Toplevel {
  std::string appId, pendingAppId;
  bool activated = false, pendingActivated = false;
};

zwlr_foreign_toplevel_manager_v1* manager = nullptr;
std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels;

void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

void appId(void*, zwlr_foreign_toplevel_handle_v1* handle, const char* id) {
  toplevels[handle].pendingAppId = id;
}

void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void state(void*, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
  bool activated = false;
  const uint32_t* values = static_cast<const uint32_t*>(states->data);
  // The states array holds uint32 values; a state event without activated clears it.
  for (size_t i = 0; i < states->size / sizeof(uint32_t); i++)
    if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) activated = true;
  toplevels[handle].pendingActivated = activated;
}

void done(void*, zwlr_foreign_toplevel_handle_v1* handle) {
  Toplevel& toplevel = toplevels[handle];
  toplevel.appId = toplevel.pendingAppId;
  toplevel.activated = toplevel.pendingActivated;
}

void closed(void*, zwlr_foreign_toplevel_handle_v1* handle) {
  toplevels.erase(handle);
  zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    title, appId, outputEnter, outputLeave, state, done, closed};

void toplevel(void*, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  // Creating the entry here lets a window exist before its first done, with activated false.
  toplevels[handle];
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, nullptr);
}

void finished(void*, zwlr_foreign_toplevel_manager_v1* ended) {
  zwlr_foreign_toplevel_manager_v1_destroy(ended);
  manager = nullptr;
}

const zwlr_foreign_toplevel_manager_v1_listener managerListener = {toplevel, finished};

}  // namespace

bool watchToplevels() {
  // Already bound: the listeners keep running, so there is nothing more to do.
  if (manager) return true;
  if (!connect()) return false;
  manager = reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(
      bind(&zwlr_foreign_toplevel_manager_v1_interface, 1));
  if (!manager) return false;
  zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, nullptr);
  flush();
  return true;
}

std::string activeAppId() {
  // Map order is by handle address, so if more than one is marked activated, the lowest address
  // wins.
  for (const auto& [handle, toplevel] : toplevels)
    if (toplevel.activated) return toplevel.appId;
  return "";
}

}  // namespace wayland
