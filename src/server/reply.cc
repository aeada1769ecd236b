#include "server/reply.h"

namespace server {

std::string writeReply(Reply r, const app::Outcome& out, ojson state) {
  ojson j = ojson::object();
  // Members in alphabetical order of their names.
  if (r.id) j["id"] = *r.id;
  if (r.items) j["items"] = std::move(*r.items);
  if (!out.err.empty())
    j["msg"] = out.err;
  else if (!out.notice.empty())
    j["msg"] = out.notice;
  j["ok"] = out.err.empty();
  if (r.panel) j["panel"] = *r.panel;
  j["state"] = std::move(state);
  if (r.text) j["text"] = *r.text;
  if (r.total) j["total"] = *r.total;
  return j.dump(-1, ' ', false, ojson::error_handler_t::replace) + "\n";
}

}  // namespace server
