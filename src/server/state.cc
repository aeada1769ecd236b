/*
 * Turns store entries and core state into the JSON the page reads. makeCard builds cards for
 * listings and topCard builds them for the most-used strip. appendCardJSON writes cards straight
 * to text, and toJSON parses that text back when a tree is needed. currentState first gathers what
 * comes from the store and the helper calls, then takes appLock only for the settings, paste
 * stack, collecting flag and warnings. listCards builds cards from the store's search, then takes
 * appLock to mark paste-stack places, so the two locks are never held together.
 */
#include "server/state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <utf8proc.h>

#include "app/keeping.h"
#include "app/login.h"
#include "app/templates.h"
#include "app/words.h"
#include "bridge.h"
#include "store/json_text.h"
#include "tools/text.h"
#include "utf8/utf8.h"
#include "version.h"

namespace server {
namespace {

// Byte limits on previews after cutting: full cards keep up to 700 bytes and top cards up to 70. A
// snapshot asks the store for 5 top entries and keeps at most 30 apps.
constexpr size_t kPreviewMax = 700;
constexpr size_t kTopPreviewMax = 70;
constexpr int kTopMax = 5;
constexpr size_t kAppsMax = 30;

// Runs of white space become one space; white space at both ends goes.
std::string squeeze(std::string_view text) {
  // Spaces are written late: a run of white space only sets gap, and one space goes out before the
  // next other character, and only when out already holds text. So "  one\t\ttwo \n\n three  "
  // gives "one two three".
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    // utf8::next moves pos past one character, so the substring from start copies that character's
    // bytes unchanged.
    int32_t c = utf8::next(text, &pos);
    if (utf8::isSpace(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(text.substr(start, pos - start));
  }
  return out;
}

// The text a card stands for when it has no text of its own.
const std::string& mainText(const store::Item& item) {
  // Pictures stand for their OCR words and every other kind for its text; the result refers into
  // item.
  return item.Kind == "image" ? item.OCR : item.Text;
}

ojson pairList(const std::vector<app::labelled>& list) {
  ojson out = ojson::array();
  // Each entry becomes an object with code first, then label, and ordered_json keeps that key
  // order.
  for (const auto& l : list) out.push_back({{"code", l.Code}, {"label", l.Label}});
  return out;
}

// A blob of the card read whole; empty when it is missing, unreadable or
// longer than max bytes.
std::string readBlob(app::State& state, const std::string& id, const std::string& form, int64_t max) {
  // A negative descriptor means the blob could not be opened.
  int fd = state.history->OpenBlob(id, form);
  if (fd < 0) return {};
  struct stat st;
  std::string bytes;
  // A failing fstat or a size over max skips the read, so bytes stays empty; the descriptor is
  // still closed below.
  if (fstat(fd, &st) == 0 && st.st_size <= max) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      // Zero or an error ends the read early, and the resize below keeps only the bytes actually
      // read.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  close(fd);
  return bytes;
}

}  // namespace

// Example: 69 'x' followed by a three-byte character is 72 bytes. Cut to 70, byte 70 is a
// continuation byte, so start steps back to 69. The character runs to byte 72, past 70, so only
// the 69 'x' remain.
std::string cut(std::string_view text, size_t n) {
  if (text.size() <= n) return std::string(text);
  // Step back to the first byte of the character that holds byte n, and
  // leave that character out when it reaches past n.
  size_t start = n;
  // At most three steps back, since a UTF-8 character has at most three continuation bytes; a
  // longer run of continuation bytes stops there.
  while (start > 0 && n - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    start--;
  utf8proc_int32_t c;
  utf8proc_ssize_t len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                                          static_cast<utf8proc_ssize_t>(text.size() - start), &c);
  // When start is still n (byte n begins a character) or the bytes do not decode, the plain n-byte
  // prefix is returned.
  if (start < n && len > 0 && start + static_cast<size_t>(len) > n) return std::string(text.substr(0, start));
  return std::string(text.substr(0, n));
}

// Preview is the trimmed text cut to kPreviewMax bytes, while Chars counts the characters of the
// untrimmed text, so a leading newline still counts. Rich and Words only say whether a rich form
// or OCR words exist.
card makeCard(const store::Item& item, int64_t stack) {
  card c;
  c.ID = item.ID;
  c.Kind = item.Kind;
  c.Preview = cut(utf8::trim(item.Text), kPreviewMax);
  c.Chars = tools::charCount(item.Text);
  c.Files = item.Files;
  c.W = item.W;
  c.H = item.H;
  c.App = item.App;
  c.Bundle = item.Bundle;
  c.TS = item.TS;
  c.Pinned = item.Pinned;
  c.Shot = item.Shot;
  c.Rich = !item.Rich.empty();
  c.Words = !item.OCR.empty();
  c.Stack = stack;
  c.Board = item.Board;
  c.Blanks = app::blanksOf(item);
  c.Uses = item.Uses;
  return c;
}

card topCard(const store::Item& item) {
  card c;
  c.ID = item.ID;
  c.Kind = item.Kind;
  // Files cards preview their paths joined by lines, which squeeze turns into spaces: {"/a/b",
  // "/c"} gives "/a/b /c".
  std::string text = item.Kind == "files" ? tools::joinLines(item.Files) : mainText(item);
  c.Preview = cut(squeeze(text), kTopPreviewMax);
  // An entry whose squeezed text is empty, such as a picture with no words, still gets a visible
  // label.
  if (c.Preview.empty()) c.Preview = "(a picture)";
  c.Uses = item.Uses;
  return c;
}

// Each name carries its own leading comma, so the first name also opens the object. The key order
// is fixed by the calls below.
void appendCardJSON(std::string* out, const card& c) {
  auto text = [out](std::string_view name, const std::string& value) {
    *out += name;
    store::appendJSONString(out, value);
  };
  auto number = [out](std::string_view name, int64_t value) {
    *out += name;
    *out += std::to_string(value);
  };
  auto truth = [out](std::string_view name, bool value) {
    *out += name;
    *out += value ? "true" : "false";
  };
  auto strings = [out](std::string_view name, const std::vector<std::string>& list) {
    if (list.empty()) return;  // left out
    *out += name;
    store::appendJSONStrings(out, list);
  };
  text("{\"id\":", c.ID);
  text(",\"kind\":", c.Kind);
  text(",\"preview\":", c.Preview);
  number(",\"chars\":", c.Chars);
  strings(",\"files\":", c.Files);
  // W, H, Bundle, Files and Blanks are written only when set; every other field always appears,
  // even when empty, zero or false.
  if (c.W != 0) number(",\"w\":", c.W);
  if (c.H != 0) number(",\"h\":", c.H);
  text(",\"app\":", c.App);
  if (!c.Bundle.empty()) text(",\"bundle\":", c.Bundle);
  number(",\"ts\":", c.TS);
  truth(",\"pinned\":", c.Pinned);
  truth(",\"shot\":", c.Shot);
  truth(",\"rich\":", c.Rich);
  truth(",\"words\":", c.Words);
  number(",\"stack\":", c.Stack);
  text(",\"board\":", c.Board);
  strings(",\"blanks\":", c.Blanks);
  number(",\"uses\":", c.Uses);
  *out += '}';
}

std::string cardsJSON(const std::vector<card>& cards) {
  std::string out = "[";
  for (const card& c : cards) {
    // A size above 1 means a card already follows the opening bracket, so a comma is needed first.
    if (out.size() > 1) out += ',';
    appendCardJSON(&out, c);
  }
  out += ']';
  return out;
}

ojson toJSON(const card& c) {
  std::string text;
  appendCardJSON(&text, c);
  // Parsed without exceptions: text that fails to parse gives a discarded value instead of
  // throwing.
  return ojson::parse(text, nullptr, false);
}

ojson toJSON(const appState& s) {
  ojson j;
  j["app"] = s.App;
  j["version"] = s.Version;
  j["support"] = s.Support;
  // Settings go through their own encoder and are parsed back, so the snapshot shows them exactly
  // as that encoder writes them.
  j["settings"] = ojson::parse(app::encodeSettings(s.Settings), nullptr, false);
  ojson shortcuts = ojson::array();
  for (const auto& k : s.Shortcuts) shortcuts.push_back({{"code", k.Code}, {"label", k.Label}});
  j["shortcuts"] = std::move(shortcuts);
  j["shortcut"] = s.Shortcut;
  j["trusted"] = s.Trusted;
  j["desktop"] = s.Desktop;
  j["abilities"] = ojson::object();
  for (const auto& [name, key] : s.Abilities) j["abilities"][name] = key;
  j["login"] = s.Login;
  j["collecting"] = s.Collecting;
  j["stackLeft"] = s.StackLeft;
  j["total"] = s.Total;
  j["pinnedN"] = s.PinnedN;
  // Starting from null, the first push_back turns the value into an array, so an empty list stays
  // null in the JSON. Shortcuts and tools start as arrays instead.
  ojson apps = nullptr;
  for (const auto& a : s.Apps) apps.push_back({{"bundle", a.Bundle}, {"name", a.Name}});
  j["apps"] = std::move(apps);
  j["stats"] = {{"CopiedToday", s.Stats.CopiedToday}, {"PastedToday", s.Stats.PastedToday},
                {"Copied7", s.Stats.Copied7},         {"Pasted7", s.Stats.Pasted7},
                {"CopiedAll", s.Stats.CopiedAll},     {"PastedAll", s.Stats.PastedAll}};
  j["aiReady"] = s.AIReady;
  j["aiWhy"] = s.AIWhy;
  j["aiActions"] = pairList(s.AIActions);
  j["aiLangs"] = s.AILangs;
  ojson toolList = ojson::array();
  for (const auto& t : s.Tools) toolList.push_back({{"code", t.Code}, {"label", t.Label}});
  j["tools"] = std::move(toolList);
  ojson top = nullptr;
  for (const auto& c : s.Top) top.push_back(toJSON(c));
  j["top"] = std::move(top);
  ojson warnings = nullptr;
  for (const auto& w : s.Warnings) warnings.push_back(w);
  j["warnings"] = std::move(warnings);
  return j;
}

appState currentState(app::State& state) {
  appState s;
  s.App = "Vantory";
  s.Version = VANTORY_VERSION;
  s.Support = VANTORY_SUPPORT_CONTACT;
  s.Shortcuts = app::shortcuts(state);
  s.Shortcut = app::shortcutLabel(state);  // takes appLock itself
  // Any nonzero result of the native check counts as trusted.
  s.Trusted = cbTrusted(0) != 0;
  s.Desktop = app::desktopName(state);
  // abilities is an optional callback that is asked afresh for each snapshot. Without it the map
  // stays empty and the JSON shows an empty object.
  if (state.abilities) s.Abilities = state.abilities();
  s.Login = app::loginItem();
  std::tie(s.Total, s.PinnedN) = state.history->Count();
  s.Stats = state.history->Stats();
  app::AIReady ai = app::aiStatus();
  s.AIReady = ai.ready;
  s.AIWhy = ai.why;
  s.AIActions = app::aiActions();
  s.AILangs = app::aiLanguages();
  s.Tools = tools::Tools();
  for (const store::Item& item : state.history->Top(kTopMax)) s.Top.push_back(topCard(item));
  std::vector<std::string> apps = state.history->Apps();
  // Each entry is a bundle and a name split at the first tab; an entry with no tab becomes a
  // bundle with an empty name. Only the first kAppsMax entries are kept.
  for (size_t i = 0; i < apps.size() && i < kAppsMax; i++) {
    size_t tab = apps[i].find('\t');
    if (tab == std::string::npos)
      s.Apps.push_back({apps[i], ""});
    else
      s.Apps.push_back({apps[i].substr(0, tab), apps[i].substr(tab + 1)});
  }
  // appLock is taken only after the calls above, because shortcutLabel takes it itself and a
  // std::mutex must not be locked twice by one thread.
  std::lock_guard<std::mutex> lock(state.appLock);
  s.Settings = state.settings;
  s.StackLeft = static_cast<int64_t>(state.pasteStack.size());
  s.Collecting = state.collecting;
  s.Warnings = app::warnings(state);
  return s;
}

Listing listCards(app::State& state, const std::string& q, bool pinned, const std::string& board) {
  // Cards are made from the store's own entries, without copies of them.
  Listing out;
  // SearchEach returns the count of all matches, while the callback sees at most kListMax of them;
  // every card starts with Stack 0.
  out.total = state.history->SearchEach(q, pinned, board, kListMax, [&](const store::Item& item) {
    out.items.push_back(makeCard(item, 0));
  });
  std::map<std::string, int64_t> places;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    const std::vector<std::string>& stack = state.pasteStack;
    for (size_t i = 0; i < stack.size(); i++)
      places.emplace(stack[i], static_cast<int64_t>(i) + 1);  // the first place wins
  }
  // Places are filled in after the lock is released. A stack of {a, b, a} gives a place 1 and b
  // place 2.
  for (card& c : out.items) {
    auto place = places.find(c.ID);
    if (place != places.end()) c.Stack = place->second;
  }
  return out;
}

bool fullText(app::State& state, const std::string& id, std::string* text, std::string* html) {
  store::Item item;
  if (!state.history->Get(id, &item)) return false;
  *text = mainText(item);
  // The HTML blob is read only when the caller asked for it and the entry lists an html rich form.
  // An oversized or unreadable blob leaves *html empty, yet the call still returns true.
  if (html && std::find(item.Rich.begin(), item.Rich.end(), "html") != item.Rich.end())
    *html = readBlob(state, id, "html", kHTMLMax);
  return true;
}

}  // namespace server
