#include "store/codec.h"

#include "store/json_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "utf8/utf8.h"

namespace store {

namespace {

using nlohmann::json;
using namespace std::string_view_literals;

void appendNumber(std::string* out, int64_t n) { *out += std::to_string(n); }

// The fields of a card, by their JSON key.
enum class Field {
  None,
  ID,
  Kind,
  Text,
  Files,
  W,
  H,
  Rich,
  OCR,
  Shot,
  App,
  Bundle,
  TS,
  Pinned,
  Board,
  Uses,
  Sig
};

Field fieldOf(std::string_view key) {
  static const struct {
    std::string_view name;
    Field field;
  } kFields[] = {
      {"id", Field::ID},         {"kind", Field::Kind},     {"text", Field::Text},
      {"files", Field::Files},   {"w", Field::W},           {"h", Field::H},
      {"rich", Field::Rich},     {"ocr", Field::OCR},       {"shot", Field::Shot},
      {"app", Field::App},       {"bundle", Field::Bundle}, {"ts", Field::TS},
      {"pinned", Field::Pinned}, {"board", Field::Board},   {"uses", Field::Uses},
      {"sig", Field::Sig},
  };
  for (const auto& f : kFields) {
    size_t n = f.name.size();
    if (key.size() != n) continue;
    size_t i = 0;
    while (i < n && (key[i] | 0x20) == f.name[i]) i++;  // key names are lower-case letters
    if (i == n) return f.field;
  }
  return Field::None;
}

// The common part of both readers: nesting depth and the skipping of values
// that are not wanted. Containers are counted by depth; the outermost is 1.
class Reader : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool binary(binary_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 protected:
  bool skipping() const { return skipFrom > 0; }
  // Starts skipping the container just opened.
  void skipThis() { skipFrom = depth; }
  // Called on every end of a container; true when it ended a skipped part.
  bool endSkipped() {
    if (!skipping()) return false;
    if (depth == skipFrom) skipFrom = 0;
    return true;
  }

  int depth = 0;

 private:
  int skipFrom = 0;
};

// A whole number that fits a 64-bit signed integer.
bool fits(uint64_t n) { return n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()); }

class HistoryReader : public Reader {
 public:
  std::vector<Item> cards;

  bool boolean(bool v) override {
    if (member()) {
      if (field == Field::Shot) card.Shot = v;
      if (field == Field::Pinned) card.Pinned = v;
    }
    return true;
  }
  bool number_integer(number_integer_t v) override {
    setNumber(v);
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (fits(v)) setNumber(static_cast<int64_t>(v));
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t& v) override {
    if (list != nullptr && !skipping() && depth == 3) {
      list->push_back(std::move(v));
      return true;
    }
    if (!member()) return true;
    switch (field) {
      case Field::ID:
        card.ID = std::move(v);
        break;
      case Field::Kind:
        card.Kind = std::move(v);
        break;
      case Field::Text:
        card.Text = std::move(v);
        break;
      case Field::OCR:
        card.OCR = std::move(v);
        break;
      case Field::App:
        card.App = std::move(v);
        break;
      case Field::Bundle:
        card.Bundle = std::move(v);
        break;
      case Field::Board:
        card.Board = std::move(v);
        break;
      case Field::Sig:
        card.Sig = std::move(v);
        break;
      default:
        break;
    }
    return true;
  }
  bool key(string_t& k) override {
    if (member()) field = fieldOf(k);
    return true;
  }
  bool start_object(std::size_t) override {
    depth++;
    if (skipping()) return true;
    if (depth == 2) {
      card = Item();
      field = Field::None;
    } else {
      skipThis();
    }
    return true;
  }
  bool end_object() override {
    if (!endSkipped() && depth == 2) cards.push_back(std::move(card));
    depth--;
    return true;
  }
  bool start_array(std::size_t) override {
    depth++;
    if (skipping() || depth == 1) return true;
    if (depth == 3 && (field == Field::Files || field == Field::Rich)) {
      list = field == Field::Files ? &card.Files : &card.Rich;
      list->clear();  // a repeated key replaces the list
    } else {
      skipThis();
    }
    return true;
  }
  bool end_array() override {
    if (!endSkipped() && depth == 3) list = nullptr;
    depth--;
    return true;
  }

 private:
  // A value directly inside a card object.
  bool member() const { return !skipping() && depth == 2 && list == nullptr; }
  void setNumber(int64_t v) {
    if (!member()) return;
    if (field == Field::W) card.W = v;
    if (field == Field::H) card.H = v;
    if (field == Field::TS) card.TS = v;
    if (field == Field::Uses) card.Uses = v;
  }

  Item card;
  Field field = Field::None;
  std::vector<std::string>* list = nullptr;  // the files or rich list being read
};

class DaysReader : public Reader {
 public:
  Days days;

