// The history actions of the API (kind "do").
#include <algorithm>
#include <mutex>

#include <utf8proc.h>

#include "app/ai.h"
#include "app/capture.h"
#include "app/hotkeys.h"
#include "app/menu.h"
#include "app/paste.h"
#include "app/plat.h"
#include "app/words.h"
#include "app/shots.h"
#include "app/stack.h"
#include "bridge.h"
#include "server/api.h"
#include "tools/text.h"
#include "tools/tools.h"

namespace server {
namespace {

const char kGone[] = "That card is no longer in the history.";
constexpr size_t kMaxBoards = 9;
constexpr int64_t kMaxBoardName = 30;

// The text a tool works on: a picture's recognised words, else the text.
const std::string& toolText(const store::Item& item) {
  return item.Kind == "image" ? item.OCR : item.Text;
}

// 0 hidden, 1 shown, 2 shown and the key window.
int panelState() {
  if (!cbPanelVisible()) return 0;
  return cbPanelKey() ? 2 : 1;
}

app::Outcome board(const apiRequest& req) {
  std::string name(tools::trim(req.Word));
  if (name.empty() || tools::charCount(name) > kMaxBoardName)
    return {"", "Give the board a name of up to 30 characters."};
  {
    std::lock_guard<std::mutex> lock(app::appLock);
    auto& boards = app::settings.Boards;
    auto same = std::find_if(boards.begin(), boards.end(),
                             [&](const std::string& b) { return equalFold(b, name); });
    if (same != boards.end()) {
      name = *same;
    } else {
      if (boards.size() >= kMaxBoards) return {"", "There can be 9 boards. Remove one in Settings first."};
      boards.push_back(name);
      app::saveSettings();
    }
  }
  app::history->SetBoard(req.ID, name);
  app::applyHotkeys();
  return {};
}

app::Outcome boardRemove(const apiRequest& req) {
  {
    std::lock_guard<std::mutex> lock(app::appLock);
    auto& boards = app::settings.Boards;
    boards.erase(std::remove(boards.begin(), boards.end(), req.Word), boards.end());
    app::saveSettings();
  }
  app::history->DropBoard(req.Word);
  app::applyHotkeys();
  return {"The board was removed. Its cards are still pinned.", ""};
}

app::Outcome clear(const apiRequest& req) {
  app::history->Clear(req.Word == "all");
  {
    std::lock_guard<std::mutex> lock(app::appLock);
    app::pasteStack.clear();
    app::collecting = false;
  }
  app::refreshMenu();
  return {"The history was cleared.", ""};
}

app::Outcome exclude(const apiRequest& req) {
  std::lock_guard<std::mutex> lock(app::appLock);
  auto& excluded = app::settings.Excluded;
  bool listed = std::any_of(excluded.begin(), excluded.end(),
                            [&](const app::ExcludedApp& e) { return e.Bundle == req.Word; });
  if (!req.Word.empty() && !listed) {
    excluded.push_back({req.Word, req.Name});
    app::saveSettings();
  }
  return {};
}

app::Outcome include(const apiRequest& req) {
  std::lock_guard<std::mutex> lock(app::appLock);
  auto& excluded = app::settings.Excluded;
  excluded.erase(std::remove_if(excluded.begin(), excluded.end(),
                                [&](const app::ExcludedApp& e) { return e.Bundle == req.Word; }),
                 excluded.end());
  app::saveSettings();
  return {};
}

// The origin label of a kept text: the page's own labels pass, anything
// else is the language model's.
std::string origin(const std::string& name) {
  return name == "Edited" || name == "Text tool" ? name : "AI";
}

std::string testAdd(const apiRequest& req) {
  store::Item item;
  item.Kind = "text";
  item.Text = req.Word;
  item.Sig = store::Sig("text", req.Word);
  item.App = req.Name;
  item.Bundle = "test." + req.Name;
  std::optional<store::Item> added = app::history->Add({}, std::move(item));
  app::added(added);
  return added ? added->ID : "";
}

// The words in a card's picture file. An id that could name a file outside
// the blobs folder reads nothing.
std::string testWords(const std::string& id) {
  if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos ||
      id.find("..") != std::string::npos)
    return "";
  return app::readWords(app::blobPath(id, "png"));
}

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  auto fold = [](int32_t c) { return c < 0 ? c : utf8proc_tolower(utf8proc_toupper(c)); };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t si = i, sj = j;
    int32_t ca = tools::next(a, &i), cb = tools::next(b, &j);
    if (ca < 0 || cb < 0) {
      if (a.substr(si, i - si) != b.substr(sj, j - sj)) return false;
    } else if (fold(ca) != fold(cb)) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

app::Outcome doAction(const apiRequest& req, Reply* r) {
  const std::string& what = req.What;
  if (what == "paste") return app::paste(req.ID, false, req.Fill, {});
  if (what == "pastePlain") return app::paste(req.ID, true, req.Fill, {});
  if (what == "pasteMany") return app::paste("", true, std::nullopt, req.IDs);
  if (what == "copy") {
    store::Item item;
    if (!app::history->Get(req.ID, &item)) return {"", kGone};
    app::writeItem(false, item);
    return {"Copied.", ""};
  }
  if (what == "pin") {
    app::history->TogglePin(req.ID);
    return {};
  }
  if (what == "delete") {
    app::history->Delete(req.ID);
    return {};
  }
  if (what == "board") return board(req);
  if (what == "boardRemove") return boardRemove(req);
  if (what == "clear") return clear(req);
  if (what == "stack") {
    app::stackToggle(req.ID);
    return {};
  }
  if (what == "stackClear") {
    app::stackClear();
    return {};
  }
  if (what == "collect") {
    app::toggleCollect();
    return {};
  }
  if (what == "tool") {
    store::Item item;
    if (!app::history->Get(req.ID, &item)) return {"", kGone};
    tools::Result result = tools::Apply(req.Word, toolText(item));
    if (!result.err.empty()) return {"", result.err};
    r->text = std::move(result.text);
    return {};
  }
  if (what == "ai") {
    app::TextResult result = app::aiRun(req.ID, req.Word, req.Name);
    if (!result.err.empty()) return {"", result.err};
    r->text = std::move(result.text);
    return {};
  }
  if (what == "keepText") return app::useText(req.Q, false, origin(req.Name));
  if (what == "useText") return app::useText(req.Q, true, origin(req.Name));
  if (what == "exclude") return exclude(req);
  if (what == "include") return include(req);
  if (what == "hide") {
    cbPanelHide();
    return {};
  }
  if (what == "settings") {
    cbPanelHide();
    app::platShowWindow(pageAddress + "&view=settings");
    return {};
  }
  if (what == "permission") {
    cbTrusted(1);
    const std::string& page = app::words().permissionPage;
    if (!page.empty()) app::platOpenURL(page);
    return {};
  }
  if (what == "feature") {
    app::featureRequest();
    return {};
  }
  if (automation) {
    if (what == "testAdd") {
      r->id = testAdd(req);
      return {};
    }
    if (what == "testShow") {
      app::showPanel(req.Word);
      r->panel = panelState();
      return {};
    }
    if (what == "testPanel") {
      r->panel = panelState();
      return {};
    }
    if (what == "testWords") {
      r->text = testWords(req.ID);
      return {};
    }
  }
  return {"", "unknown action"};
}

}  // namespace server
