// JSON text written fast, for the history file and the replies: strings
// with the escapes JSON needs, bytes that are not part of valid UTF-8
// written as U+FFFD.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Appends s as a JSON string.
void appendJSONString(std::string* out, std::string_view s);

// Appends the list as a JSON array of strings.
void appendJSONStrings(std::string* out, const std::vector<std::string>& list);

}  // namespace store
