/*
 * Finds which chords a sway configuration binds in its default mode. logicalLines drops comments
 * and joins continued lines; readSwayConfig walks them with a stack of open blocks, stores set
 * variables and include paths, and passes each bindsym or unbindsym chord to bind, which adds or
 * removes its swayChordKey form. Every line is expanded with the variables set so far, so a
 * variable counts only from its set line on.
 */
#include "shell/wayland/sway_config.h"

#include <strings.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "shell/wayland/binds.h"

namespace wayland {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  size_t from = text.find_first_not_of(" \t\r");
  if (from == std::string::npos) return "";
  size_t to = text.find_last_not_of(" \t\r");
  return text.substr(from, to - from + 1);
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

std::string unquoted(const std::string& text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

// Replaces each $name by its value, the longest name that fits first, as
// sway does.
std::string expand(const std::string& text, const std::map<std::string, std::string>& variables) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const std::string* name = nullptr;
    // Variable names keep their '$', so candidates are compared from the '$' itself: with $m and
    // $mod set, "$mod+v" matches both and the longer gives "Mod4+v", not "Mod1od+v". An unknown
    // $name is copied unchanged.
    if (text[i] == '$')
      for (const auto& [candidate, value] : variables)
        if (text.compare(i, candidate.size(), candidate) == 0 &&
            (!name || candidate.size() > name->size()))
          name = &candidate;
    if (!name) {
      out += text[i++];
      continue;
    }
    out += variables.at(*name);
    i += name->size();
  }
  return out;
}

// The logical lines of a file: comments dropped, a line ending in a
// backslash joined to the next.
std::vector<std::string> logicalLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (pending.empty() && trim(line).rfind('#', 0) == 0) continue;
    // The backslash is cut and the next line appended as it is, so "bindsym \" and "  Mod4+Shift+v
    // exec x" become one line, trimmed once whole.
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    pending += line;
    std::string whole = trim(pending);
    pending.clear();
    if (!whole.empty()) out.push_back(whole);
  }
  if (!trim(pending).empty()) out.push_back(trim(pending));
  return out;
}

// The chord of a bindsym's words (flags first, then the chord, then the
// command); empty when none.
std::string chordOf(const std::vector<std::string>& args) {
  // Each flag is taken as one word starting with "--", so "--input-device=1:1:kbd" is passed over.
  for (const std::string& arg : args)
    if (arg.rfind("--", 0) != 0) return arg;
  return "";
}

// A block the parser is inside: a mode, a bindsym block, or another
// (input, output, bar…), whose bindings are not the default mode's.
enum class Block { kDefaultMode, kOtherMode, kBindsym, kOther };

// A bindsym block or a mode named default keeps the default mode; any other mode or block anywhere
// on the stack ends it.
bool inDefaultMode(const std::vector<Block>& blocks) {
  for (Block b : blocks)
    if (b == Block::kOtherMode || b == Block::kOther) return false;
  return true;
}

void bind(SwayConfig* config, const std::string& chord, bool add) {
  // A chord with no key is ignored. Any earlier copy is erased first, so a repeated bindsym keeps
  // one entry and unbindsym removes it.
  std::string key = swayChordKey(expand(chord, config->variables));
  if (key.empty()) return;
  auto& chords = config->chords;
  chords.erase(std::remove(chords.begin(), chords.end(), key), chords.end());
  if (add) chords.push_back(key);
}

}  // namespace

