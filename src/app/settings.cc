#include "app/settings.h"

#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/text.h"

namespace app {

std::vector<ExcludedApp> defaultExcluded() {
  return {
      {"com.1password.1password", "1Password"},
      {"com.agilebits.onepassword7", "1Password 7"},
      {"com.bitwarden.desktop", "Bitwarden"},
      {"com.apple.keychainaccess", "Keychain Access"},
      {"com.apple.Passwords", "Passwords"},
      {"com.lastpass.LastPass", "LastPass"},
      {"com.dashlane.dashlanephonefinal", "Dashlane"},
      {"org.keepassxc.keepassxc", "KeePassXC"},
  };
}

std::string encodeSettings(const Settings& s) {
  using ordered = nlohmann::ordered_json;
  ordered excluded = ordered::array();
  for (const ExcludedApp& e : s.Excluded) {
    ordered entry;
    entry["bundle"] = e.Bundle;
    entry["name"] = e.Name;
    excluded.push_back(std::move(entry));
  }
  ordered custom;
  custom["key"] = s.Custom.Key;
  custom["mods"] = s.Custom.Mods;
  custom["label"] = s.Custom.Label;

  ordered j;
  j["hotkey"] = s.Hotkey;
  j["pasteOnSelect"] = s.PasteOnSelect;
  j["keepDays"] = s.KeepDays;
  j["maxItems"] = s.MaxItems;
  j["screenshots"] = s.Screenshots;
  j["shotToClip"] = s.ShotToClip;
  j["readPictures"] = s.ReadPictures;
  j["ai"] = s.AI;
  j["theme"] = s.Theme;
  j["themeColour"] = s.ThemeColour;
  j["size"] = s.Size;
  j["cards"] = s.Cards;
  j["cellsAsText"] = s.CellsAsText;
  j["paused"] = s.Paused;
  j["excluded"] = std::move(excluded);
  j["custom"] = std::move(custom);
  j["boards"] = s.Boards.empty() ? ordered(nullptr) : ordered(s.Boards);
  j["welcomed"] = s.Welcomed;
  j["aiServer"] = s.AIServer;
  j["aiModel"] = s.AIModel;
  // Texts that are not valid UTF-8 are written with U+FFFD in place of the
  // bad bytes rather than failing the whole file.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

using json = nlohmann::json;

// Deeper values than this are skipped; the record itself is three levels.
constexpr int kMaxDepth = 16;

// The text with every byte that does not start a valid UTF-8 character
// replaced by U+FFFD, so that one bad byte does not void the file.
std::string validUTF8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t pos = 0;
  while (pos < in.size()) {
    size_t start = pos;
    if (tools::next(in, &pos) < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(in, start, pos - start);
    }
  }
  return out;
}

// Collects the members of the top-level object whose values were read to
// their end. Parsing stops at the first syntax error; what came before it
// stays usable.
class Members : public nlohmann::json_sax<json> {
 public:
  std::vector<std::pair<std::string, json>> done;
  // A number too large for a double stops the parser; where it was.
  size_t overflowEnd = 0;
  std::string overflowToken;

