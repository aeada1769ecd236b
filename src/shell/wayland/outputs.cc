/*
 * Finds the focused output in a sway or Hyprland JSON reply and marks the matching screen.
 * focusedOutput yields the output's top left corner (y down). markFocused converts each screen's
 * bottom-left-origin frame to that space before comparing.
 */
#include "shell/wayland/outputs.h"

#include <nlohmann/json.hpp>

namespace wayland {

bool focusedOutput(const std::string& reply, int* x, int* y) {
  // Parsing without exceptions makes malformed text a discarded value, which fails the array
  // check.
  nlohmann::json outputs = nlohmann::json::parse(reply, nullptr, false);
  if (!outputs.is_array()) return false;
  for (const nlohmann::json& output : outputs) {
    if (!output.is_object()) continue;
    auto focused = output.find("focused");
    if (focused == output.end() || !focused->is_boolean() || !focused->get<bool>()) continue;
    // sway nests the place in "rect"; Hyprland has it at the top.
    const nlohmann::json& place = output.contains("rect") ? output["rect"] : output;
    // Only the first output marked focused is looked at; if its place is unusable, the search ends
    // with false.
    if (!place.is_object() || !place.contains("x") || !place.contains("y") ||
        !place["x"].is_number() || !place["y"].is_number())
      return false;
    *x = place["x"].get<int>();
    *y = place["y"].get<int>();
    return true;
  }
  return false;
}

void markFocused(std::vector<platform::Screen>* screens, int x, int y, double primaryBottom) {
  auto at = [&](const platform::Screen& s) {
    // The frame's top edge is flipped into the layout: with a primary bottom of 1080, a frame with
    // y 160 and height 800 has its top at y 120.
    return s.frame.x == x && primaryBottom - (s.frame.y + s.frame.height) == y;
  };
  bool found = false;
  // A first pass checks that some screen matches, so a corner with no screen leaves every flag as
  // it was.
  for (const platform::Screen& s : *screens) found = found || at(s);
  if (!found) return;
  for (platform::Screen& s : *screens) s.focused = at(s);
}

}  // namespace wayland
