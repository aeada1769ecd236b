/*
 * Table tests for readLocalServer: one table of loopback texts with the host, port and stored
 * address each must yield, and one of texts that must fail with a given fault. The second table
 * also checks that a failing read leaves the output untouched.
 */
#include "tools/address.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

// The cases cover trimming, a missing scheme, an upper-case scheme and host, the default port 80,
// a trailing "/v1/" and both spellings of IPv6 loopback.
TEST(LocalServerTest, ReadsLoopbackAddresses) {
  struct {
    std::string text;
    std::string host;
    int port;
    std::string address;
  } cases[] = {
      {"http://127.0.0.1:11434", "127.0.0.1", 11434, "http://127.0.0.1:11434"},
      {"  127.0.0.1:8080/v1 ", "127.0.0.1", 8080, "http://127.0.0.1:8080"},
      {"HTTP://LocalHost:1234/", "localhost", 1234, "http://localhost:1234"},
      {"http://127.45.6.7", "127.45.6.7", 80, "http://127.45.6.7"},
      {"http://[::1]:8000/v1/", "::1", 8000, "http://[::1]:8000"},
      {"http://[0:0:0:0:0:0:0:1]:65535", "::1", 65535, "http://[::1]:65535"},
  };
  for (const auto& c : cases) {
    LocalServer s;
    // ASSERT ends the test at the first refused text, since its fields would mean nothing.
    ASSERT_EQ(readLocalServer(c.text, &s), AddressFault::None) << c.text;
    EXPECT_EQ(s.host, c.host) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    EXPECT_EQ(s.address, c.address) << c.text;
  }
}

// Well-formed hosts of other computers must give NotLocal; other schemes, user info, bad ports,
// extra paths, queries and unclosed brackets must give Form.
TEST(LocalServerTest, RefusesOtherComputersAndOtherForms) {
  struct {
    std::string text;
    AddressFault fault;
  } cases[] = {
      {"http://192.168.1.5:11434", AddressFault::NotLocal},
      {"http://10.0.0.1", AddressFault::NotLocal},
      {"http://128.0.0.1:11434", AddressFault::NotLocal},
      {"http://0.0.0.0:11434", AddressFault::NotLocal},
      {"http://example.com:11434", AddressFault::NotLocal},
      {"http://localhost.example.com", AddressFault::NotLocal},
      {"http://[::2]:80", AddressFault::NotLocal},
      {"http://[::ffff:127.0.0.1]:80", AddressFault::NotLocal},
      {"", AddressFault::Form},
      {"http://", AddressFault::Form},
      {"https://127.0.0.1:11434", AddressFault::Form},
      {"ftp://127.0.0.1", AddressFault::Form},
      {"http://user:pw@127.0.0.1:11434", AddressFault::Form},
      {"http://evil.com@127.0.0.1", AddressFault::Form},
      {"http://127.0.0.1:0", AddressFault::Form},
      {"http://127.0.0.1:65536", AddressFault::Form},
      {"http://127.0.0.1:", AddressFault::Form},
      {"http://127.0.0.1:11434/api", AddressFault::Form},
      {"http://127.0.0.1:11434?x=1", AddressFault::Form},
      {"http://[::1", AddressFault::Form},
      {"http://local host", AddressFault::Form},
  };
  for (const auto& c : cases) {
    LocalServer s;
    // A marker set before the call; readLocalServer writes *out only on success, so every failure
    // must leave it.
    s.address = "unchanged";
    EXPECT_EQ(readLocalServer(c.text, &s), c.fault) << c.text;
    EXPECT_EQ(s.address, "unchanged") << c.text;
  }
}

}  // namespace
}  // namespace tools