  bool null() override { return put(json()); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(int64_t v) override { return put(v); }
  bool number_unsigned(uint64_t v) override { return put(v); }
  bool number_float(double v, const std::string&) override { return put(v); }
  bool string(std::string& v) override { return put(v); }
  bool binary(json::binary_t&) override { return put(json()); }
  bool start_object(size_t) override { return open(json::object()); }
  bool start_array(size_t) override { return open(json::array()); }
  bool key(std::string& k) override {
    if (depth == 1) {
      name = k;
    } else {
      innerKey = k;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(size_t position, const std::string& token,
                   const nlohmann::detail::exception& ex) override {
    if (ex.id == 406) {
      overflowEnd = position;
      overflowToken = token;
    }
    return false;
  }

 private:
  // Whether values at the current depth are being built.
  bool building() const {
    return depth >= 2 && stack.size() + 1 == static_cast<size_t>(depth);
  }

  bool put(json v) {
    if (depth == 0) return false;  // the file is not an object
    if (depth == 1) {
      done.emplace_back(name, std::move(v));
    } else if (building()) {
      json* top = stack.back();
      if (top->is_array()) {
        top->push_back(std::move(v));
      } else {
        (*top)[innerKey] = std::move(v);
      }
    }
    return true;
  }

  bool open(json container) {
    if (depth == 0) {
      if (!container.is_object()) return false;
      depth = 1;
      return true;
    }
    if (depth == 1) {
      value = std::move(container);
      stack = {&value};
      tooDeep = false;
    } else if (building() && depth < kMaxDepth) {
      json* top = stack.back();
      json* child;
      if (top->is_array()) {
        top->push_back(std::move(container));
        child = &top->back();
      } else {
        child = &(*top)[innerKey];
        *child = std::move(container);
      }
      stack.push_back(child);
    } else {
      tooDeep = true;
    }
    depth++;
    return true;
  }

  bool close() {
    if (building()) stack.pop_back();
    depth--;
    if (depth == 1) {
      if (!tooDeep) done.emplace_back(name, std::move(value));
      value = json();
      stack.clear();
    }
    return true;
  }

  int depth = 0;  // 1 inside the top-level object
  std::string name;      // the current top-level member
  std::string innerKey;  // the current key inside a member's value
  json value;            // the current member's value while it is built
  std::vector<json*> stack;
  bool tooDeep = false;
};

// The members of the top-level object that could be read.
std::vector<std::pair<std::string, json>> readMembers(std::string_view text) {
  std::string input = validUTF8(text);
  // A number beyond the range of a double is replaced by an empty object,
  // which every field treats as a value of the wrong type, and the file is
  // read again, so that members after it are not lost.
  for (int tries = 0;; tries++) {
    Members m;
    json::sax_parse(input, &m, json::input_format_t::json, false);
    size_t len = m.overflowToken.size();
    if (len == 0 || tries == 32 || m.overflowEnd < len ||
        input.compare(m.overflowEnd - len, len, m.overflowToken) != 0) {
      return std::move(m.done);
    }
    input.replace(m.overflowEnd - len, len, "{}");
  }
}

bool sameKey(std::string_view a, std::string_view b) {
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
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    *field = v.get<int64_t>();
  } else if (v.is_number_unsigned() &&
             v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    *field = static_cast<int64_t>(v.get<uint64_t>());
  }
}

// A list in the file replaces the list whole; null means no list.
void readExcluded(const json& v, std::vector<ExcludedApp>* field) {
  if (v.is_null()) {
    field->clear();
    return;
  }
  if (!v.is_array()) return;
  field->clear();
  for (const json& e : v) {
    if (!e.is_object()) continue;
    ExcludedApp app;
    for (const auto& [k, m] : e.items()) {
      if (sameKey(k, "bundle")) readText(m, &app.Bundle);
      if (sameKey(k, "name")) readText(m, &app.Name);
    }
    field->push_back(std::move(app));
  }
}

void readCustom(const json& v, CustomKey* field) {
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
  for (const json& b : v) {
    if (b.is_string()) field->push_back(b.get<std::string>());
  }
}

void readMember(std::string_view k, const json& v, Settings* s) {
  if (sameKey(k, "hotkey")) readText(v, &s->Hotkey);
  else if (sameKey(k, "pasteOnSelect")) readFlag(v, &s->PasteOnSelect);
  else if (sameKey(k, "keepDays")) readWhole(v, &s->KeepDays);
  else if (sameKey(k, "maxItems")) readWhole(v, &s->MaxItems);
  else if (sameKey(k, "screenshots")) readFlag(v, &s->Screenshots);
  else if (sameKey(k, "shotToClip")) readFlag(v, &s->ShotToClip);
  else if (sameKey(k, "readPictures")) readFlag(v, &s->ReadPictures);
  else if (sameKey(k, "ai")) readFlag(v, &s->AI);
  else if (sameKey(k, "theme")) readText(v, &s->Theme);
  else if (sameKey(k, "themeColour")) readText(v, &s->ThemeColour);
  else if (sameKey(k, "size")) readText(v, &s->Size);
  else if (sameKey(k, "cards")) readText(v, &s->Cards);
  else if (sameKey(k, "cellsAsText")) readFlag(v, &s->CellsAsText);
  else if (sameKey(k, "paused")) readFlag(v, &s->Paused);
  else if (sameKey(k, "excluded")) readExcluded(v, &s->Excluded);
  else if (sameKey(k, "custom")) readCustom(v, &s->Custom);
  else if (sameKey(k, "boards")) readBoards(v, &s->Boards);
  else if (sameKey(k, "welcomed")) readFlag(v, &s->Welcomed);
  else if (sameKey(k, "aiServer")) readText(v, &s->AIServer);
  else if (sameKey(k, "aiModel")) readText(v, &s->AIModel);
}

}  // namespace

void decodeSettings(std::string_view text, Settings* s) {
  try {
    for (const auto& [k, v] : readMembers(text)) readMember(k, v, s);
  } catch (const std::exception&) {
    // Out of memory while reading: what was applied stays.
  }
}

}  // namespace app
