// The address of a model server on this computer: "http://", a loopback host
// (localhost, 127.0.0.0/8 or [::1]) and an optional port. The scheme may be
// left out, and a trailing "/" or "/v1" (how some servers show their address)
// is dropped.
#pragma once
#include <string>
#include <string_view>

namespace tools {

struct LocalServer {
  std::string host;     // as the HTTP client wants it: "::1" without brackets
  int port = 80;
  std::string address;  // the address written the one way we store it
};

enum class AddressFault {
  None,
  Form,      // not an http address with a host and an optional port
  NotLocal,  // a well-formed address of another computer
};

// Reads text as a model server's address into *out.
AddressFault readLocalServer(std::string_view text, LocalServer* out);

}  // namespace tools
