#include "server/api.h"

#include "server/state.h"

namespace server {

bool automation = false;
std::string pageAddress;

bool serveAPI(const std::string& kind, const apiRequest& req, std::string* body) {
  Reply r;
  app::Outcome out;
  if (kind == "do") {
    out = doAction(req, &r);
  } else if (kind == "set") {
    out = setAction(req);
  } else if (kind == "full") {
    std::string text;
    if (fullText(req.ID, &text))
      r.text = std::move(text);
    else
      out.err = "That card is no longer in the history.";
  } else if (kind == "list") {
    Listing found = listCards(req.Q, req.Pinned, req.Board);
    ojson items = ojson::array();
    for (const card& c : found.items) items.push_back(toJSON(c));
    r.items = std::move(items);
    r.total = found.total;
  } else if (kind != "state") {
    return false;
  }
  *body = writeReply(std::move(r), out, toJSON(currentState()));
  return true;
}

}  // namespace server
