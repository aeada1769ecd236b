// A connection of our own to the Wayland compositor, served from the GLib
// main loop, whatever display GTK uses. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace wayland {

// Connects on first use: false when no compositor answers.
bool connect();
wl_display* display();
// The first seat, null when none.
wl_seat* seat();
// The names of the globals the compositor offers.
std::vector<std::string> globalNames();
// Binds a global by its interface at the highest version up to `most`;
// null when it is not offered. Add its listener before the next flush.
wl_proxy* bind(const wl_interface* interface, uint32_t most);
// Sends the requests made outside the connection's own events.
void flush();

}  // namespace wayland
