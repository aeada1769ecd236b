// Applications' icons for the page, by the application's identifier (the
// desktop id of a card's application): asked of the backend on the main
// thread once per identifier, and kept.
#pragma once
#include <string>

namespace shell {

// The icon's size in pixels: sharp on a card at twice the usual scale.
inline constexpr int kAppIconSize = 32;

// Any thread. The PNG of the icon of the application with this identifier;
// empty when it has none, or when the identifier is not a plain desktop id
// (letters, digits, '.', '-' and '_', at most 255 bytes, no leading '.'),
// which is then not asked for.
std::string applicationIconPNG(const std::string& id);

}  // namespace shell
