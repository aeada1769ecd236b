#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/keeping.h"
#include "app/test_support.h"
#include "bridge.h"
#include "server/request.h"

namespace server {
namespace {

using nlohmann::json;

class SetTest : public app::CoreTest {
 protected:
  app::Outcome set(const std::string& key, const json& value) {
    apiRequest req;
    req.Key = key;
    req.Value = value;
    return setAction(state, req);
  }
  std::string encoded() {
    std::lock_guard<std::mutex> lock(state.appLock);
    return app::encodeSettings(state.settings);
  }
  std::string file() { return app::readFile(state.dataDir + "/settings.json"); }
};

TEST_F(SetTest, EveryKeyReadsTestsAndStoresItsValue) {
  const std::string days = "Choose between 0 and 3650 days.";
  const std::string cards = "Choose between 0 and 100,000 cards.";
  const std::string colour = "Give the colour as # and six characters, for example #1E4FD0.";
  const std::string notLocal =
      "Only a model server on this computer can be used, so nothing you copy leaves it. "
      "Give an address such as http://127.0.0.1:11434 or http://localhost:11434.";
  const std::string serverForm =
      "Give the model server's address as http:// with its host and port, for example "
      "http://127.0.0.1:11434.";
  const std::string modelName =
      "Give the model's name as the model server lists it, for example llama3.2, or leave it "
      "empty to use the first model there.";
  const std::string notUnderstood = "That shortcut was not understood. Please record it again.";
  struct Case {
    std::string key;
    json value;
    std::string err;
    json changes;  // members of settings.json after a success
  };
  const Case cases[] = {
      {"ai", false, "", {{"ai", false}}},
      {"ai", "true", "", {{"ai", false}}},
      {"paused", true, "", {{"paused", true}}},
      {"pasteOnSelect", 1, "", {{"pasteOnSelect", false}}},
      {"shotToClip", nullptr, "", {{"shotToClip", false}}},
      {"cellsAsText", json::object(), "", {{"cellsAsText", false}}},
      {"screenshots", false, "", {{"screenshots", false}}},
      {"readPictures", true, "", {{"readPictures", true}}},
      {"size", "small", "", {{"size", "small"}}},
      {"size", "Small", "unknown size", {}},
      {"size", 1, "unknown size", {}},
      {"cards", "auto", "", {{"cards", "auto"}}},
      {"cards", "grey", "unknown choice", {}},
      {"theme", "maroon", "", {{"theme", "maroon"}}},
      {"theme", "custom", "unknown colour", {}},
      {"theme", "navy blue", "unknown colour", {}},
      {"themeColour", "#1E4FD0", "", {{"themeColour", "#1e4fd0"}, {"theme", "custom"}}},
      {"themeColour", "#abcdef", "", {{"themeColour", "#abcdef"}, {"theme", "custom"}}},
      {"themeColour", "1E4FD0", colour, {}},
      {"themeColour", "#1E4FD", colour, {}},
      {"themeColour", "#1E4FDG", colour, {}},
      {"themeColour", "#1E4FD00", colour, {}},
      {"hotkey", "f5", "", {{"hotkey", "f5"}}},
      {"hotkey", "custom", "Record a shortcut of your own first.", {}},
      {"hotkey", "F5", "unknown shortcut", {}},
      {"hotkey", 5, "unknown shortcut", {}},
      {"hotkeyCustom", {{"key", 40}, {"mods", 5}, {"label", "⌥⌘K"}}, "",
       {{"hotkey", "custom"}, {"custom", {{"key", 40}, {"mods", 5}, {"label", "⌥⌘K"}}}}},
      {"hotkeyCustom", {{"key", 40.9}, {"mods", 5.2}, {"label", "⌥⌘K"}}, "",
       {{"hotkey", "custom"}, {"custom", {{"key", 40}, {"mods", 5}, {"label", "⌥⌘K"}}}}},
      {"hotkeyCustom", {{"key", "40"}, {"mods", 8}, {"label", "⌃A"}}, "",
       {{"hotkey", "custom"}, {"custom", {{"key", 0}, {"mods", 8}, {"label", "⌃A"}}}}},
      {"hotkeyCustom", "⌥⌘K", notUnderstood, {}},
      {"hotkeyCustom", {{"key", 40}, {"mods", 5}}, notUnderstood, {}},
      {"hotkeyCustom", {{"key", 1e300}, {"mods", 5}, {"label", "x"}}, notUnderstood, {}},
      {"hotkeyCustom", {{"key", 40}, {"mods", 1}, {"label", "⌘K"}},
       "⌘ with one key is used by almost every app (copy, paste, quit). Add ⇧, ⌥ or ⌃ to it.", {}},
      {"keepDays", 7.9, "", {{"keepDays", 7}}},
      {"keepDays", "7", "", {{"keepDays", 0}}},
      {"keepDays", -0.5, "", {{"keepDays", 0}}},
      {"keepDays", 3650, "", {{"keepDays", 3650}}},
      {"keepDays", -1, days, {}},
      {"keepDays", 3651, days, {}},
      {"keepDays", 1e300, days, {}},
      {"maxItems", 100000, "", {{"maxItems", 100000}}},
      {"maxItems", 0, "", {{"maxItems", 0}}},
      {"maxItems", 100001, cards, {}},
      {"maxItems", 18446744073709551615u, cards, {}},
      {"aiServer", "http://localhost:1234/v1", "", {{"aiServer", "http://localhost:1234"}}},
      {"aiServer", " 127.0.0.2:8080 ", "", {{"aiServer", "http://127.0.0.2:8080"}}},
      {"aiServer", "http://[::1]:8000", "", {{"aiServer", "http://[::1]:8000"}}},
      {"aiServer", "http://192.168.1.20:11434", notLocal, {}},
      {"aiServer", "http://models.example.com", notLocal, {}},
      {"aiServer", "http://0.0.0.0:11434", notLocal, {}},
      {"aiServer", "https://127.0.0.1:11434", serverForm, {}},
      {"aiServer", "http://me:secret@127.0.0.1", serverForm, {}},
      {"aiServer", "", serverForm, {}},
      {"aiServer", 11434, serverForm, {}},
      {"aiModel", " llama3.2:latest ", "", {{"aiModel", "llama3.2:latest"}}},
      {"aiModel", "", "", {{"aiModel", ""}}},
      {"aiModel", "bad\nname", modelName, {}},
      {"aiModel", 5, modelName, {}},
      {"aiModel", std::string(201, 'm'), modelName, {}},
      {"Paused", true, "unknown setting", {}},
      {"", true, "unknown setting", {}},
  };
  std::string defaults = encoded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.value.dump());
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings = app::Settings();
    }
    std::filesystem::remove(state.dataDir + "/settings.json");
    app::Outcome out = set(c.key, c.value);
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.notice, "");
    if (!c.err.empty()) {
      EXPECT_EQ(encoded(), defaults);
      EXPECT_FALSE(std::filesystem::exists(state.dataDir + "/settings.json"));
      continue;
    }
    json now = json::parse(encoded());
    for (const auto& [field, value] : c.changes.items()) EXPECT_EQ(now[field], value) << field;
    EXPECT_EQ(file(), encoded());
  }
}

