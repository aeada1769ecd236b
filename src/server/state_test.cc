// Cards, the snapshot and the read-only kinds, over a fresh store.
#include <gtest/gtest.h>

#include "app/keeping.h"
#include "app/test_support.h"
#include "server/state.h"

namespace server {
namespace {

// Fixture over a fresh core state; add stores an entry the way a copy would.
class StateTest : public app::CoreTest {
 protected:
  // Adds a card as a copy would and returns it as stored.
  store::Item add(store::Item item, const store::Blobs& blobs = {}) {
    // An entry with no kind is stored as text.
    if (item.Kind.empty()) item.Kind = "text";
    // The signature mixes in a running counter, so the same text added twice still makes two
    // distinct entries. The ID is then cleared so the store assigns its own.
    item.Sig = store::Sig(item.Kind, item.Text + item.ID + std::to_string(n++));
    item.ID.clear();
    auto added = state.history->Add(blobs, item);
    EXPECT_TRUE(added.has_value());
    return *added;
  }
  int n = 0;
};

TEST_F(StateTest, CardFieldsFromTheEntry) {
  store::Item item;
  // Trimming drops the newline and leaves 800 bytes. The cut at 700 lands inside the run of 'a',
  // so the preview is exactly 700 'a'. Chars counts the newline, 798 'a' and the two-byte
  // character: 800.
  item.Text = "\n" + std::string(798, 'a') + "\xc3\xa9";  // 800 characters, 801 bytes
  item.App = "Notes";
  item.Bundle = "com.notes";
  item.Rich = {"html"};
  store::Item stored = add(item);
  card c = makeCard(stored, 3);
  EXPECT_EQ(c.Chars, 800);
  EXPECT_EQ(c.Preview, std::string(700, 'a'));
  EXPECT_EQ(c.Stack, 3);
  EXPECT_TRUE(c.Rich);
  EXPECT_FALSE(c.Words);
  EXPECT_EQ(c.App, "Notes");
  EXPECT_EQ(c.Bundle, "com.notes");
  EXPECT_EQ(c.TS, stored.TS);

  ojson j = toJSON(c);
  // None of the optional fields are set, so all of them must be absent.
  for (const char* absent : {"files", "w", "h", "blanks"}) EXPECT_FALSE(j.contains(absent)) << absent;
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // Keys must keep the order appendCardJSON writes them in; bundle appears because it is set.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "preview", "chars", "app", "bundle", "ts",
                                            "pinned", "shot", "rich", "words", "stack", "board", "uses"}));
  // Invalid bytes count one character each.
  item.Text = "a\xff\xfe";
  // One 'a' and two bytes that are not valid UTF-8 give a count of 3.
  EXPECT_EQ(makeCard(add(item), 0).Chars, 3);
}

TEST(CardsJSON, EveryFieldWrittenAndBadBytesReplaced) {
  card c;
  c.ID = "i1";
  c.Kind = "files";
  // Quote, backslash, newline, tab and a control byte must come out escaped, and the invalid bytes
  // must become the replacement character, while the valid two-byte character passes through
  // unchanged.
  c.Preview = "say \"hi\"\\\n\t\x01 \xff \xc3\xa9";
  c.Chars = 12;
  c.Files = {"/tmp/a b", "/tmp/\xfe"};
  c.W = 3;
  c.H = 4;
  c.App = "Notes";
  c.Bundle = "org.gnome.Notes";
  c.TS = 1700000000123;
  c.Pinned = true;
  c.Rich = true;
  c.Stack = 2;
  c.Board = "Work";
  c.Blanks = {"name"};
  c.Uses = 5;
  std::string bare = R"({"id":"","kind":"","preview":"","chars":0,"app":"","ts":0,"pinned":false,)"
                     R"("shot":false,"rich":false,"words":false,"stack":0,"board":"","uses":0})";
  EXPECT_EQ(cardsJSON({}), "[]");
  // A default card shows only the fields that are always written, as zeros, empty strings and
  // false.
  EXPECT_EQ(cardsJSON({card()}), "[" + bare + "]");
  // Two cards are joined by one comma, and the set optional fields of the first sit among the
  // fixed ones.
  EXPECT_EQ(cardsJSON({c, card()}),
            "[{\"id\":\"i1\",\"kind\":\"files\",\"preview\":\"say \\\"hi\\\"\\\\\\n\\t\\u0001 "
            "\xef\xbf\xbd \xc3\xa9\",\"chars\":12,\"files\":[\"/tmp/a b\",\"/tmp/\xef\xbf\xbd\"],\"w\":3,"
            "\"h\":4,\"app\":\"Notes\",\"bundle\":\"org.gnome.Notes\",\"ts\":1700000000123,"
            "\"pinned\":true,\"shot\":false,"
            "\"rich\":true,\"words\":false,\"stack\":2,\"board\":\"Work\",\"blanks\":[\"name\"],"
            "\"uses\":5}," + bare + "]");
}

