/*
 * Defines the settings table and the code that walks it. Each row ties a JSON key to a member
 * pointer into Settings, with its kind, its default and how the API's set treats it. The Settings
 * constructor, encodeSettings and decodeSettings each loop over the table and switch on the kind,
 * so one row gives a field its default, its place in the file and lenient reading. The text tests
 * check what the page sends and produce the text to store. settingForSet finds rows by set key,
 * and settingsFor swaps in Linux defaults.
 */
#include "app/settings.h"

#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/hotkeys.h"
#include "app/json_members.h"
#include "tools/address.h"
#include "utf8/utf8.h"

namespace app {

namespace {

using json = nlohmann::json;

// --- The API's tests of texts ---

// Values are read leniently: anything but a text counts as the empty text.
std::string textOf(const json& v) { return v.is_string() ? v.get<std::string>() : ""; }

// Only A to Z change; the bytes of multibyte UTF-8 characters are 0x80 or above and pass through
// untouched.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Each test writes the text to store into *text and returns "" on success or a message for the
// user. "custom" passes only once a shortcut has been recorded, meaning its label is non-empty;
// any other value must be a known shortcut code.
std::string hotkeyTest(const json& value, const Settings& s, std::string* text) {
  *text = textOf(value);
  if (*text == "custom") return s.Custom.Label.empty() ? "Record a shortcut of your own first." : "";
  return isShortcutCode(*text) ? "" : "unknown shortcut";
}

// "custom" is accepted only once ThemeColour holds a colour.
std::string themeTest(const json& value, const Settings& s, std::string* text) {
  *text = textOf(value);
  for (const char* name : {"navy", "blue", "green", "teal", "purple", "maroon", "black", "light"})
    if (*text == name) return "";
  return *text == "custom" && !s.ThemeColour.empty() ? "" : "unknown colour";
}

// "#" and six hexadecimal digits, capitals or small letters; kept in small
// letters.
std::string colourTest(const json& value, const Settings&, std::string* text) {
  *text = asciiLower(textOf(value));
  // Example: "#1E4FD0" becomes "#1e4fd0", which has size 7 and only hex digits after position 0,
  // so it passes. "#1e4fd" has size 6 and fails.
  bool ok = text->size() == 7 && (*text)[0] == '#' &&
            text->find_first_not_of("0123456789abcdef", 1) == std::string::npos;
  return ok ? "" : "Give the colour as # and six characters, for example #1E4FD0.";
}

std::string sizeTest(const json& value, const Settings&, std::string* text) {
  *text = textOf(value);
  return *text == "small" || *text == "medium" || *text == "large" ? "" : "unknown size";
}

std::string cardsTest(const json& value, const Settings&, std::string* text) {
  *text = textOf(value);
  return *text == "light" || *text == "dark" || *text == "auto" ? "" : "unknown choice";
}

// A model server on this computer, kept as its plain address.
std::string serverTest(const json& value, const Settings&, std::string* text) {
  // On success *text holds server.address as readLocalServer produced it, not the typed text. On
  // either failure *text is left as it was.
  tools::LocalServer server;
  switch (tools::readLocalServer(textOf(value), &server)) {
    case tools::AddressFault::None:
      *text = server.address;
      return "";
    case tools::AddressFault::NotLocal:
      return "Only a model server on this computer can be used, so nothing you copy leaves it. "
             "Give an address such as http://127.0.0.1:11434 or http://localhost:11434.";
    // A malformed address leaves the switch and gets the format message below.
    case tools::AddressFault::Form:
      break;
  }
  return "Give the model server's address as http:// with its host and port, for example "
         "http://127.0.0.1:11434.";
}

// A model's name as a server lists it: printable, at most 200 bytes. Empty
// is a choice here (the first model), so only a text is read.
std::string modelTest(const json& value, const Settings&, std::string* text) {
  *text = std::string(utf8::trim(textOf(value)));
  // The is_string check stops a number or null from reading as "", which would otherwise pass as
  // the empty choice. The 200 limit counts bytes after trimming, not characters.
  bool ok = value.is_string() && text->size() <= 200;
  size_t pos = 0;
  // The loop stops at the first code point it rejects.
  while (ok && pos < text->size()) {
    int32_t c = utf8::next(*text, &pos);
    ok = c >= 0x20 && c != 0x7f;  // no control characters, no bad bytes
  }
  return ok ? "" : "Give the model's name as the model server lists it, for example llama3.2, or "
                   "leave it empty to use the first model there.";
}

// --- Rows of the table, one for each kind ---

Setting flag(const char* name, bool Settings::*member, bool fallback, bool settable = true) {
  // With settable false, setKey stays "", so settingForSet never returns the row; "welcomed" is
  // built this way.
  Setting s{name, SettingKind::Flag};
  s.flag = member;
  s.flagDefault = fallback;
  if (settable) s.setKey = name;
  return s;
}

// The range [lowest, highest] includes both ends, and outOfRange is the message the set gives
// outside it.
Setting whole(const char* name, int64_t Settings::*member, int64_t fallback, int64_t lowest,
              int64_t highest, const char* outOfRange, AfterSet after) {
  Setting s{name, SettingKind::Whole};
  s.whole = member;
  s.wholeDefault = fallback;
  s.setKey = name;
  s.lowest = lowest;
  s.highest = highest;
  s.outOfRange = outOfRange;
  s.after = after;
  return s;
}

// selects names a second text member that becomes "custom" when this one is set, as themeColour
// does to Theme.
Setting text(const char* name, std::string Settings::*member, const char* fallback, TextTest test,
             AfterSet after = AfterSet::Nothing, std::string Settings::*selects = nullptr) {
  Setting s{name, SettingKind::Text};
  s.text = member;
  s.textDefault = fallback;
  s.setKey = name;
  s.test = test;
  s.after = after;
  s.selects = selects;
  return s;
}

// No setKey is given, so the API's set cannot find list rows; they change only through the file.
Setting apps(const char* name, std::vector<ExcludedApp> Settings::*member,
             std::vector<ExcludedApp> fallback) {
  Setting s{name, SettingKind::Apps};
  s.apps = member;
  s.appsDefault = std::move(fallback);
  return s;
}

// The set key may differ from the file name: "custom" is set as "hotkeyCustom".
Setting key(const char* name, CustomKey Settings::*member, const char* setKey,
            std::string Settings::*selects, AfterSet after) {
  Setting s{name, SettingKind::Key};
  s.key = member;
  s.setKey = setKey;
  s.selects = selects;
  s.after = after;
  return s;
}

Setting names(const char* name, std::vector<std::string> Settings::*member) {
  Setting s{name, SettingKind::Names};
  s.names = member;
  return s;
}

// --- Reading settings.json ---

// Keys match without regard to ASCII letter case.
bool sameKey(std::string_view a, std::string_view b) {
  // A length mismatch settles it at once; otherwise each pair of bytes is compared with A to Z
  // folded to lower case.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Each reader leaves the field as it was when the value has another type.
void readText(const json& v, std::string* field) {
  if (v.is_string()) *field = v.get<std::string>();
}

void readFlag(const json& v, bool* field) {
  if (v.is_boolean()) *field = v.get<bool>();
}

void readWhole(const json& v, int64_t* field) {
  // Example: 12 and -3 are read; 1.5 is ignored, and so is an unsigned 9223372036854775808, which
  // is one above the int64 maximum.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    *field = v.get<int64_t>();
  } else if (v.is_number_unsigned() &&
             v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    *field = static_cast<int64_t>(v.get<uint64_t>());
  }
}

// A list in the file replaces the list whole; null means no list.
void readExcluded(const json& v, std::vector<ExcludedApp>* field) {
  // null clears the list; any other non-array keeps it; an array replaces it whole.
  if (v.is_null()) {
    field->clear();
    return;
  }
  if (!v.is_array()) return;
  field->clear();
  for (const json& e : v) {
    // Non-object entries are skipped. An object missing a key still adds an entry, with that field
    // empty.
    if (!e.is_object()) continue;
    ExcludedApp app;
    // Inner keys also ignore case, and a later duplicate overwrites an earlier one.
    for (const auto& [k, m] : e.items()) {
      if (sameKey(k, "bundle")) readText(m, &app.Bundle);
      if (sameKey(k, "name")) readText(m, &app.Name);
    }
    field->push_back(std::move(app));
  }
}

void readCustom(const json& v, CustomKey* field) {
  // Members are read one by one, so a key the object lacks keeps its current value.
  if (!v.is_object()) return;
  for (const auto& [k, m] : v.items()) {
    if (sameKey(k, "key")) readWhole(m, &field->Key);
    if (sameKey(k, "mods")) readWhole(m, &field->Mods);
    if (sameKey(k, "label")) readText(m, &field->Label);
  }
}

void readBoards(const json& v, std::vector<std::string>* field) {
  if (v.is_null()) {
    field->clear();
    return;
  }
  if (!v.is_array()) return;
  field->clear();
  // Entries that are not texts are dropped, so ["A", 3, "B"] gives A and B.
  for (const json& b : v) {
    if (b.is_string()) field->push_back(b.get<std::string>());
  }
}

}  // namespace

// The function-local static is built once on the first call, and C++ makes that initialisation
// thread-safe. Row pointers into it stay valid for the rest of the program, and the row order is
// the key order of the file.
const std::vector<Setting>& settingTable() {
  static const std::vector<Setting> table = {
      text("hotkey", &Settings::Hotkey, "backtick", hotkeyTest, AfterSet::Hotkeys),
      flag("pasteOnSelect", &Settings::PasteOnSelect, true),
      whole("keepDays", &Settings::KeepDays, 0, 0, 3650, "Choose between 0 and 3650 days.",
            AfterSet::Prune),
      whole("maxItems", &Settings::MaxItems, 5000, 0, 100000, "Choose between 0 and 100,000 cards.",
            AfterSet::Prune),
      flag("screenshots", &Settings::Screenshots, true),
      flag("shotToClip", &Settings::ShotToClip, true),
      flag("readPictures", &Settings::ReadPictures, true),
      flag("ai", &Settings::AI, true),
      text("theme", &Settings::Theme, "navy", themeTest),
      // Choosing a colour of one's own also selects it.
      text("themeColour", &Settings::ThemeColour, "", colourTest, AfterSet::Nothing,
           &Settings::Theme),
      text("size", &Settings::Size, "medium", sizeTest),
      text("cards", &Settings::Cards, "light", cardsTest),
      flag("cellsAsText", &Settings::CellsAsText, true),
      flag("paused", &Settings::Paused, false),
      // The password managers and key stores excluded by default.
      apps("excluded", &Settings::Excluded,
           {
               {"com.1password.1password", "1Password"},
               {"com.agilebits.onepassword7", "1Password 7"},
               {"com.bitwarden.desktop", "Bitwarden"},
               {"com.apple.keychainaccess", "Keychain Access"},
               {"com.apple.Passwords", "Passwords"},
               {"com.lastpass.LastPass", "LastPass"},
               {"com.dashlane.dashlanephonefinal", "Dashlane"},
               {"org.keepassxc.keepassxc", "KeePassXC"},
           }),
      // Recording a key of one's own also selects it.
      key("custom", &Settings::Custom, "hotkeyCustom", &Settings::Hotkey, AfterSet::Hotkeys),
      names("boards", &Settings::Boards),
      flag("welcomed", &Settings::Welcomed, false, false),
      text("aiServer", &Settings::AIServer, "http://127.0.0.1:11434", serverTest, AfterSet::Model),
      text("aiModel", &Settings::AIModel, "", modelTest, AfterSet::Model),
  };
  return table;
}

// Rows whose setKey is empty are skipped. The key must match exactly, including case, unlike keys
// in the file.
const Setting* settingForSet(const std::string& key) {
  for (const Setting& s : settingTable())
    if (*s.setKey != '\0' && key == s.setKey) return &s;
  return nullptr;
}

Settings::Settings() {
  for (const Setting& row : settingTable()) {
    switch (row.kind) {
      // Each member is assigned through its row's member pointer. Key and Names rows have no
      // default of their own, so they start zeroed or empty.
      case SettingKind::Flag: this->*row.flag = row.flagDefault; break;
      case SettingKind::Whole: this->*row.whole = row.wholeDefault; break;
      case SettingKind::Text: this->*row.text = row.textDefault; break;
      case SettingKind::Apps: this->*row.apps = row.appsDefault; break;
      case SettingKind::Key: this->*row.key = CustomKey(); break;
      case SettingKind::Names: (this->*row.names).clear(); break;
    }
  }
}

// Any desktop other than "linux" or "wayland" gets the table's defaults unchanged.
Settings settingsFor(const std::string& desktop) {
  Settings s;
  // Wayland is a Linux desktop too: the Mac's backtick would take a key
  // from every program there, and its password managers are not there.
  if (desktop != "linux" && desktop != "wayland") return s;
  // A shortcut no program types; the backtick key alone stays a choice.
  s.Hotkey = "shift_cmd_v";
  // Password managers by their desktop ids, and by their window classes
  // where no desktop entry names them.
  s.Excluded = {
      {"org.keepassxc.KeePassXC", "KeePassXC"},
      {"keepassxc", "KeePassXC"},
      {"keepass2", "KeePass 2"},
      {"org.gnome.seahorse.Application", "Passwords and Keys"},
      {"org.gnome.World.Secrets", "Secrets"},
      {"org.kde.kwalletmanager5", "KWalletManager"},
      {"org.kde.kwalletmanager", "KWalletManager"},
      {"bitwarden", "Bitwarden"},
      {"com.bitwarden.desktop", "Bitwarden"},
      {"1password", "1Password"},
      {"qtpass", "QtPass"},
  };
  return s;
}

std::string encodeSettings(const Settings& s) {
  using ordered = nlohmann::ordered_json;
  // ordered_json keeps keys in insertion order, so the keys come out in table order. j[row.name]
  // creates each key as it goes.
  ordered j;
  for (const Setting& row : settingTable()) {
    ordered& v = j[row.name];
    switch (row.kind) {
      case SettingKind::Flag: v = s.*row.flag; break;
      case SettingKind::Whole: v = s.*row.whole; break;
      case SettingKind::Text: v = s.*row.text; break;
      case SettingKind::Apps:
        // An empty application list is written as [], unlike an empty list of names.
        v = ordered::array();
        for (const ExcludedApp& e : s.*row.apps) {
          ordered entry;
          entry["bundle"] = e.Bundle;
          entry["name"] = e.Name;
          v.push_back(std::move(entry));
        }
        break;
      case SettingKind::Key: {
        const CustomKey& k = s.*row.key;
        v["key"] = k.Key;
        v["mods"] = k.Mods;
        v["label"] = k.Label;
        break;
      }
      case SettingKind::Names: {
        const std::vector<std::string>& list = s.*row.names;
        // An empty list is written as null, which readBoards reads back as an empty list.
        v = list.empty() ? ordered(nullptr) : ordered(list);
        break;
      }
    }
  }
  // Texts that are not valid UTF-8 are written with U+FFFD in place of the
  // bad bytes rather than failing the whole file.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void decodeSettings(std::string_view text, Settings* s) {
  try {
    // Members are applied in file order against the table, so later duplicates win and keys
    // matching no row are ignored.
    for (const auto& [k, v] : readMembers(text)) {
      for (const Setting& row : settingTable()) {
        if (!sameKey(k, row.name)) continue;
        switch (row.kind) {
          case SettingKind::Flag: readFlag(v, &(s->*row.flag)); break;
          case SettingKind::Whole: readWhole(v, &(s->*row.whole)); break;
          case SettingKind::Text: readText(v, &(s->*row.text)); break;
          case SettingKind::Apps: readExcluded(v, &(s->*row.apps)); break;
          case SettingKind::Key: readCustom(v, &(s->*row.key)); break;
          case SettingKind::Names: readBoards(v, &(s->*row.names)); break;
        }
        // The first matching row applies, and the search for this key ends there.
        break;
      }
    }
  } catch (const std::exception&) {
    // Out of memory while reading: what was applied stays.
  }
}

}  // namespace app