  bool boolean(bool) override {
    next();
    return true;
  }
  bool null() override {
    next();
    return true;
  }
  bool number_integer(number_integer_t v) override {
    set(v);
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (fits(v))
      set(static_cast<int64_t>(v));
    else
      next();
    return true;
  }
  bool number_float(number_float_t, const string_t&) override {
    next();
    return true;
  }
  bool string(string_t&) override {
    next();
    return true;
  }
  bool key(string_t& k) override {
    if (!skipping() && depth == 1) day = std::move(k);
    return true;
  }
  bool start_object(std::size_t) override {
    next();
    depth++;
    if (!skipping() && depth != 1) skipThis();
    return true;
  }
  bool end_object() override {
    endSkipped();
    depth--;
    return true;
  }
  bool start_array(std::size_t) override {
    next();  // an array as a count takes its place
    depth++;
    if (skipping()) return true;
    if (depth == 2) {
      counts = {0, 0};
      index = 0;
    } else {
      skipThis();
    }
    return true;
  }
  bool end_array() override {
    if (!endSkipped() && depth == 2) days[day] = counts;
    depth--;
    return true;
  }

 private:
  bool inCounts() const { return !skipping() && depth == 2; }
  void set(int64_t v) {
    if (!inCounts()) return;
    if (index == 0) counts.first = v;
    if (index == 1) counts.second = v;
    index++;
  }
  // A value of the wrong type still takes its place among the counts.
  void next() {
    if (inCounts()) index++;
  }

  std::string day;
  std::pair<int64_t, int64_t> counts;
  int index = 0;
};

// Runs a reader over the data; a parse that stops early keeps what the
// reader gathered. Invalid UTF-8 stops nlohmann's parser, so such a file is
// read again with the invalid bytes replaced.
template <typename R>
R readLeniently(std::string_view data) {
  R reader;
  bool whole = false;
  try {
    whole = json::sax_parse(data.begin(), data.end(), &reader);
  } catch (const std::exception&) {
    return reader;
  }
  if (whole || utf8::isValid(data)) return reader;
  std::string mended = utf8::repair(data);
  R again;
  try {
    json::sax_parse(mended.begin(), mended.end(), &again);
  } catch (const std::exception&) {
  }
  return again;
}

namespace dom = simdjson::dom;

// The fast reader of a history that is whole, valid JSON and valid UTF-8,
// built to give exactly what HistoryReader gives; the cards are added to
// cards. False for any other data and for a card that holds a fractional or
// exponent number where a whole one belongs (left to the lenient reader,
// which tells -0 from -0.0). The data has simdjson's padding behind it.
bool readCards(dom::parser& parser, const char* data, size_t size, std::vector<Item>* cards) {
  dom::element doc;
  if (parser.parse(data, size, false).get(doc) != simdjson::SUCCESS) return false;
  dom::array list;
  if (doc.get_array().get(list) != simdjson::SUCCESS) return true;  // no cards
  if (cards->empty()) cards->reserve(list.size());  // later slices grow it as they come
  for (dom::element element : list) {
    dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) continue;
    Item card;
    for (dom::key_value_pair member : object) {
      Field field = fieldOf(member.key);
      dom::element v = member.value;
      switch (v.type()) {
        case dom::element_type::STRING: {
          std::string s(v.get_string().value_unsafe());
          if (field == Field::ID) card.ID = std::move(s);
          if (field == Field::Kind) card.Kind = std::move(s);
          if (field == Field::Text) card.Text = std::move(s);
          if (field == Field::OCR) card.OCR = std::move(s);
          if (field == Field::App) card.App = std::move(s);
          if (field == Field::Bundle) card.Bundle = std::move(s);
          if (field == Field::Board) card.Board = std::move(s);
          if (field == Field::Sig) card.Sig = std::move(s);
          break;
        }
        case dom::element_type::INT64:
        case dom::element_type::UINT64: {
          int64_t n;
          if (v.is_int64()) {
            n = v.get_int64().value_unsafe();
          } else if (fits(v.get_uint64().value_unsafe())) {
            n = static_cast<int64_t>(v.get_uint64().value_unsafe());
          } else {
            break;
          }
          if (field == Field::W) card.W = n;
          if (field == Field::H) card.H = n;
          if (field == Field::TS) card.TS = n;
          if (field == Field::Uses) card.Uses = n;
          break;
        }
        case dom::element_type::DOUBLE:
          if (field == Field::W || field == Field::H || field == Field::TS || field == Field::Uses)
            return false;
          break;
        case dom::element_type::BOOL:
          if (field == Field::Shot) card.Shot = v.get_bool().value_unsafe();
          if (field == Field::Pinned) card.Pinned = v.get_bool().value_unsafe();
          break;
        case dom::element_type::ARRAY: {
          if (field != Field::Files && field != Field::Rich) break;
          std::vector<std::string>& names = field == Field::Files ? card.Files : card.Rich;
          names.clear();  // a repeated key replaces the list
          dom::array values = v.get_array().value_unsafe();
          for (dom::element name : values)
            if (name.is_string()) names.emplace_back(name.get_string().value_unsafe());
          break;
        }
        default:
          break;
      }
    }
    cards->push_back(std::move(card));
  }
  return true;
}

