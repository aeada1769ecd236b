/*
 * Picks the keystroke that pastes into an application from its names, letting the user's JSON
 * choices override a built-in table of terminals. pasteChord scans the user's choices first, then
 * the table, and falls back to Ctrl+V. choicesOf parses JSON text and keeps only string values
 * that name a known chord, and choicesInFile feeds it a file's contents.
 */
#include "shell/linux/terminals.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace terminals {
namespace {

std::string lower(std::string s) {
  // Only ASCII A to Z are lowered, with no dependence on locale; every other byte passes through
  // unchanged.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return s;
}

// Lower-cased X11 classes and instances and Wayland app ids.
const std::map<std::string, Chord>& table() {
  // Built once, on first call, by the lambda; every key is already lower case so it matches the
  // lowered names looked up in it.
  static const std::map<std::string, Chord> known = [] {
    std::map<std::string, Chord> t;
    for (const char* name : {"xterm", "uxterm", "urxvt", "rxvt", "urxvt-256color", "rxvt-unicode"})
      t[name] = Chord::kShiftInsert;
    for (const char* name : {
             "gnome-terminal", "gnome-terminal-server", "org.gnome.terminal",
             "org.gnome.console", "kgx", "konsole", "org.kde.konsole", "yakuake",
             "org.kde.yakuake", "foot", "footclient", "com.mitchellh.ghostty", "ghostty",
             "alacritty", "kitty", "xfce4-terminal", "mate-terminal", "lxterminal",
             "qterminal", "terminator", "tilix", "com.gexperts.tilix", "wezterm",
             "org.wezfurlong.wezterm", "st", "st-256color", "sakura", "terminology", "guake",
             "tilda", "cool-retro-term", "deepin-terminal", "x-terminal-emulator", "blackbox",
             "com.raggesilver.blackbox", "ptyxis", "org.gnome.ptyxis"})
      t[name] = Chord::kControlShiftV;
    return t;
  }();
  return known;
}

bool chordNamed(const std::string& name, Chord* chord) {
  static const std::map<std::string, Chord> names = {{"ctrl+v", Chord::kControlV},
                                                     {"ctrl+shift+v", Chord::kControlShiftV},
                                                     {"shift+insert", Chord::kShiftInsert}};
  // The chord's name is lowered too, so "Shift+Insert" matches "shift+insert".
  auto found = names.find(lower(name));
  if (found == names.end()) return false;
  *chord = found->second;
  return true;
}

}  // namespace

Chord pasteChord(const std::vector<std::string>& names, const Choices& chosen) {
  // Choices keep the user's keys as written, so both sides are lowered when compared; empty names
  // are skipped, and the outer loop lets the first name with a choice win over later ones.
  for (const std::string& name : names)
    for (const auto& [app, chord] : chosen)
      if (!name.empty() && lower(app) == lower(name)) return chord;
  for (const std::string& name : names) {
    auto found = table().find(lower(name));
    if (found != table().end()) return found->second;
  }
  return Chord::kControlV;
}

Choices choicesOf(const std::string& json) {
  Choices choices;
  // With exceptions off, malformed text yields a discarded value instead of throwing, and the
  // object check below rejects it.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) return choices;
  for (const auto& [app, value] : parsed.items()) {
    Chord chord;
    // A value that is not a string or names no chord leaves the entry out; chord is only read
    // after chordNamed succeeded.
    if (value.is_string() && chordNamed(value.get<std::string>(), &chord)) choices[app] = chord;
  }
  return choices;
}

bool pastesPrimary(Chord chord) { return chord == Chord::kShiftInsert; }

Choices choicesInFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Choices();
  std::stringstream text;
  text << in.rdbuf();
  return choicesOf(text.str());
}

}  // namespace terminals
