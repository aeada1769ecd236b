/*
 * Maps what start-up finds to a backend. Headless always simulates, Wayland needs data control or
 * an X server, and the simulated kind is named "mac".
 */
#include "shell/choice.h"

namespace desktop {

Kind kindFor(const Surroundings& around) {
  if (around.headless) return Kind::kSimulated;
  if (around.waylandDisplay && (around.dataControl || around.x11Display)) return Kind::kWayland;
  if (around.x11Display) return Kind::kX11;
  return Kind::kSimulated;
}

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::kWayland:
      return "wayland";
    case Kind::kX11:
      return "linux";
    case Kind::kSimulated:
      break;
  }
  return "mac";
}

}  // namespace desktop
