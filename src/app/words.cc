#include "app/words.h"

#include <nlohmann/json.hpp>

#include "app/state.h"

namespace app {
namespace {

using json = nlohmann::ordered_json;

// The core's entries of the table, by the members that hold them.
const struct {
  const char* name;
  std::string Words::*member;
} kCore[] = {
    {"pressToPaste", &Words::pressToPaste},
    {"allowPaste", &Words::allowPaste},
    {"historyRefused", &Words::historyRefused},
    {"shortcutRefused", &Words::shortcutRefused},
    {"stackShortcut", &Words::stackShortcut},
    {"machine", &Words::machine},
    {"aiTooLong", &Words::aiTooLong},
    {"addModifier", &Words::addModifier},
    {"commandAlone", &Words::commandAlone},
    {"stackTaken", &Words::stackTaken},
    {"permissionPage", &Words::permissionPage},
};

// The text of an entry for a desktop: its own, else that of the desktop it
// follows, and so on.
std::string textOf(const json& entry, const json& desktops, std::string desktop) {
  for (size_t hops = 0; hops <= desktops.size() && !desktop.empty(); hops++) {
    auto own = entry.find(desktop);
    if (own != entry.end() && own->is_string()) return own->get<std::string>();
    auto next = desktops.find(desktop);
    desktop = next != desktops.end() && next->is_string() ? next->get<std::string>() : "";
  }
  return "";
}

std::vector<Words> readTable() {
  std::vector<Words> all;
  try {
    std::string_view text = wordsTable();
    json table = json::parse(text.begin(), text.end());
    const json& desktops = table.at("desktops");
    for (const auto& desktop : desktops.items()) {
      Words w;
      w.desktop = desktop.key();
      for (const auto& field : kCore)
        w.*field.member = textOf(table.at("core").at(field.name), desktops, w.desktop);
      for (const auto& label : table.at("shortcuts").items())
        w.labels[label.key()] = textOf(label.value(), desktops, w.desktop);
      all.push_back(std::move(w));
    }
  } catch (const json::exception&) {
    // The table is built in and tested; a broken one leaves the words empty.
  }
  return all;
}

}  // namespace

const std::vector<Words>& allWords() {
  static const std::vector<Words> all = readTable();
  return all;
}

const Words& wordsFor(const std::string& desktop) {
  static const Words none;
  const Words* mac = &none;
  for (const Words& w : allWords()) {
    if (w.desktop == desktop) return w;
    if (w.desktop == "mac") mac = &w;
  }
  return *mac;
}

std::string desktopName(const State& state) {
  if (!state.desktopBackend) return "mac";
  return state.waylandBackend ? "wayland" : "linux";
}

const Words& words(const State& state) { return wordsFor(desktopName(state)); }

}  // namespace app
