// The settings action: one key, its value read as the key's type, tested,
// written under appLock and saved; then the hotkeys, pruning and the menu.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "app/ai.h"
#include "app/core.h"
#include "app/hotkeys.h"
#include "app/login.h"
#include "app/menu.h"
#include "app/words.h"
#include "server/request.h"
#include "tools/address.h"
#include "tools/text.h"

namespace server {

namespace {

using nlohmann::json;

// Values are read leniently: anything but the expected type counts as
// false, 0 or the empty text.
bool readBool(const json& v) { return v.is_boolean() && v.get<bool>(); }
double readWhole(const json& v) { return v.is_number() ? std::trunc(v.get<double>()) : 0.0; }
std::string readText(const json& v) { return v.is_string() ? v.get<std::string>() : ""; }
const json& member(const json& v, const char* name) {
  static const json none;
  if (!v.is_object()) return none;
  auto it = v.find(name);
  return it == v.end() ? none : *it;
}
// Huge values are clamped, which keeps them outside every accepted range.
int64_t toInt(double whole) { return static_cast<int64_t>(std::clamp(whole, -4e18, 4e18)); }

const std::map<std::string, bool app::Settings::*>& boolKeys() {
  static const std::map<std::string, bool app::Settings::*> keys = {
      {"ai", &app::Settings::AI},
      {"paused", &app::Settings::Paused},
      {"shotToClip", &app::Settings::ShotToClip},
      {"cellsAsText", &app::Settings::CellsAsText},
      {"screenshots", &app::Settings::Screenshots},
      {"readPictures", &app::Settings::ReadPictures},
      {"pasteOnSelect", &app::Settings::PasteOnSelect},
  };
  return keys;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "#" and six hexadecimal digits, capitals or small letters.
bool isThemeColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return lower(text).find_first_not_of("0123456789abcdef", 1) == std::string::npos;
}

bool isShortcutCode(const std::string& code) {
  for (const auto& s : app::shortcuts())
    if (s.Code == code) return true;
  return false;
}

// A model's name as a server lists it: printable, at most 200 bytes.
bool isModelName(const std::string& name) {
  if (name.size() > 200) return false;
  size_t pos = 0;
  while (pos < name.size()) {
    int32_t c = tools::next(name, &pos);
    if (c < 0x20 || c == 0x7f) return false;  // control characters and bad bytes
  }
  return true;
}

// Tests the value and writes it into the record; returns the failure. The
// caller holds appLock.
std::string change(const std::string& key, const json& value) {
  app::Settings& s = app::settings;
  auto flag = boolKeys().find(key);
  if (flag != boolKeys().end()) {
    s.*(flag->second) = readBool(value);
    return "";
  }
  if (key == "login") return app::setLoginItem(readBool(value));
  if (key == "size") {
    std::string size = readText(value);
    if (size != "small" && size != "medium" && size != "large") return "unknown size";
    s.Size = size;
    return "";
  }
  if (key == "cards") {
    std::string cards = readText(value);
    if (cards != "light" && cards != "dark" && cards != "auto") return "unknown choice";
    s.Cards = cards;
    return "";
  }
  if (key == "theme") {
    static const std::set<std::string> names = {"navy",   "blue",   "green", "teal",
                                                "purple", "maroon", "black", "light"};
    std::string theme = readText(value);
    bool ok = theme == "custom" ? !s.ThemeColour.empty() : names.count(theme) > 0;
    if (!ok) return "unknown colour";
    s.Theme = theme;
    return "";
  }
  if (key == "themeColour") {
    std::string colour = readText(value);
    if (!isThemeColour(colour)) return "Give the colour as # and six characters, for example #1E4FD0.";
    s.ThemeColour = lower(colour);
    s.Theme = "custom";
    return "";
  }
  if (key == "hotkey") {
    std::string code = readText(value);
    if (code == "custom") {
      if (s.Custom.Label.empty()) return "Record a shortcut of your own first.";
    } else if (!isShortcutCode(code)) {
      return "unknown shortcut";
    }
    s.Hotkey = code;
    return "";
  }
  if (key == "hotkeyCustom") {
    app::CustomKey custom;
    custom.Key = toInt(readWhole(member(value, "key")));
    custom.Mods = toInt(readWhole(member(value, "mods")));
    custom.Label = readText(member(value, "label"));
    std::string err = app::checkCustom(custom.Key, custom.Mods, custom.Label);
    if (!err.empty()) return err;
    s.Custom = custom;
    s.Hotkey = "custom";
    return "";
  }
  if (key == "keepDays") {
    double days = readWhole(value);
    if (days < 0 || days > 3650) return "Choose between 0 and 3650 days.";
    s.KeepDays = toInt(days);
    return "";
  }
  if (key == "maxItems") {
    double items = readWhole(value);
    if (items < 0 || items > 100000) return "Choose between 0 and 100,000 cards.";
    s.MaxItems = toInt(items);
    return "";
  }
  if (key == "aiServer") {
    tools::LocalServer server;
    switch (tools::readLocalServer(readText(value), &server)) {
      case tools::AddressFault::None:
        s.AIServer = server.address;
        return "";
      case tools::AddressFault::NotLocal:
        return "Only a model server on this computer can be used, so nothing you copy leaves it. "
               "Give an address such as http://127.0.0.1:11434 or http://localhost:11434.";
      case tools::AddressFault::Form:
        break;
    }
    return "Give the model server's address as http:// with its host and port, for example "
           "http://127.0.0.1:11434.";
  }
  if (key == "aiModel") {
    // Empty is a choice here (the first model), so only a text is read.
    std::string name(tools::trim(readText(value)));
    if (!value.is_string() || !isModelName(name)) {
      return "Give the model's name as the model server lists it, for example llama3.2, or leave it "
             "empty to use the first model there.";
    }
    s.AIModel = name;
    return "";
  }
  return "unknown setting";
}

}  // namespace

app::Outcome setAction(const apiRequest& req) {
  const std::string& key = req.Key;
  std::string err;
  std::string unsaved;  // why the changed settings could not be written
  std::string earlierHotkey;
  app::CustomKey earlierCustom;
  {
    std::lock_guard<std::mutex> lock(app::appLock);
    earlierHotkey = app::settings.Hotkey;
    earlierCustom = app::settings.Custom;
    err = change(key, req.Value);
    // The login item lives in a file of its own; the record is unchanged.
    if (err.empty() && key != "login") unsaved = app::saveSettings();
  }
  bool hotkeyChanged = err.empty() && (key == "hotkey" || key == "hotkeyCustom");
  if (hotkeyChanged && !earlierHotkey.empty() && !app::applyHotkeys()) {
    // Put the earlier shortcut back, in the record, the file and the system.
    {
      std::lock_guard<std::mutex> lock(app::appLock);
      app::settings.Hotkey = earlierHotkey;
      app::settings.Custom = earlierCustom;
      app::saveSettings();
    }
    app::applyHotkeys();
    err = app::words().shortcutRefused;
  }
  if (err.empty() && (key == "keepDays" || key == "maxItems")) {
    int64_t keepDays, maxItems;
    {
      std::lock_guard<std::mutex> lock(app::appLock);
      keepDays = app::settings.KeepDays;
      maxItems = app::settings.MaxItems;
    }
    app::history->Prune(keepDays, maxItems);
  }
  // A new server or model is checked at once, so the reply shows its status.
  if (err.empty() && (key == "aiServer" || key == "aiModel")) app::aiRecheck();
  app::refreshMenu();
  if (err.empty() && !unsaved.empty())
    err = "The change is in use, but Vantory could not save it (" + unsaved +
          "), so it is lost when Vantory ends. Vantory keeps trying.";
  return {"", err};
}

}  // namespace server
