/* The desktop tests' owner that never answers: it puts a copy of the type
 * given on the Wayland clipboard through wlroots' data-control protocol,
 * prints "owned", and keeps every request for it open without writing a
 * byte, until it is killed.
 *   wl_mute_owner TYPE */
#include <stdio.h>

#include "wl_data_control.h"

/* The request's pipe stays open, unanswered. */
static void send(void* data, struct zwlr_data_control_source_v1* source, const char* type,
                 int32_t fd) {
  printf("asked %s\n", type);
  fflush(stdout);
}

static void cancelled(void* data, struct zwlr_data_control_source_v1* source) {}

static const struct zwlr_data_control_source_v1_listener sourceListener = {send, cancelled};

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  struct zwlr_data_control_manager_v1* manager;
  struct zwlr_data_control_device_v1* device;
  struct wl_display* display = wl_data_control_connect("wl_mute_owner", &manager, &device);
  if (!display) return 1;
  struct zwlr_data_control_source_v1* source =
      zwlr_data_control_manager_v1_create_data_source(manager);
  zwlr_data_control_source_v1_add_listener(source, &sourceListener, NULL);
  zwlr_data_control_source_v1_offer(source, argv[1]);
  zwlr_data_control_device_v1_set_selection(device, source);
  wl_display_roundtrip(display);
  printf("owned\n");
  fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
