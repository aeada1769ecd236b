#include "shell/uris.h"

#include <cctype>

namespace uris {
namespace {

// Bytes a file URI carries as they are (RFC 3986 unreserved characters, the
// sub-delimiters, ":", "@" and the path's "/"); all others are escaped.
bool plain(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  for (char p : std::string("-._~!$&'()*+,;=:@/"))
    if (c == static_cast<unsigned char>(p)) return true;
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file URI: "file://", a host (empty or any name), then the
// escaped absolute path. False for anything else, and for a path whose
// escapes are broken or hide a NUL or a "/".
bool pathOf(const std::string& uri, std::string* path) {
  const std::string scheme = "file://";
  if (uri.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); i++)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  size_t start = uri.find('/', scheme.size());
  if (start == std::string::npos) return false;
  std::string out;
  for (size_t i = start; i < uri.size(); i++) {
    if (uri[i] == '?' || uri[i] == '#') break;
    if (uri[i] != '%') {
      out += uri[i];
      continue;
    }
    int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
    int low = i + 2 < uri.size() ? hexValue(uri[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    char c = static_cast<char>(high * 16 + low);
    if (c == '\0' || c == '/') return false;
    out += c;
    i += 2;
  }
  *path = out;
  return true;
}

}  // namespace

std::string listOf(const std::vector<std::string>& paths) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::string& path : paths) {
    if (path.empty() || path[0] != '/') continue;
    list += "file://";
    for (unsigned char c : path) {
      if (plain(c)) {
        list += static_cast<char>(c);
      } else {
        list += '%';
        list += kHex[c >> 4];
        list += kHex[c & 15];
      }
    }
    list += "\r\n";
  }
  return list;
}

std::vector<std::string> pathsOf(const std::string& uriList) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string path;
    if (pathOf(line.substr(first), &path)) paths.push_back(path);
  }
  return paths;
}

}  // namespace uris