// The history as we write it is an array of flat card objects; it is read
// a slice of about a megabyte of cards at a time, with one parser whose
// buffers serve every slice. Read whole, the parser's buffers came to the
// size of the file again, all of it fresh memory that the system had to
// clear. A slice ends at a "},{\"" between two cards: no string holds one,
// as its quote would be escaped there. Should one stand between two objects
// nested in a card, neither slice is valid and this gives false.
bool readSlices(std::string_view data, const TakeCards& take) {
  constexpr std::string_view kBetween = "},{\"";
  constexpr size_t kSlice = size_t(1) << 20;
  size_t first = data.find_first_not_of(" \t\r\n");
  size_t last = data.find_last_not_of(" \t\r\n");
  if (first == std::string_view::npos || data[first] != '[' || data[last] != ']') return false;
  std::string_view inner = data.substr(first + 1, last - first - 1);
  dom::parser parser;
  std::string slice;
  std::vector<Item> cards;
  size_t at = 0;
  while (at < inner.size()) {
    size_t end = inner.size();
    if (inner.size() - at > kSlice) {
      size_t between = inner.find(kBetween, at + kSlice);
      if (between != std::string_view::npos) end = between + 1;
    }
    slice.clear();
    slice += '[';
    slice.append(inner.substr(at, end - at));
    slice += ']';
    size_t size = slice.size();
    slice.append(simdjson::SIMDJSON_PADDING, '\0');
    cards.clear();
    if (!readCards(parser, slice.data(), size, &cards)) return false;
    take(&cards, false);
    at = end + 1;  // past the comma
  }
  return true;
}

}  // namespace

void appendCard(std::string* out, const Item& c) {
  *out += "{\"id\":"sv;
  appendJSONString(out, c.ID);
  *out += ",\"kind\":"sv;
  appendJSONString(out, c.Kind);
  if (!c.Text.empty()) {
    *out += ",\"text\":"sv;
    appendJSONString(out, c.Text);
  }
  if (!c.Files.empty()) {
    *out += ",\"files\":"sv;
    appendJSONStrings(out, c.Files);
  }
  if (c.W != 0) {
    *out += ",\"w\":"sv;
    appendNumber(out, c.W);
  }
  if (c.H != 0) {
    *out += ",\"h\":"sv;
    appendNumber(out, c.H);
  }
  if (!c.Rich.empty()) {
    *out += ",\"rich\":"sv;
    appendJSONStrings(out, c.Rich);
  }
  if (!c.OCR.empty()) {
    *out += ",\"ocr\":"sv;
    appendJSONString(out, c.OCR);
  }
  if (c.Shot) *out += ",\"shot\":true"sv;
  if (!c.App.empty()) {
    *out += ",\"app\":"sv;
    appendJSONString(out, c.App);
  }
  if (!c.Bundle.empty()) {
    *out += ",\"bundle\":"sv;
    appendJSONString(out, c.Bundle);
  }
  *out += ",\"ts\":"sv;
  appendNumber(out, c.TS);
  if (c.Pinned) *out += ",\"pinned\":true"sv;
  if (!c.Board.empty()) {
    *out += ",\"board\":"sv;
    appendJSONString(out, c.Board);
  }
  if (c.Uses != 0) {
    *out += ",\"uses\":"sv;
    appendNumber(out, c.Uses);
  }
  *out += ",\"sig\":"sv;
  appendJSONString(out, c.Sig);
  *out += '}';
}

std::string encodeDays(const Days& days) {
  std::string out = "{";
  for (const auto& [day, counts] : days) {
    if (out.size() > 1) out += ',';
    appendJSONString(&out, day);
    out += ":[";
    appendNumber(&out, counts.first);
    out += ',';
    appendNumber(&out, counts.second);
    out += ']';
  }
  out += '}';
  return out;
}

void decodeHistoryEach(std::string_view data, size_t slack, const TakeCards& take) {
  if (readSlices(data, take)) return;
  std::vector<Item> cards;
  bool whole;
  dom::parser parser;
  if (slack >= simdjson::SIMDJSON_PADDING) {
    whole = readCards(parser, data.data(), data.size(), &cards);
  } else {
    simdjson::padded_string padded(data);
    whole = readCards(parser, padded.data(), padded.size(), &cards);
  }
  if (!whole) cards = readLeniently<HistoryReader>(data).cards;
  take(&cards, true);
}

std::vector<Item> decodeHistory(std::string_view data, size_t slack) {
  std::vector<Item> cards;
  decodeHistoryEach(data, slack, [&cards](std::vector<Item>* batch, bool fromStart) {
    if (fromStart) cards.clear();
    std::move(batch->begin(), batch->end(), std::back_inserter(cards));
  });
  return cards;
}

std::vector<Item> decodeHistoryLeniently(std::string_view data) {
  return readLeniently<HistoryReader>(data).cards;
}

Days decodeDays(std::string_view data) { return readLeniently<DaysReader>(data).days; }

}  // namespace store
