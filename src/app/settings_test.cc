/*
 * Checks settings.json by its exact text and by lenient reading. The default record must encode
 * byte for byte to kDefaultFile, a changed record must survive a write and read, and bad UTF-8
 * must be replaced. A table of DecodeCase entries decodes each file over fresh defaults and runs
 * its check. Most checks compare encoded text rather than single fields, so a change in any
 * field's value or in the key order shows up.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace app {
namespace {

// The expected text: two-space indent, keys in table order, lists spread over lines, and no line
// feed after the closing brace. Changing a default or a row means updating it here.
const char kDefaultFile[] = R"({
  "hotkey": "backtick",
  "pasteOnSelect": true,
  "keepDays": 0,
  "maxItems": 5000,
  "screenshots": true,
  "shotToClip": true,
  "readPictures": true,
  "ai": true,
  "theme": "navy",
  "themeColour": "",
  "size": "medium",
  "cards": "light",
  "cellsAsText": true,
  "keepSelections": false,
  "paused": false,
  "excluded": [
    {
      "bundle": "com.1password.1password",
      "name": "1Password"
    },
    {
      "bundle": "com.agilebits.onepassword7",
      "name": "1Password 7"
    },
    {
      "bundle": "com.bitwarden.desktop",
      "name": "Bitwarden"
    },
    {
      "bundle": "com.apple.keychainaccess",
      "name": "Keychain Access"
    },
    {
      "bundle": "com.apple.Passwords",
      "name": "Passwords"
    },
    {
      "bundle": "com.lastpass.LastPass",
      "name": "LastPass"
    },
    {
      "bundle": "com.dashlane.dashlanephonefinal",
      "name": "Dashlane"
    },
    {
      "bundle": "org.keepassxc.keepassxc",
      "name": "KeePassXC"
    }
  ],
  "custom": {
    "key": 0,
    "mods": 0,
    "label": ""
  },
  "boards": null,
  "welcomed": false,
  "aiServer": "http://127.0.0.1:11434",
  "aiModel": ""
})";

TEST(SettingsFile, DefaultsAreWrittenExactly) {
  EXPECT_EQ(encodeSettings(Settings()), kDefaultFile);
}

TEST(SettingsFile, ChangedRecordIsWrittenAndReadBack) {
  Settings s;
  s.Hotkey = "custom";
  s.MaxItems = 10;
  // -3 lies outside the set's 0 to 3650 range, yet it is written and read back, because encoding
  // and decoding check no ranges.
  s.KeepDays = -3;
  // An empty application list must appear as [], not as null.
  s.Excluded = {};
  // Mods 9 is Command (1) plus Control (8). The label's non-ASCII characters must stay as UTF-8 in
  // the file.
  s.Custom = {50, 9, "⌃⌘`"};
  // The quotes inside the second name check that JSON escaping survives the round trip.
  s.Boards = {"Work", "Home \"quoted\""};
  s.Welcomed = true;
  // An IPv6 address is stored as given, since writing the file applies no server test.
  s.AIServer = "http://[::1]:8080";
  s.AIModel = "llama3.2:latest";
  std::string text = encodeSettings(s);
  EXPECT_NE(text.find("  \"welcomed\": true,\n  \"aiServer\": \"http://[::1]:8080\",\n"
                      "  \"aiModel\": \"llama3.2:latest\"\n}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  \"excluded\": [],\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  \"boards\": [\n    \"Work\",\n    \"Home \\\"quoted\\\"\"\n  ],\n"),
            std::string::npos)
      << text;
  // The file ends with the closing brace, with no line feed after it.
  EXPECT_EQ(text.back(), '}');

  Settings back;
  decodeSettings(text, &back);
  // Comparing encoded text covers every field at once, including the list order.
  EXPECT_EQ(encodeSettings(back), text);
}

TEST(SettingsFile, TextThatIsNotUTF8IsStillWritten) {
  Settings s;
  s.Theme = "bad\xff";
  // The byte 0xFF is replaced by EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_NE(encodeSettings(s).find("\"theme\": \"bad\xEF\xBF\xBD\""), std::string::npos);
}

// Each file is read over the defaults; check says what must hold after.
struct DecodeCase {
  const char* name;
  // The text handed to decodeSettings, which may be damaged, empty or contain a NUL byte.
  std::string file;
  // Runs after decoding and states what must hold.
  std::function<void(const Settings&)> check;
};

TEST(SettingsFile, LenientRead) {
  const Settings defaults;
  const std::string defaultText = encodeSettings(defaults);
  // For files that must change nothing, the result must encode exactly as the defaults do.
  auto unchanged = [&](const Settings& s) { EXPECT_EQ(encodeSettings(s), defaultText); };
  const DecodeCase cases[] = {
      {"only maxItems", R"({"maxItems": 10})",
       [&](const Settings& s) {
         Settings want;
         want.MaxItems = 10;
         // Only maxItems differs from the defaults; every other key keeps its default.
         EXPECT_EQ(encodeSettings(s), encodeSettings(want));
       }},
      {"keys in any letter case, unknown keys ignored",
       R"({"MAXITEMS": 7, "PasteOnSelect": false, "colour": "red", "welcomed": true})",
       [](const Settings& s) {
         EXPECT_EQ(s.MaxItems, 7);
         EXPECT_FALSE(s.PasteOnSelect);
         EXPECT_TRUE(s.Welcomed);
       }},
      {"empty excluded list leaves none", R"({"excluded": []})",
       [](const Settings& s) { EXPECT_TRUE(s.Excluded.empty()); }},
      {"a list replaces the default whole",
       R"({"Excluded": [{"BUNDLE": "a.b", "Name": "AB"}, 5, {"name": "no bundle"}]})",
       [](const Settings& s) {
         ASSERT_EQ(s.Excluded.size(), 2u);
         EXPECT_EQ(s.Excluded[0].Bundle, "a.b");
         EXPECT_EQ(s.Excluded[0].Name, "AB");
         EXPECT_EQ(s.Excluded[1].Bundle, "");
       }},
      {"model server keys in any letter case", R"({"AISERVER": "http://localhost:1234", "aimodel": "qwen"})",
       [](const Settings& s) {
         EXPECT_EQ(s.AIServer, "http://localhost:1234");
         EXPECT_EQ(s.AIModel, "qwen");
       }},
      {"model server of the wrong type, model cut off", R"({"aiServer": 5, "aiModel": "qw)",
       [](const Settings& s) {
         EXPECT_EQ(s.AIServer, "http://127.0.0.1:11434");
         EXPECT_EQ(s.AIModel, "");
       }},
      {"null boards give none", R"({"boards": null})",
       [](const Settings& s) { EXPECT_TRUE(s.Boards.empty()); }},
      {"boards and custom key", R"({"boards": ["A", 3, "B"], "custom": {"KEY": 50, "label": "x"}})",
       [](const Settings& s) {
         EXPECT_EQ(s.Boards, (std::vector<std::string>{"A", "B"}));
         EXPECT_EQ(s.Custom.Key, 50);
         EXPECT_EQ(s.Custom.Mods, 0);
         EXPECT_EQ(s.Custom.Label, "x");
       }},
      {"empty file", "", unchanged},
      {"not JSON", "hello", unchanged},
      {"not an object", R"([{"maxItems": 3}])", unchanged},
      {"wrong types keep the defaults, later keys still read",
       R"({"maxItems": "10", "keepDays": 1.5, "paused": 1, "theme": 4, "excluded": {},
           "custom": [], "boards": "A", "hotkey": null, "size": "large"})",
       [](const Settings& s) {
         Settings want;
         want.Size = "large";
         EXPECT_EQ(encodeSettings(s), encodeSettings(want));
       }},
      {"numbers beyond the range keep the defaults",
       R"({"maxItems": 1e999, "keepDays": 99999999999999999999, "custom": {"key": -1e400},
           "boards": [1e999, "B"], "size": "small"})",
       [](const Settings& s) {
         EXPECT_EQ(s.MaxItems, 5000);
         EXPECT_EQ(s.KeepDays, 0);
         EXPECT_EQ(s.Custom.Key, 0);
         EXPECT_EQ(s.Boards, (std::vector<std::string>{"B"}));
         EXPECT_EQ(s.Size, "small");
       }},
      {"a damaged file keeps what came before the damage",
       R"({"maxItems": 12, "paused": true, "theme": "blue", "excluded": [{"bundle": "x")",
       [](const Settings& s) {
         EXPECT_EQ(s.MaxItems, 12);
         EXPECT_TRUE(s.Paused);
         EXPECT_EQ(s.Theme, "blue");
         EXPECT_EQ(s.Excluded.size(), 8u);  // the unfinished list is not used
       }},
      {"a NUL byte ends the reading",
       std::string(R"({"maxItems": 12,)") + '\0' + R"("paused": true})",
       [](const Settings& s) {
         EXPECT_EQ(s.MaxItems, 12);
         EXPECT_FALSE(s.Paused);
       }},
      {"bytes that are not UTF-8 become U+FFFD",
       "{\"theme\": \"na\xffvy\", \"size\": \"small\"}",
       [](const Settings& s) {
         EXPECT_EQ(s.Theme, "na\xEF\xBF\xBDvy");
         EXPECT_EQ(s.Size, "small");
       }},
      {"deep nesting is skipped",
       "{\"deep\": " + std::string(100000, '[') + std::string(100000, ']') +
           ", \"custom\": {\"a\":" + std::string(50, '[') + std::string(50, ']') +
           ", \"mods\": 3}, \"maxItems\": 4}",
       [](const Settings& s) {
         EXPECT_EQ(s.MaxItems, 4);
         EXPECT_EQ(s.Custom.Mods, 0);  // the too deep value is not used
       }},
      {"a later duplicate wins", R"({"maxItems": 1, "maxitems": 2})",
       [](const Settings& s) { EXPECT_EQ(s.MaxItems, 2); }},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh default record, so cases cannot affect one another.
    Settings s;
    decodeSettings(c.file, &s);
    c.check(s);
  }
}

}  // namespace
}  // namespace app
