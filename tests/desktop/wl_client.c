/*
 * Connects to the compositor and passes each global it announces to the caller's bind function,
 * carried as the registry listener's user data. The single roundtrip before returning means every
 * global has already been announced and bound. The key loop turns each input line into one call to
 * `key` and reports it only after the compositor has processed it.
 */
#include "wl_client.h"

#include <stdio.h>

static void added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                  uint32_t version) {
  ((wl_client_bind)data)(registry, name, interface, version);
}

/* Globals that go away are ignored, so anything bound from them stays as it was. */
static void removed(void* data, struct wl_registry* registry, uint32_t name) {}

static const struct wl_registry_listener listener = {added, removed};

struct wl_display* wl_client_connect(const char* who, wl_client_bind bind) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "%s: no compositor\n", who);
    return NULL;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &listener, (void*)bind);
  wl_display_roundtrip(display);
  return display;
}

int wl_client_key_lines(struct wl_display* display, void (*key)(unsigned code, int down)) {
  printf("ready\n");
  fflush(stdout);
  char line[64];
  char what;
  unsigned code;
  while (fgets(line, sizeof line, stdin)) {
    /* Lines that do not parse as a letter and a number, or whose letter is neither d nor u, are
       skipped without an answer. For example, "x 47" is dropped. */
    if (sscanf(line, " %c %u", &what, &code) != 2 || (what != 'd' && what != 'u')) continue;
    key(code, what == 'd');
    if (wl_display_roundtrip(display) < 0) return 1;
    printf("sent %c %u\n", what, code);
    fflush(stdout);
  }
  return 0;
}