std::string swayChordKey(const std::string& chord) {
  std::vector<std::string> parts;
  size_t from = 0;
  // The loop runs while from <= size, so "Mod4+" splits into "Mod4" and "", and the empty last
  // part makes the key empty.
  while (from <= chord.size()) {
    size_t plus = chord.find('+', from);
    // "Ctrl+plus" names the key; a trailing "+" is the key itself.
    if (plus == chord.size() - 1 && plus == from) plus = std::string::npos;
    if (plus == std::string::npos) plus = chord.size();
    parts.push_back(chord.substr(from, plus - from));
    from = plus + 1;
  }
  if (parts.empty() || parts.back().empty()) return "";
  std::string key = parts.back();
  parts.pop_back();
  // The key is looked up without regard to case and, when xkb knows it, renamed after its
  // lower-case keysym, so "Space" and "space" compare equal.
  xkb_keysym_t sym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (sym != XKB_KEY_NoSymbol) {
    char name[64];
    if (xkb_keysym_get_name(xkb_keysym_to_lower(sym), name, sizeof name) > 0) key = name;
  }
  key = lower(key);
  // Modifiers by their names in sway; names of other modifiers stand for
  // themselves, so that such a chord is never one of ours.
  static const std::pair<const char*, const char*> kNames[] = {
      {"shift", "shift"}, {"control", "ctrl"}, {"ctrl", "ctrl"}, {"mod1", "alt"},
      {"alt", "alt"},     {"mod4", "super"},   {"super", "super"},
  };
  std::vector<std::string> mods;
  for (const std::string& part : parts) {
    std::string name = lower(part);
    for (const auto& [alias, canonical] : kNames)
      if (name == alias) name = canonical;
    // Aliases collapse to one name and duplicates drop out; the sort then orders them, so
    // "Control+Mod1+Return" becomes "alt+ctrl+return".
    if (std::find(mods.begin(), mods.end(), name) == mods.end()) mods.push_back(name);
  }
  std::sort(mods.begin(), mods.end());
  std::string out;
  for (const std::string& m : mods) out += m + "+";
  return out + key;
}

void readSwayConfig(const std::string& text, SwayConfig* config) {
  std::vector<Block> blocks;
  for (const std::string& line : logicalLines(text)) {
    if (line[0] == '}') {
      if (!blocks.empty()) blocks.pop_back();
      continue;
    }
    std::vector<std::string> args = words(line);
    bool opens = args.back() == "{";
    if (opens) args.pop_back();
    // Inside a bindsym block a line starts with its chord, with no bindsym word; a line there that
    // opens a block is pushed as another block.
    if (!blocks.empty() && blocks.back() == Block::kBindsym) {
      if (inDefaultMode(blocks) && !args.empty()) bind(config, args[0], true);
      if (opens) blocks.push_back(Block::kOther);
      continue;
    }
    if (args.empty()) {
      if (opens) blocks.push_back(Block::kOther);
      continue;
    }
    std::string command = lower(args[0]);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (opens) {
      Block block = Block::kOther;
      if (command == "bindsym") {
        block = Block::kBindsym;
      } else if (command == "mode") {
        std::string name = rest.empty() ? "" : unquoted(rest.back());
        block = name == "default" ? Block::kDefaultMode : Block::kOtherMode;
      }
      blocks.push_back(block);
      continue;
    }
    if (command == "set" && rest.size() >= 2 && rest[0].size() > 1 && rest[0][0] == '$') {
      // The value is the raw rest of the line after the name, expanded with earlier variables:
      // "set $mod $super+Shift" with $super as Mod4 stores "Mod4+Shift".
      size_t at = line.find(rest[0]) + rest[0].size();
      config->variables[rest[0]] = unquoted(trim(expand(line.substr(at), config->variables)));
    } else if (command == "include" && !rest.empty()) {
      std::string path = trim(line.substr(line.find(args[0]) + args[0].size()));
      config->includes.push_back(unquoted(expand(path, config->variables)));
    } else if ((command == "bindsym" || command == "unbindsym") && inDefaultMode(blocks)) {
      bind(config, chordOf(rest), command == "bindsym");
    }
  }
}

bool swayConfigBinds(const SwayConfig& config, const Accelerator& accelerator) {
  // swayCombo's chord for the accelerator is normalised the same way, so modifiers and key must
  // match exactly.
  std::string key = swayChordKey(swayCombo(accelerator));
  return std::find(config.chords.begin(), config.chords.end(), key) != config.chords.end();
}

}  // namespace wayland
