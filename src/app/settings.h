// The user's settings: the record, its defaults and its file settings.json.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The eight password managers and key stores excluded by default.
std::vector<ExcludedApp> defaultExcluded();

// Field order is the key order of settings.json.
struct Settings {
  std::string Hotkey = "backtick";
  bool PasteOnSelect = true;
  int64_t KeepDays = 0;
  int64_t MaxItems = 5000;
  bool Screenshots = true;
  bool ShotToClip = true;
  bool ReadPictures = true;
  bool AI = true;
  std::string Theme = "navy";
  std::string ThemeColour;
  std::string Size = "medium";
  std::string Cards = "light";
  bool CellsAsText = true;
  bool Paused = false;
  std::vector<ExcludedApp> Excluded = defaultExcluded();
  CustomKey Custom;
  std::vector<std::string> Boards;  // at most 9; none is written as null
  bool Welcomed = false;
  // The local model server behind the AI actions, and the model to ask
  // there; no model means the first one the server lists.
  std::string AIServer = "http://127.0.0.1:11434";
  std::string AIModel;
};

// The exact text of settings.json: two-space indent, keys in field order,
// no line feed at the end.
std::string encodeSettings(const Settings& s);
// Decodes over s leniently: keys match without regard to case, unknown keys
// are ignored, missing keys keep what s holds; a damaged file keeps what
// could be decoded.
void decodeSettings(std::string_view json, Settings* s);

}  // namespace app
