/*
 * Writes the API reply as JSON text by hand, one member after another in alphabetical order of
 * their names.
 */
#include "server/reply.h"

#include <string_view>

#include "store/json_text.h"

namespace server {

std::string writeReply(Reply r, const app::Outcome& out, ojson state) {
  std::string body = "{";
  // A comma is written only once something follows the opening brace, so the first member has
  // none.
  auto name = [&body](std::string_view n) {
    if (body.size() > 1) body += ',';
    body += '"';
    body += n;
    body += "\":";
  };
  // Members in alphabetical order of their names.
  if (r.html) {
    name("html");
    store::appendJSONString(&body, *r.html);
  }
  if (r.id) {
    name("id");
    store::appendJSONString(&body, *r.id);
  }
  if (r.items) {
    name("items");
    // The items text is copied as it stands and must already be a JSON array.
    body += *r.items;
  }
  // A failure replaces the notice in msg.
  const std::string& msg = out.err.empty() ? out.notice : out.err;
  if (!msg.empty()) {
    name("msg");
    store::appendJSONString(&body, msg);
  }
  name("ok");
  body += out.err.empty() ? "true" : "false";
  if (r.panel) {
    name("panel");
    body += std::to_string(*r.panel);
  }
  name("state");
  // Writes compact output with no ASCII escaping; the replace handler turns invalid UTF-8 into
  // U+FFFD instead of throwing.
  body += state.dump(-1, ' ', false, ojson::error_handler_t::replace);
  if (r.text) {
    name("text");
    store::appendJSONString(&body, *r.text);
  }
  if (r.total) {
    name("total");
    body += std::to_string(*r.total);
  }
  body += "}\n";
  return body;
}

}  // namespace server