TEST_F(SetTest, RecordedKeyEnablesTheCustomChoice) {
  EXPECT_EQ(set("hotkeyCustom", {{"key", 97}, {"mods", 0}, {"label", "F6"}}).err, "");
  EXPECT_EQ(set("hotkey", "opt_v").err, "");
  EXPECT_EQ(set("hotkey", "custom").err, "");
  sim::drainMainQueue();
  EXPECT_EQ(sim::hotkeys()[CB_HOTKEY_HISTORY].key, 97);
  EXPECT_EQ(sim::hotkeys()[CB_HOTKEY_HISTORY].mods, 0);
}

TEST_F(SetTest, RefusedShortcutPutsTheEarlierOneBack) {
  ASSERT_EQ(set("hotkeyCustom", {{"key", 40}, {"mods", 5}, {"label", "⌥⌘K"}}).err, "");
  std::string before = encoded();
  sim::refuseHotkey(41, 5);
  sim::refuseHotkey(9, 4);
  EXPECT_EQ(set("hotkeyCustom", {{"key", 41}, {"mods", 5}, {"label", "⌥⌘,"}}).err,
            "macOS did not accept that shortcut; another app or macOS itself is using it. "
            "Your earlier shortcut is still in place.");
  EXPECT_EQ(encoded(), before);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(set("hotkey", "opt_v").err.rfind("macOS did not accept that shortcut", 0), 0u);
  EXPECT_EQ(encoded(), before);
  sim::drainMainQueue();
  EXPECT_EQ(sim::hotkeys()[CB_HOTKEY_HISTORY].key, 40);
  EXPECT_EQ(sim::hotkeys()[CB_HOTKEY_HISTORY].mods, 5);
}

TEST_F(SetTest, LoweringTheLimitPrunesBeforeTheReply) {
  for (const char* text : {"one", "two", "three"}) {
    store::Item card;
    card.Kind = "text";
    card.Text = text;
    card.Sig = store::Sig("text", text);
    ASSERT_TRUE(state.history->Add({}, card));
  }
  EXPECT_EQ(set("maxItems", 2).err, "");
  EXPECT_EQ(state.history->Count().first, 2);
  EXPECT_EQ(set("maxItems", 100001).err, "Choose between 0 and 100,000 cards.");
  EXPECT_EQ(state.history->Count().first, 2);
}

// A change that cannot be written is in use, and said to be unsaved until
// a later save writes it.
TEST_F(SetTest, ASettingThatCannotBeSavedAnswersNotOkWithTheReason) {
  auto warnings = [this] {
    std::lock_guard<std::mutex> lock(state.appLock);
    return app::warnings(state);
  };
  std::filesystem::create_directories(state.dataDir + "/settings.json/in the way");
  app::Outcome out = set("paused", true);
  EXPECT_NE(out.err.find("could not save it (rename "), std::string::npos) << out.err;
  EXPECT_NE(out.err.find("settings.json"), std::string::npos) << out.err;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    EXPECT_TRUE(state.settings.Paused);
  }
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find("cannot save your settings"), std::string::npos);

  std::filesystem::remove_all(state.dataDir + "/settings.json");
  EXPECT_EQ(set("login", false).err, "");  // writes no settings
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_EQ(set("size", "small").err, "");
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(json::parse(file())["paused"], true);
}

TEST_F(SetTest, MenuIsRebuiltEvenAfterAFailure) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.Paused = true;
  }
  EXPECT_EQ(set("nonsense", 1).err, "unknown setting");
  sim::drainMainQueue();
  EXPECT_EQ(sim::menuTitles()[CB_TAG_PAUSE], "Resume");
  EXPECT_EQ(set("paused", false).err, "");
  sim::drainMainQueue();
  EXPECT_EQ(sim::menuTitles()[CB_TAG_PAUSE], "Pause");
  EXPECT_EQ(sim::icon(), 0);
}

}  // namespace
}  // namespace server
