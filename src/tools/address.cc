#include "tools/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "utf8/utf8.h"

namespace tools {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && utf8::lower(text.substr(0, prefix.size())) == prefix;
}

// A port of one to five digits, 1 to 65535.
bool readPort(std::string_view text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The five-digit cap keeps value at most 99999, so the sum cannot overflow before this range
  // check.
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

}  // namespace

AddressFault readLocalServer(std::string_view text, LocalServer* out) {
  std::string_view rest = utf8::trim(text);
  if (startsWith(rest, "http://")) {
    rest.remove_prefix(7);
  } else if (rest.find("://") != std::string_view::npos) {
    return AddressFault::Form;
  }
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (path != "" && path != "/" && path != "/v1" && path != "/v1/") return AddressFault::Form;
  // A user name or password has no place in a local address.
  if (authority.find('@') != std::string_view::npos) return AddressFault::Form;

  std::string_view host, port;
  bool bracketed = !authority.empty() && authority[0] == '[';
  if (bracketed) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return AddressFault::Form;
    // For "[]" close is 1, so host is empty and is refused below.
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return AddressFault::Form;
    if (!after.empty()) port = after.substr(1);
    // "[::1]:" has a colon with no digits after it and is refused.
    if (!after.empty() && port.empty()) return AddressFault::Form;
  } else {
    size_t colon = authority.find(':');
    // The first colon splits, so an unbracketed IPv6 text such as "::1" leaves an empty host and
    // is a Form fault.
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return AddressFault::Form;
    }
  }
  if (host.empty()) return AddressFault::Form;
  LocalServer server;
  // Without a port the default 80 stays. A query such as "?x=1" has no slash, so it ends up in the
  // port text and readPort refuses it.
  if (!port.empty() && !readPort(port, &server.port)) return AddressFault::Form;

  std::string name(host);
  if (bracketed) {
    in6_addr six;
    if (inet_pton(AF_INET6, name.c_str(), &six) != 1) return AddressFault::Form;
    if (std::memcmp(&six, &in6addr_loopback, sizeof six) != 0) return AddressFault::NotLocal;
    server.host = "::1";
  } else if (utf8::lower(name) == "localhost") {
    server.host = "localhost";
  } else {
    in_addr four;
    if (inet_pton(AF_INET, name.c_str(), &four) != 1) {
      // A name other than localhost could stand for any computer.
      for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-';
        if (!ok) return AddressFault::Form;
      }
      return AddressFault::NotLocal;
    }
    if ((ntohl(four.s_addr) >> 24) != 127) return AddressFault::NotLocal;
    server.host = name;
  }
  std::string shown = server.host == "::1" ? "[::1]" : server.host;
  server.address = "http://" + shown + (port.empty() ? "" : ":" + std::to_string(server.port));
  *out = std::move(server);
  return AddressFault::None;
}

}  // namespace tools
