#include "server/api.h"

#include <optional>

#include "app/changes.h"
#include "server/state.h"

namespace server {

bool serveAPI(app::State& state, const std::string& kind, const apiRequest& req, std::string* body) {
  Reply r;
  app::Outcome out;
  // An action that may change the history runs only until Quit begins, so
  // the last save holds every one that was carried out. The language model
  // changes nothing and may take long: it would hold Quit up.
  bool changes = (kind == "do" && req.What != "ai") || kind == "set";
  std::optional<app::changePass> pass;
  if (changes) pass.emplace();
  if (changes && !pass->granted) {
    out.err = "Vantory is quitting.";
  } else if (kind == "do") {
    out = doAction(state, req, &r);
  } else if (kind == "set") {
    out = setAction(state, req);
  } else if (kind == "full") {
    std::string text, html;
    if (fullText(state, req.ID, &text, &html)) {
      r.text = std::move(text);
      if (!html.empty()) r.html = std::move(html);
    } else
      out.err = "That card is no longer in the history.";
  } else if (kind == "list") {
    Listing found = listCards(state, req.Q, req.Pinned, req.Board);
    r.items = cardsJSON(found.items);
    r.total = found.total;
  } else if (kind != "state") {
    return false;
  }
  *body = writeReply(std::move(r), out, toJSON(currentState(state)));
  return true;
}

}  // namespace server
