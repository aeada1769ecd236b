/* The desktop tests' keyboard in a Wayland session: a virtual keyboard
 * that lives as long as the session (a seat without a keyboard gives no
 * window the focus) with a full keymap of the layout and variant given
 * (default "us"). Reads lines from its standard input: "d CODE" presses
 * and "u CODE" lets go of an evdev key (29 Ctrl, 42 Shift, 47 V, 125
 * Super), sending the modifiers that follow from it, as wlroots does not
 * work them out itself. Prints "ready" once the keymap is sent.
 *   wl_keyboard [LAYOUT [VARIANT]] */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wl_client.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct xkb_state* state;

static void bind(struct wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  if (!seat && !strcmp(interface, wl_seat_interface.name))
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
    manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void key(unsigned code, int down) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  zwp_virtual_keyboard_v1_key(keyboard, now.tv_sec * 1000 + now.tv_nsec / 1000000, code, down);
  xkb_state_update_key(state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  zwp_virtual_keyboard_v1_modifiers(keyboard,
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

int main(int argc, char** argv) {
  struct wl_display* display = wl_client_connect("wl_keyboard", bind);
  if (!display) return 1;
  if (!seat || !manager) {
    fprintf(stderr, "wl_keyboard: no virtual keyboard manager\n");
    return 1;
  }
  keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  struct xkb_rule_names names = {"evdev", "pc105", argc > 1 ? argv[1] : "us",
                                 argc > 2 ? argv[2] : "", ""};
  struct xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, 0);
  if (!keymap) {
    fprintf(stderr, "wl_keyboard: no such layout\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  size_t size = strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (write(fd, text, size) != (ssize_t)size) return 1;
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  state = xkb_state_new(keymap);
  wl_display_roundtrip(display);
  return wl_client_key_lines(display, key);
}
