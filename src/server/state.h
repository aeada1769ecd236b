// What the page sees of the core: one card, the whole state snapshot, and
// the read-only kinds of the API (state, list, full).
//
// Snapshots and card lists are built afresh for every reply. They read the
// settings and the paste stack under appLock and the cards under the
// store's lock, one after the other, never both at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ai.h"
#include "app/hotkeys.h"
#include "app/settings.h"
#include "app/state.h"
#include "store/store.h"
#include "tools/tools.h"

namespace server {

using ojson = nlohmann::ordered_json;

// One history entry as sent to the page.
struct card {
  std::string ID;
  std::string Kind;
  std::string Preview;
  int64_t Chars = 0;
  std::vector<std::string> Files;  // left out of the JSON when empty
  int64_t W = 0;                   // left out when 0
  int64_t H = 0;                   // left out when 0
  std::string App;
  std::string Bundle;  // the application's identifier; left out when empty
  int64_t TS = 0;
  bool Pinned = false;
  bool Shot = false;
  bool Rich = false;
  bool Words = false;
  int64_t Stack = 0;  // 1-based place in the paste stack, 0 when not in it
  std::string Board;
  std::vector<std::string> Blanks;  // left out when empty
  int64_t Uses = 0;
};

// The state snapshot.
struct appState {
  std::string App;
  std::string Version;
  std::string Support;
  app::Settings Settings;
  std::vector<app::shortcut> Shortcuts;
  std::string Shortcut;
  bool Trusted = false;
  std::string Desktop;  // "linux" under the desktop backend, else "mac": the words the page uses
  // What works on this desktop, by ability (app::State::abilities); an
  // empty object in the JSON under the simulated backend.
  std::map<std::string, std::string> Abilities;
  bool Login = false;
  bool Collecting = false;
  int64_t StackLeft = 0;
  int64_t Total = 0;
  int64_t PinnedN = 0;
  std::vector<app::ExcludedApp> Apps;  // null in the JSON when empty
  store::Stats Stats;
  bool AIReady = false;
  std::string AIWhy;
  std::vector<app::labelled> AIActions;
  std::vector<std::string> AILangs;
  std::vector<tools::Tool> Tools;
  std::vector<card> Top;  // null in the JSON when empty
  // What the user should know about the keeping of their data: failing
  // saves, a damaged history kept aside. Null in the JSON when none.
  std::vector<std::string> Warnings;
};

// The longest beginning of text that is at most n bytes and does not end
// inside a UTF-8 character; text itself when it fits.
std::string cut(std::string_view text, size_t n);

// A fresh snapshot of the settings, the store and the native half.
appState currentState(app::State& state);

// The card of a store entry; stack is its 1-based place in the paste stack.
card makeCard(const store::Item& item, int64_t stack);
// The card of a most-used entry: id, kind, preview and uses only.
card topCard(const store::Item& item);

// Appends the card as a JSON object; lists of cards are written this way,
// without a JSON tree of them.
void appendCardJSON(std::string* out, const card& c);
// The cards as the text of a JSON array.
std::string cardsJSON(const std::vector<card>& cards);
ojson toJSON(const card& c);
ojson toJSON(const appState& s);

// The cards of a list request (at most kListMax) and the number of matches.
constexpr int64_t kListMax = 300;
struct Listing {
  std::vector<card> items;
  int64_t total = 0;
};
Listing listCards(app::State& state, const std::string& q, bool pinned, const std::string& board);

// The whole text of a card, never shortened: the page edits, drags and
// shows it as the card holds it. False when the card is gone. With html, also
// the card's HTML form, when it has one of at most kHTMLMax bytes (else
// html is left empty).
constexpr int64_t kHTMLMax = 1 << 20;
bool fullText(app::State& state, const std::string& id, std::string* text,
              std::string* html = nullptr);

}  // namespace server
