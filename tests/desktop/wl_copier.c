/* The bench's copier: one clipboard owner that lives as long as the bench
 * (wlroots' data control), so that the figure of a copy holds no process's
 * start. Each line read from its standard input goes on the clipboard as
 * text; it answers "copied NS", NS the moment it set the selection on the
 * monotonic clock in nanoseconds, once the compositor has it. The text is
 * served to whoever asks until the next copy replaces it. */
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "wl_data_control.h"

static void send(void* text, struct zwlr_data_control_source_v1* source, const char* type,
                 int32_t fd) {
  size_t size = strlen(text);
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, (char*)text + done, size - done);
    if (n <= 0) break;
    done += n;
  }
  close(fd);
}

static void cancelled(void* text, struct zwlr_data_control_source_v1* source) {
  zwlr_data_control_source_v1_destroy(source);
  free(text);
}

static const struct zwlr_data_control_source_v1_listener sourceListener = {send, cancelled};

int main(void) {
  struct zwlr_data_control_manager_v1* manager;
  struct zwlr_data_control_device_v1* device;
  struct wl_display* display = wl_data_control_connect("wl_copier", &manager, &device);
  if (!display) return 1;
  wl_display_roundtrip(display);
  printf("ready\n");
  fflush(stdout);
  char input[4096];
  size_t held = 0;
  for (;;) {
    if (wl_display_flush(display) < 0) return 1;
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents && wl_display_dispatch(display) < 0) return 1;
    if (!fds[1].revents) continue;
    ssize_t n = read(0, input + held, sizeof input - 1 - held);
    if (n <= 0) return 0;
    held += n;
    char* end;
    while ((end = memchr(input, '\n', held))) {
      char* text = strndup(input, end - input);
      held -= end + 1 - input;
      memmove(input, end + 1, held);
      struct zwlr_data_control_source_v1* source =
          zwlr_data_control_manager_v1_create_data_source(manager);
      zwlr_data_control_source_v1_add_listener(source, &sourceListener, text);
      zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
      zwlr_data_control_source_v1_offer(source, "text/plain");
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      zwlr_data_control_device_v1_set_selection(device, source);
      if (wl_display_roundtrip(display) < 0) return 1;
      printf("copied %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fflush(stdout);
    }
    if (held == sizeof input - 1) held = 0;
  }
}
