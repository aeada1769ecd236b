// The reply object of the API: ok, the message, the fresh state and the
// members an action adds, written with the members in alphabetical order
// and a line feed at the end.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/core.h"
#include "server/state.h"

namespace server {

// The members an action adds; those left unset are not written.
struct Reply {
  std::optional<std::string> text;
  std::optional<std::string> html;  // a card's formatted text, as HTML
  std::optional<std::string> items;  // the text of a JSON array
  std::optional<int64_t> total;
  std::optional<std::string> id;
  std::optional<int> panel;
};

// The body of the reply: ok is false and msg the failure when out.err is
// set, else msg is the notice when there is one. Bytes that are not valid
// UTF-8 are sent as U+FFFD.
std::string writeReply(Reply r, const app::Outcome& out, ojson state);

}  // namespace server
