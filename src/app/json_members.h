// The members of a JSON object read leniently, as the program's own files
// are read: bytes that are not UTF-8 become U+FFFD, a syntax error ends the
// reading and keeps the members read to their end before it, a number too
// large for a double is read as an empty object, and values nested deeper
// than 16 levels are left out.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

// The top-level object's members in the order of the text; none when the
// text is not an object.
std::vector<std::pair<std::string, nlohmann::json>> readMembers(std::string_view text);

}  // namespace app
