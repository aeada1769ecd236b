/* What the tests' small Wayland clients share: the connection, with each
 * global the compositor offers handed to the client's own bind function,
 * and the keyboards' loop over the lines the tests send them. */
#pragma once
#include <stdint.h>
#include <wayland-client.h>

typedef void (*wl_client_bind)(struct wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version);

/* Connects to $WAYLAND_DISPLAY and hands every global to bind before it
 * returns. Null, with a line on stderr that names `who`, without a
 * compositor. */
struct wl_display* wl_client_connect(const char* who, wl_client_bind bind);

/* Prints "ready", then reads lines from standard input: "d CODE" presses
 * and "u CODE" lets go of an evdev key through `key`; each is answered
 * "sent d CODE" once the compositor has it. Returns at the input's end (0)
 * or when the connection breaks (1). */
int wl_client_key_lines(struct wl_display* display, void (*key)(unsigned code, int down));
