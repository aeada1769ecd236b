// The page served at "/", compiled into the program.
#pragma once
#include <string_view>

namespace web {
// The whole HTML document, styles and script inside.
std::string_view Page();
}  // namespace web
