// The compositor tells every client with a keyboard object the keymap of
// the keyboard in use, focused or not; that keymap is the one uploaded for
// our virtual keyboard. A layout without the chord's symbol (Russian alone,
// say) gets the US layout for the chord instead. The virtual keyboard lives
// as long as the process: a seat whose keyboard goes away loses its focus.
// wlroots does not derive modifiers from a virtual keyboard's keys, so
// they are sent as a modifiers event around the key.
#include "shell/wayland/keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "shell/wayland/chord.h"
#include "shell/wayland/display.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace wayland {
namespace {

xkb_context* context = nullptr;
zwp_virtual_keyboard_manager_v1* manager = nullptr;
zwp_virtual_keyboard_v1* keyboard = nullptr;
std::string userKeymap;      // as the compositor sent it
std::string uploadedKeymap;  // the virtual keyboard's

void keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      userKeymap.assign(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size));
      munmap(text, size);
    }
  }
  close(fd);
}

void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {keymap, enter, leave, key, modifiers, repeatInfo};

struct KeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;

Keymap compile(const std::string& text) {
  return Keymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                           XKB_KEYMAP_COMPILE_NO_FLAGS));
}

Keymap usKeymap() {
  xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  return Keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// Gives the virtual keyboard a keymap, unless it has that one already.
bool upload(xkb_keymap* keymap) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return false;
  std::string wanted = text;
  free(text);
  if (wanted == uploadedKeymap) return true;
  int fd = memfd_create("vantory-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  size_t size = wanted.size() + 1;
  bool written = write(fd, wanted.c_str(), size) == static_cast<ssize_t>(size);
  if (written) {
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    uploadedKeymap = wanted;
  }
  close(fd);
  return written;
}

uint32_t nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

bool startKeyboard() {
  if (manager) return true;
  if (!connect() || !seat()) return false;
  manager = reinterpret_cast<zwp_virtual_keyboard_manager_v1*>(
      bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
  if (!manager) return false;
  context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_keyboard_add_listener(wl_seat_get_keyboard(seat()), &keyboardListener, nullptr);
  flush();
  return true;
}

std::string userLayout() {
  if (userKeymap.empty() || !context) return "";
  Keymap keymap = compile(userKeymap);
  const char* name = keymap ? xkb_keymap_layout_get_name(keymap.get(), 0) : nullptr;
  return name ? name : "";
}

bool typeChord(const Accelerator& accelerator) {
  if (!manager) return false;
  Keymap keymap = userKeymap.empty() ? nullptr : compile(userKeymap);
  Chord chord;
  if (!keymap || !chordOf(keymap.get(), accelerator, &chord)) {
    keymap = usKeymap();
    if (!keymap || !chordOf(keymap.get(), accelerator, &chord)) return false;
  }
  if (!keyboard) keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat());
  if (!upload(keymap.get())) return false;
  uint32_t time = nowMs();
  zwp_virtual_keyboard_v1_modifiers(keyboard, chord.mods, 0, 0, chord.group);
  zwp_virtual_keyboard_v1_key(keyboard, time, chord.key, WL_KEYBOARD_KEY_STATE_PRESSED);
  zwp_virtual_keyboard_v1_key(keyboard, time, chord.key, WL_KEYBOARD_KEY_STATE_RELEASED);
  zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, chord.group);
  flush();
  return true;
}

}  // namespace wayland
