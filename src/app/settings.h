// The user's settings: the record, the table that names each setting once
// (its JSON name, member, kind, default, and how the API's set changes it),
// and the record's file settings.json, written and read by that table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace app {

struct ExcludedApp {
  std::string Bundle;
  std::string Name;
};

// A shortcut the user recorded: macOS virtual key code, modifier bits
// (1 Command, 2 Shift, 4 Option, 8 Control) and the label shown.
struct CustomKey {
  int64_t Key = 0;
  int64_t Mods = 0;
  std::string Label;
};

// Field order is the key order of settings.json; a new record holds the
// table's defaults.
struct Settings {
  Settings();
  std::string Hotkey;
  bool PasteOnSelect;
  int64_t KeepDays;
  int64_t MaxItems;
  bool Screenshots;
  bool ShotToClip;
  bool ReadPictures;
  bool AI;
  std::string Theme;
  std::string ThemeColour;
  std::string Size;
  std::string Cards;
  bool CellsAsText;
  bool KeepSelections;  // what the user selects becomes a card too
  bool Paused;
  std::vector<ExcludedApp> Excluded;
  CustomKey Custom;
  std::vector<std::string> Boards;  // at most 9; none is written as null
  bool Welcomed;
  // The local model server behind the AI actions, and the model to ask
  // there; no model means the first one the server lists.
  std::string AIServer;
  std::string AIModel;
};

// A new record for the desktop that runs ("mac", "linux", "wayland"): the table's
// defaults, with the history shortcut and the excluded password managers
// of a Linux desktop there.
Settings settingsFor(const std::string& desktop);

enum class SettingKind {
  Flag,   // true or false
  Whole,  // a whole number
  Text,
  Apps,   // a list of applications
  Key,    // a recorded shortcut
  Names,  // a list of texts; none is null in the file
};

// What the API's set does once it changed a setting and saved the file.
enum class AfterSet {
  Nothing,
  Hotkeys,  // installs the hotkeys again, and puts the earlier back if refused
  Prune,    // prunes the history to the limits
  Model,    // asks the model server anew
};

// The set's test of a text: reads the value the page sent, and gives the
// text to store in *text, or the failure for the user.
using TextTest = std::string (*)(const nlohmann::json& value, const Settings& s, std::string* text);

// One setting. Only the member of its kind is set.
struct Setting {
  const char* name;  // its key in settings.json and in the state snapshot
  SettingKind kind;
  bool Settings::*flag = nullptr;
  int64_t Settings::*whole = nullptr;
  std::string Settings::*text = nullptr;
  std::vector<ExcludedApp> Settings::*apps = nullptr;
  CustomKey Settings::*key = nullptr;
  std::vector<std::string> Settings::*names = nullptr;
  // The default of a flag, a whole number, a text or a list of
  // applications; a recorded key and a list of texts start empty.
  bool flagDefault = false;
  int64_t wholeDefault = 0;
  const char* textDefault = "";
  std::vector<ExcludedApp> appsDefault = {};
  // The API's set: the key it takes ("" for none); for a whole number the
  // range it accepts, both ends included, and the failure outside it; for a
  // text its test; a text setting that becomes "custom" with it; what
  // follows.
  const char* setKey = "";
  int64_t lowest = 0;
  int64_t highest = 0;
  const char* outOfRange = "";
  TextTest test = nullptr;
  std::string Settings::*selects = nullptr;
  AfterSet after = AfterSet::Nothing;
};

// Every setting, in the key order of settings.json.
const std::vector<Setting>& settingTable();
// The setting that the API's set changes under key; null for none.
const Setting* settingForSet(const std::string& key);

// The exact text of settings.json: two-space indent, keys in field order,
// no line feed at the end.
std::string encodeSettings(const Settings& s);
// Decodes over s leniently: keys match without regard to case, unknown keys
// are ignored, missing keys keep what s holds; a damaged file keeps what
// could be decoded.
void decodeSettings(std::string_view json, Settings* s);

}  // namespace app
