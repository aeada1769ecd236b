// The history actions of the API (kind "do").
#include <algorithm>
#include <chrono>
#include <mutex>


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
#include "utf8/utf8.h"

namespace server {
namespace {

// The error returned when a card id no longer finds a card, for copy and tool.
const char kGone[] = "That card is no longer in the history.";
// Nine boards, as many as the board hotkey ids CB_HOTKEY_BOARD1 to CB_HOTKEY_BOARD9.
constexpr size_t kMaxBoards = 9;
// Counted in characters by tools::charCount, so a 30-letter name with accents fits although it is
// longer in bytes.
constexpr int64_t kMaxBoardName = 30;

// The text a tool works on: a picture's recognised words, else the text.
const std::string& toolText(const store::Item& item) {
  // A picture has no text of its own, so tools work on the words recognised in it.
  return item.Kind == "image" ? item.OCR : item.Text;
}

// 0 hidden, 1 shown, 2 shown and the key window.
int panelState() {
  // Reported to tests in the reply's panel field.
  if (!cbPanelVisible()) return 0;
  return cbPanelKey() ? 2 : 1;
}

// The name is trimmed, then matched against existing boards ignoring case: with "Work" listed,
// "work" puts the card on "Work" and adds nothing. Only a new name is appended and saved, and only
// while fewer than nine exist. The store and hotkeys are updated after the lock is released.
app::Outcome board(app::State& state, const apiRequest& req) {
  std::string name(utf8::trim(req.Word));
  if (name.empty() || tools::charCount(name) > kMaxBoardName)
    return {"", "Give the board a name of up to 30 characters."};
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    auto& boards = state.settings.Boards;
    auto same = std::find_if(boards.begin(), boards.end(),
                             [&](const std::string& b) { return utf8::equalFold(b, name); });
    if (same != boards.end()) {
      name = *same;
    } else {
      if (boards.size() >= kMaxBoards) return {"", "There can be 9 boards. Remove one in Settings first."};
      boards.push_back(name);
      app::saveSettings(state);
    }
  }
  state.history->SetBoard(req.ID, name);
  app::applyHotkeys(state);
  return {};
}

app::Outcome boardRemove(app::State& state, const apiRequest& req) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    auto& boards = state.settings.Boards;
    // Removal matches the name exactly, unlike board's case-blind match; settings are saved even
    // when nothing was removed.
    boards.erase(std::remove(boards.begin(), boards.end(), req.Word), boards.end());
    app::saveSettings(state);
  }
  state.history->DropBoard(req.Word);
  app::applyHotkeys(state);
  return {"The board was removed. Its cards are still pinned.", ""};
}

app::Outcome clear(app::State& state, const apiRequest& req) {
  // Only the word "all" asks Clear for its wider form; the paste stack and collecting are reset
  // too, so neither points at cleared cards.
  state.history->Clear(req.Word == "all");
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.pasteStack.clear();
    state.collecting = false;
  }
  app::refreshMenu(state);
  return {"The history was cleared.", ""};
}

app::Outcome exclude(app::State& state, const apiRequest& req) {
  std::lock_guard<std::mutex> lock(state.appLock);
  auto& excluded = state.settings.Excluded;
  bool listed = std::any_of(excluded.begin(), excluded.end(),
                            [&](const app::ExcludedApp& e) { return e.Bundle == req.Word; });
  // An empty bundle or one already listed adds nothing and saves nothing.
  if (!req.Word.empty() && !listed) {
    excluded.push_back({req.Word, req.Name});
    app::saveSettings(state);
  }
  return {};
}

app::Outcome include(app::State& state, const apiRequest& req) {
  std::lock_guard<std::mutex> lock(state.appLock);
  auto& excluded = state.settings.Excluded;
  excluded.erase(std::remove_if(excluded.begin(), excluded.end(),
                                [&](const app::ExcludedApp& e) { return e.Bundle == req.Word; }),
                 excluded.end());
  app::saveSettings(state);
  return {};
}

// The origin label of a kept text: the page's own labels pass, anything
// else is the language model's.
std::string origin(const std::string& name) {
  return name == "Edited" || name == "Text tool" ? name : "AI";
}

std::string testAdd(app::State& state, const apiRequest& req) {
  store::Item item;
  item.Kind = "text";
  item.Text = req.Word;
  item.Sig = store::Sig("text", req.Word);
  item.App = req.Name;
  item.Bundle = "test." + req.Name;
  std::optional<store::Item> added = state.history->Add({}, std::move(item));
  // added receives the optional even when the store refused the card; the reply's id is then
  // empty.
  app::added(state, added);
  return added ? added->ID : "";
}

// The words in a card's picture file. An id that could name a file outside
// the blobs folder reads nothing.
std::string testWords(const app::State& state, const std::string& id) {
  // Ids with a slash, a NUL or ".." read nothing, so the path built from the id stays in the blobs
  // folder.
  if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos ||
      id.find("..") != std::string::npos)
    return "";
  return app::readWords(app::blobPath(state, id, "png"));
}

}  // namespace

