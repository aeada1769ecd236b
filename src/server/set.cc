// The settings action: one key, its value read as its setting's kind,
// tested, written under appLock and saved; then what follows the change
// (hotkeys, pruning, the model server) and the menu. The settings and their
// tests are the setting table's (app/settings.h); only "login" is no
// setting of the record.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/ai.h"
#include "app/core.h"
#include "app/hotkeys.h"
#include "app/login.h"
#include "app/menu.h"
#include "app/words.h"
#include "server/request.h"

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

// Tests the value and writes it into the record; returns the failure. The
// caller holds appLock.
std::string change(app::State& state, const app::Setting& row, const json& value) {
  app::Settings& s = state.settings;
  switch (row.kind) {
    case app::SettingKind::Flag:
      s.*row.flag = readBool(value);
      return "";
    case app::SettingKind::Whole: {
      double whole = readWhole(value);
      if (whole < static_cast<double>(row.lowest) || whole > static_cast<double>(row.highest))
        return row.outOfRange;
      s.*row.whole = toInt(whole);
      return "";
    }
    case app::SettingKind::Text: {
      std::string text;
      std::string err = row.test(value, s, &text);
      if (!err.empty()) return err;
      s.*row.text = text;
      break;
    }
    case app::SettingKind::Key: {
      app::CustomKey custom;
      custom.Key = toInt(readWhole(member(value, "key")));
      custom.Mods = toInt(readWhole(member(value, "mods")));
      custom.Label = readText(member(value, "label"));
      std::string err = app::checkCustom(state, custom.Key, custom.Mods, custom.Label);
      if (!err.empty()) return err;
      s.*row.key = custom;
      break;
    }
    case app::SettingKind::Apps:
    case app::SettingKind::Names:
      return "unknown setting";  // the page changes these by actions of their own
  }
  if (row.selects) s.*row.selects = "custom";
  return "";
}

}  // namespace

app::Outcome setAction(app::State& state, const apiRequest& req) {
  const app::Setting* row = app::settingForSet(req.Key);
  std::string err;
  std::string unsaved;  // why the changed settings could not be written
  std::string earlierHotkey;
  app::CustomKey earlierCustom;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    earlierHotkey = state.settings.Hotkey;
    earlierCustom = state.settings.Custom;
    if (row)
      err = change(state, *row, req.Value);
    else if (req.Key == "login")  // no setting: the login item is installed or removed
      err = app::setLoginItem(readBool(req.Value));
    else
      err = "unknown setting";
    // The login item lives in a file of its own; the record is unchanged.
    if (err.empty() && row) unsaved = app::saveSettings(state);
  }
  app::AfterSet after = row && err.empty() ? row->after : app::AfterSet::Nothing;
  if (after == app::AfterSet::Hotkeys && !earlierHotkey.empty() && !app::applyHotkeys(state)) {
    // Put the earlier shortcut back, in the record, the file and the system.
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings.Hotkey = earlierHotkey;
      state.settings.Custom = earlierCustom;
      app::saveSettings(state);
    }
    app::applyHotkeys(state);
    err = app::words(state).shortcutRefused;
  }
  if (after == app::AfterSet::Prune) {
    int64_t keepDays, maxItems;
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      keepDays = state.settings.KeepDays;
      maxItems = state.settings.MaxItems;
    }
    state.history->Prune(keepDays, maxItems);
  }
  // A new server or model is checked at once, so the reply shows its status.
  if (after == app::AfterSet::Model) app::aiRecheck();
  app::refreshMenu(state);
  if (err.empty() && !unsaved.empty())
    err = "The change is in use, but Vantory could not save it (" + unsaved +
          "), so it is lost when Vantory ends. Vantory keeps trying.";
  return {"", err};
}

}  // namespace server
