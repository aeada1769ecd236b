/*
 * Collects a seat and the wlroots data-control manager through wl_client_connect's bind callback
 * and keeps them in file-scope statics. It then asks the manager for that seat's data-control
 * device and hands the manager and device back through the out parameters.
 */
#include "wl_data_control.h"

#include <stdio.h>
#include <string.h>

static struct wl_seat* seat;
static struct zwlr_data_control_manager_v1* found;

static void bind(struct wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  /* Only the first seat announced is kept. If several data-control managers are announced, each
     later one replaces the one stored in `found`. */
  if (!seat && !strcmp(interface, wl_seat_interface.name))
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!strcmp(interface, zwlr_data_control_manager_v1_interface.name))
    found = wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1);
}

struct wl_display* wl_data_control_connect(const char* who,
                                           struct zwlr_data_control_manager_v1** manager,
                                           struct zwlr_data_control_device_v1** device) {
  struct wl_display* display = wl_client_connect(who, bind);
  if (!display) return NULL;
  if (!seat || !found) {
    fprintf(stderr, "%s: no data-control manager\n", who);
    return NULL;
  }
  *manager = found;
  *device = zwlr_data_control_manager_v1_get_data_device(found, seat);
  return display;
}