// Dispatches on req.What by comparing names in turn; the test-only actions answer only when
// state.automation is set, and any other name is an "unknown action" error.
app::Outcome doAction(app::State& state, const apiRequest& req, Reply* r) {
  const std::string& what = req.What;
  if (what == "paste") return app::paste(state, req.ID, false, req.Fill, {});
  if (what == "pastePlain") return app::paste(state, req.ID, true, req.Fill, {});
  // Many cards are pasted as plain text, with no card id and no blank answers.
  if (what == "pasteMany") return app::paste(state, "", true, std::nullopt, req.IDs);
  if (what == "copy") {
    store::Item item;
    if (!state.history->Get(req.ID, &item)) return {"", kGone};
    app::writeItem(state, false, item);
    return {"Copied.", ""};
  }
  if (what == "pin") {
    state.history->TogglePin(req.ID);
    return {};
  }
  if (what == "delete") {
    state.history->Delete(req.ID);
    return {};
  }
  if (what == "board") return board(state, req);
  if (what == "boardRemove") return boardRemove(state, req);
  if (what == "clear") return clear(state, req);
  if (what == "stack") {
    app::stackToggle(state, req.ID);
    return {};
  }
  if (what == "stackClear") {
    app::stackClear(state);
    return {};
  }
  if (what == "collect") {
    app::toggleCollect(state);
    return {};
  }
  if (what == "tool") {
    store::Item item;
    if (!state.history->Get(req.ID, &item)) return {"", kGone};
    tools::Result result = tools::Apply(req.Word, toolText(item));
    if (!result.err.empty()) return {"", result.err};
    r->text = std::move(result.text);
    return {};
  }
  if (what == "ai") {
    app::TextResult result = app::aiRun(state, req.ID, req.Word, req.Name);
    if (!result.err.empty()) return {"", result.err};
    r->text = std::move(result.text);
    return {};
  }
  // keepText and useText differ only in the flag passed to useText; the label is narrowed by
  // origin.
  if (what == "keepText") return app::useText(state, req.Q, false, origin(req.Name));
  if (what == "useText") return app::useText(state, req.Q, true, origin(req.Name));
  if (what == "exclude") return exclude(state, req);
  if (what == "include") return include(state, req);
  if (what == "hide") {
    cbPanelHide();
    return {};
  }
  // The cards of a show are drawn. A report that comes after a later
  // show's (the page was hidden before it could paint) is not counted.
  if (what == "drawn") {
    // A report counts only when its show is newer than the last counted one and not beyond the
    // shows made: after two shows, 2 is taken, then 1, 2 again or 3 are refused. A non-integer
    // becomes 0, which is never newer. Steps keep at most 200 bytes.
    int64_t open = req.Value.is_number_integer() ? req.Value.get<int64_t>() : 0;
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
    std::lock_guard<std::mutex> lock(state.appLock);
    if (open > state.drawnOpen && open <= state.opens) {
      state.drawnOpen = open;
      state.drawnAt = now;
      state.drawnSteps = req.Word.substr(0, 200);
    }
    return {};
  }
  if (what == "settings") {
    cbPanelHide();
    // The panel is hidden first, and the settings view opens in a window of its own.
    app::platShowWindow(state.pageAddress + "&view=settings");
    return {};
  }
  if (what == "permission") {
    // The trust check is asked with its prompt; the page is empty on Linux, so nothing is opened
    // there.
    cbTrusted(1);
    const std::string& page = app::words(state).permissionPage;
    if (!page.empty()) app::platOpenURL(page);
    return {};
  }
  if (what == "gnomeShortcut") {
    // Only the user's own press of the settings window's button asks.
    bool add = req.Value.is_boolean() && req.Value.get<bool>();
    if (!state.gnomeShortcut || !state.gnomeShortcut(add))
      return {"", add ? "The shortcut could not be added to GNOME." : "The shortcut could not be removed from GNOME."};
    return {};
  }
  if (what == "feature") {
    app::featureRequest(state);
    return {};
  }
  if (state.automation) {
    if (what == "testAdd") {
      r->id = testAdd(state, req);
      return {};
    }
    if (what == "testShow") {
      app::showPanel(state, req.Word);
      r->panel = panelState();
      return {};
    }
    if (what == "testPanel") {
      r->panel = panelState();
      return {};
    }
    // The newest show whose cards were drawn, when, the last show, and the
    // page's steps.
    if (what == "testDrawn") {
      std::lock_guard<std::mutex> lock(state.appLock);
      // Four fields separated by spaces; the steps come last because they may hold spaces
      // themselves.
      r->text = std::to_string(state.drawnOpen) + " " + std::to_string(state.drawnAt) + " " +
                std::to_string(state.opens) + " " + state.drawnSteps;
      return {};
    }
    if (what == "testWords") {
      r->text = testWords(state, req.ID);
      return {};
    }
  }
  return {"", "unknown action"};
}

}  // namespace server
