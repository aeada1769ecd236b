// Copied files as the clipboard carries them: a text/uri-list, one file URI
// a line. Pure, any thread.
#pragma once
#include <string>
#include <vector>

namespace uris {

// The file URIs of absolute paths, each line ended by CR LF; a path that is
// not absolute is left out.
std::string listOf(const std::vector<std::string>& paths);
// The local paths a text/uri-list names, in order. Comment lines, URIs of
// other schemes and file URIs that name no path are left out.
std::vector<std::string> pathsOf(const std::string& uriList);

}  // namespace uris