TEST_F(StateTest, BlanksOnlyForPinnedTemplates) {
  store::Item item;
  item.Text = "Dear {name}, today is {date}.";
  store::Item stored = add(item);
  // Unpinned, the template text yields no blanks.
  EXPECT_TRUE(makeCard(stored, 0).Blanks.empty());
  state.history->TogglePin(stored.ID);
  state.history->Get(stored.ID, &stored);
  // Once pinned, name is a blank and date is not listed.
  EXPECT_EQ(makeCard(stored, 0).Blanks, std::vector<std::string>{"name"});
  EXPECT_EQ(toJSON(makeCard(stored, 0))["blanks"], ojson::array({"name"}));
}

TEST_F(StateTest, TopPreviews) {
  struct Case {
    std::string kind, text, ocr;
    std::vector<std::string> files;
    std::string want;
  } cases[] = {
      {"text", "  one\t\ttwo \n\n three  ", "", {}, "one two three"},
      {"image", "", "", {}, "(a picture)"},
      {"image", "", "read\nwords", {}, "read words"},
      {"files", "", "", {"/a/b", "/c"}, "/a/b /c"},
      {"text", std::string(69, 'x') + "\xe2\x82\xac", "", {}, std::string(69, 'x')},
  };
  // The last case is 69 'x' plus a three-byte character, 72 bytes in all. Cutting at 70 would
  // split the character, so it is dropped whole.
  for (const auto& c : cases) {
    store::Item item;
    item.Kind = c.kind;
    item.Text = c.text;
    item.OCR = c.ocr;
    item.Files = c.files;
    item.Uses = 4;
    card t = topCard(item);
    EXPECT_EQ(t.Preview, c.want) << c.text;
    EXPECT_EQ(t.Uses, 4);
  }
}

TEST_F(StateTest, ListMarksStackPlacesAndCountsAllMatches) {
  std::vector<std::string> ids;
  // 305 entries, five more than kListMax, so the list is capped while total counts them all.
  for (int i = 0; i < 305; i++) {
    store::Item item;
    item.Text = "card " + std::to_string(i);
    ids.push_back(add(item).ID);
  }
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    // ids[304] appears twice; its first place, 1, must win over its third.
    state.pasteStack = {ids[304], ids[303], ids[304]};
  }
  Listing all = listCards(state, "", false, "");
  EXPECT_EQ(all.total, 305);
  ASSERT_EQ(all.items.size(), 300u);
  EXPECT_EQ(all.items[0].ID, ids[304]);  // newest first
  EXPECT_EQ(all.items[0].Stack, 1);      // its first place
  EXPECT_EQ(all.items[1].Stack, 2);
  // The third newest card, ids[302], is not in the stack.
  EXPECT_EQ(all.items[2].Stack, 0);

  Listing none = listCards(state, "nothing-like-this", false, "");
  EXPECT_EQ(none.total, 0);
  EXPECT_TRUE(none.items.empty());
}

TEST_F(StateTest, FullTextOfTextAndPictureCards) {
  store::Item text;
  // 2097152 bytes, twice kHTMLMax, to show that the full text is not capped.
  text.Text = std::string(2097150, 'a') + "\xc3\xa9";
  std::string id = add(text).ID;
  store::Item pic;
  pic.Kind = "image";
  pic.Text = "not this";
  pic.OCR = "the words";
  // A picture card with a png blob: its full text must be its OCR words, not its Text.
  std::string picID = add(pic, {{"png", "x"}}).ID;

  std::string got;
  ASSERT_TRUE(fullText(state, id, &got));
  EXPECT_EQ(got, std::string(2097150, 'a') + "\xc3\xa9");  // whole, however long
  ASSERT_TRUE(fullText(state, picID, &got));
  EXPECT_EQ(got, "the words");
  // An ID that no entry has gives false.
  EXPECT_FALSE(fullText(state, "19990101000000-00000000", &got));
}

