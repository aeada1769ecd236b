/* The desktop tests' keyboard under KWin: keys through KWin's fake input,
 * which KWin offers only to a program named by its path in a desktop entry
 * that asks for it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input).
 * Reads lines from its standard input as wl_keyboard does: "d CODE"
 * presses and "u CODE" lets go of an evdev key, and "sent d CODE" answers
 * each once KWin has it. Prints "ready" once KWin let it in.
 * The protocol's file is KDE's, under the LGPL: it serves the tests only. */
#include <stdio.h>
#include <string.h>

#include "fake-input-client-protocol.h"
#include "wl_client.h"

static struct org_kde_kwin_fake_input* fake;

static void bind(struct wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
  if (!strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 4)
    fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void key(unsigned code, int down) { org_kde_kwin_fake_input_keyboard_key(fake, code, down); }

int main(void) {
  struct wl_display* display = wl_client_connect("kde_keys", bind);
  if (!display) return 1;
  if (!fake) {
    fprintf(stderr, "kde_keys: KWin does not offer fake input (version 4) to this program\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "Vantory tests", "typing for the tests");
  if (wl_display_roundtrip(display) < 0) return 1;
  return wl_client_key_lines(display, key);
}