TEST_F(StateTest, SnapshotConstantsCountsAppsAndShortcut) {
  // 35 distinct apps, more than kAppsMax, so the list is cut to 30. App 7 gets a second card below
  // so that it ranks first.
  for (int i = 0; i < 35; i++) {
    store::Item item;
    item.Text = "t" + std::to_string(i);
    item.App = "App " + std::to_string(i);
    item.Bundle = "com.app" + std::to_string(i);
    add(item);
  }
  store::Item twice;
  twice.Text = "again";
  twice.App = "App 7";
  twice.Bundle = "com.app7";
  store::Item pinned = add(twice);
  state.history->TogglePin(pinned.ID);
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.Hotkey = "custom";
    state.settings.Custom = {9, 1, "⌘V mine"};
    state.collecting = true;
    state.pasteStack = {"a", "b"};
  }
  appState s = currentState(state);
  EXPECT_EQ(s.App, "Vantory");
  EXPECT_EQ(s.Version, "0.5.0");
  EXPECT_EQ(s.Shortcut, "⌘V mine");
  // 35 entries plus the repeated one make 36.
  EXPECT_EQ(s.Total, 36);
  EXPECT_EQ(s.PinnedN, 1);
  EXPECT_TRUE(s.Collecting);
  EXPECT_EQ(s.StackLeft, 2);
  ASSERT_EQ(s.Apps.size(), 30u);
  EXPECT_EQ(s.Apps[0].Bundle, "com.app7");  // most cards first
  EXPECT_EQ(s.Apps[0].Name, "App 7");
  // Top is empty for these fresh entries, which makes it null in the JSON.
  EXPECT_TRUE(s.Top.empty());

  ojson j = toJSON(s);
  EXPECT_TRUE(j["top"].is_null());
  EXPECT_EQ(j["settings"]["hotkey"], "custom");
  EXPECT_EQ(j["settings"]["custom"]["label"], "⌘V mine");
  // ordered_json keeps stats in the order toJSON wrote them.
  EXPECT_EQ(j["stats"].begin().key(), "CopiedToday");
  EXPECT_EQ(j["shortcuts"][0].size(), 2u);  // code and label only

  {
    std::lock_guard<std::mutex> lock(state.appLock);
    // A hotkey that is no longer offered makes the label fall back to the first offered shortcut's
    // label.
    state.settings.Hotkey = "no_longer_offered";
  }
  EXPECT_EQ(currentState(state).Shortcut, app::shortcuts(state).front().Label);
}

TEST_F(StateTest, EmptyHistoryGivesNullLists) {
  ojson j = toJSON(currentState(state));
  // With no entries, both null-when-empty lists come out null.
  EXPECT_TRUE(j["apps"].is_null());
  EXPECT_TRUE(j["top"].is_null());
  EXPECT_EQ(j["total"], 0);
}

// What works on the desktop is asked afresh for every snapshot: a shortcut
// refused while the program runs shows at once.
TEST_F(StateTest, AbilitiesAreAskedForEachSnapshot) {
  EXPECT_EQ(toJSON(currentState(state))["abilities"], ojson::object());
  std::string hotkey = "bindSway";
  // The lambda captures hotkey by reference, so changing it later changes what the next snapshot
  // reports.
  state.abilities = [&hotkey] {
    return std::map<std::string, std::string>{
        {"watching", "dataControl"}, {"hotkey", hotkey}, {"paste", "virtualKeyboard"}};
  };
  ojson j = toJSON(currentState(state));
  // The keys come out sorted by name, as a std::map iterates them.
  EXPECT_EQ(j["abilities"], (ojson{{"hotkey", "bindSway"}, {"paste", "virtualKeyboard"},
                                   {"watching", "dataControl"}}));
  hotkey = "bindCommand";
  EXPECT_EQ(toJSON(currentState(state))["abilities"]["hotkey"], "bindCommand");
}

TEST_F(StateTest, WarningsOfAFailingSaveAndADamagedHistory) {
  // noteSave runs under appLock, the same lock currentState holds while it reads the warnings.
  auto note = [this](const std::string& err) {
    std::lock_guard<std::mutex> lock(state.appLock);
    app::noteSave(state, app::Saved::History, err);
  };
  EXPECT_TRUE(toJSON(currentState(state))["warnings"].is_null());
  note("write history.json.tmp: No space left on device");
  ojson j = toJSON(currentState(state));
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_NE(j["warnings"][0].get<std::string>().find("(write history.json.tmp: No space left on device)"),
            std::string::npos);
  // An empty error clears the save warning.
  note("");
  EXPECT_TRUE(toJSON(currentState(state))["warnings"].is_null());

  // A truncated history file makes reopening set the damaged file aside, and the snapshot reports
  // it with its path.
  std::ofstream(state.dataDir + "/history.json") << "[{\"id\":";
  std::string err;
  state.history = store::Store::Open(state.dataDir, &err);
  ASSERT_TRUE(state.history) << err;
  j = toJSON(currentState(state));
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_NE(j["warnings"][0].get<std::string>().find(state.dataDir + "/history.damaged-"),
            std::string::npos);
}

}  // namespace
}  // namespace server
