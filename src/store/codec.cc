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

// What a card's member takes.
enum class Takes { Nothing, Text, Whole, Truth, Texts };

Takes takes(Field f) {
  switch (f) {
    case Field::None:
      return Takes::Nothing;
    case Field::W:
    case Field::H:
    case Field::TS:
    case Field::Uses:
      return Takes::Whole;
    case Field::Shot:
    case Field::Pinned:
      return Takes::Truth;
    case Field::Files:
    case Field::Rich:
      return Takes::Texts;
    default:
      return Takes::Text;
  }
}

// The members every card is written with: a card without one is damaged.
constexpr unsigned kRequired = 0xF;
unsigned requiredBit(Field f) {
  if (f == Field::ID) return 1;
  if (f == Field::Kind) return 2;
  if (f == Field::TS) return 4;
  if (f == Field::Sig) return 8;
  return 0;
}

// The card's member for a field of that kind.
std::string& textOf(Item& card, Field f) {
  switch (f) {
    case Field::ID:
      return card.ID;
    case Field::Kind:
      return card.Kind;
    case Field::Text:
      return card.Text;
    case Field::OCR:
      return card.OCR;
    case Field::App:
      return card.App;
    case Field::Bundle:
      return card.Bundle;
    case Field::Board:
      return card.Board;
    default:
      return card.Sig;
  }
}
int64_t& wholeOf(Item& card, Field f) {
  if (f == Field::W) return card.W;
  if (f == Field::H) return card.H;
  if (f == Field::TS) return card.TS;
  return card.Uses;
}
bool& truthOf(Item& card, Field f) { return f == Field::Shot ? card.Shot : card.Pinned; }
std::vector<std::string>& textsOf(Item& card, Field f) {
  return f == Field::Files ? card.Files : card.Rich;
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

// Reads a history and says whether every value stood where it belongs: a
// file that is an array (or null) of card objects whose known members have
// their own types. Anything else it skips and marks the read as damaged.
class HistoryReader : public Reader {
 public:
  std::vector<Item> cards;
  bool damaged = false;
  bool objectFile = false;  // the file is an object: a card that lost its array, perhaps
  size_t errorAt = 0;  // the parser's position at an error: bytes read, the bad one included

  bool null() override {
    // Nothing is lost with a member that holds null.
    Place p = place();
    if (p == Place::Card || (p == Place::Text && list != nullptr)) damaged = true;
    return true;
  }
  bool boolean(bool v) override {
    if (place() == Place::Truth)
      truthOf(card, field) = v;
    else
      misplaced();
    return true;
  }
  bool number_integer(number_integer_t v) override {
    setNumber(v);
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (fits(v))
      setNumber(static_cast<int64_t>(v));
    else
      misplaced();
    return true;
  }
  bool number_float(number_float_t, const string_t&) override {
    misplaced();
    return true;
  }
  bool string(string_t& v) override {
    if (place() != Place::Text) {
      misplaced();
      return true;
    }
    if (list != nullptr) {
      list->push_back(std::move(v));
    } else {
      textOf(card, field) = std::move(v);
      seen |= requiredBit(field);
    }
    return true;
  }
  bool key(string_t& k) override {
    if (member()) field = fieldOf(k);
    return true;
  }
  bool start_object(std::size_t) override {
    Place p = place();
    depth++;
    if (skipping()) return true;
    if (p == Place::Card) {
      card = Item();
      field = Field::None;
      seen = 0;
      return true;
    }
    if (p == Place::File) objectFile = true;
    misplaced();
    skipThis();
    return true;
  }
  bool end_object() override {
    if (!endSkipped() && depth == 2) {
      if (seen != kRequired) damaged = true;
      cards.push_back(std::move(card));
    }
    depth--;
    return true;
  }
  bool start_array(std::size_t) override {
    Place p = place();
    depth++;
    if (skipping() || p == Place::File) return true;
    if (p == Place::Texts) {
      list = &textsOf(card, field);
      list->clear();  // a repeated key replaces the list
      return true;
    }
    misplaced();
    skipThis();
    return true;
  }
  bool end_array() override {
    if (!endSkipped() && depth == 3) list = nullptr;
    depth--;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    errorAt = position;
    return false;
  }

 private:
  // What the next value stands for.
  enum class Place {
    Unknown,  // inside a member the card does not have: anything goes
    File,     // the whole file: an array of cards, or null
    Card,     // an item of that array
    Text,     // a text member, or an item of a list of texts
    Whole,    // a whole-number member
    Truth,    // a true-or-false member
    Texts,    // a list-of-texts member
  };
  Place place() const {
    if (skipping()) return Place::Unknown;
    if (depth == 0) return Place::File;
    if (depth == 1) return Place::Card;
    if (list != nullptr) return Place::Text;
    switch (takes(field)) {
      case Takes::Nothing:
        return Place::Unknown;
      case Takes::Whole:
        return Place::Whole;
      case Takes::Truth:
        return Place::Truth;
      case Takes::Texts:
        return Place::Texts;
      default:
        return Place::Text;
    }
  }
  // A value where the card takes another kind of value, or none.
  void misplaced() {
    if (place() != Place::Unknown) damaged = true;
  }
  // A value directly inside a card object.
  bool member() const { return !skipping() && depth == 2 && list == nullptr; }
  void setNumber(int64_t v) {
    if (place() != Place::Whole) {
      misplaced();
      return;
    }
    wholeOf(card, field) = v;
    seen |= requiredBit(field);
  }

  Item card;
  unsigned seen = 0;  // the required members the card has shown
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

// Runs the day counts' reader over the data; a parse that stops early keeps
// what the reader gathered. Invalid UTF-8 stops nlohmann's parser, so such a
// file is read again with the invalid bytes replaced.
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

// Reads a history leniently: the cards before a fault, and after it those
// from the next card's start on, again and again. Every card we write begins
// with {"id":" and no valid JSON text can hold that sequence, so the first
// one after a fault is where a card begins. Invalid UTF-8 is replaced first.
// *whole tells whether the file was read with nothing skipped.
std::vector<Item> readCardsLeniently(std::string_view data, bool* whole) {
  constexpr std::string_view kCardStart = "{\"id\":\"";
  bool damaged = false;
  std::string mended;
  if (!utf8::isValid(data)) {
    mended = utf8::repair(data);
    data = mended;
    damaged = true;
  }
  std::vector<Item> cards;
  // Made at the first fault: a space and the data. The byte before each
  // card where reading goes on becomes the "[" of an array.
  std::string rest;
  std::string_view text = data;
  size_t from = 1;     // where text starts in rest
  size_t resumed = 0;  // the card in rest where reading last went on
  for (;;) {
    HistoryReader reader;
    bool read = false;
    try {
      read = json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const std::exception&) {
      reader.errorAt = 0;  // no place to go on from
    }
    std::move(reader.cards.begin(), reader.cards.end(), std::back_inserter(cards));
    damaged = damaged || reader.damaged || !read;
    if (read || reader.errorAt == 0) break;
    if (rest.empty()) {
      rest.reserve(data.size() + 1);
      rest += ' ';
      rest.append(data);
    }
    // From the fault on; a file that began as an object, from its start.
    size_t look = resumed == 0 && reader.objectFile ? 1 : from + reader.errorAt - 1;
    size_t next = rest.find(kCardStart, look);
    if (next == std::string::npos || next <= resumed) break;
    resumed = next;
    from = next - 1;
    rest[from] = '[';
    text = std::string_view(rest).substr(from);
  }
  if (whole != nullptr) *whole = !damaged;
  return cards;
}

namespace dom = simdjson::dom;

// The fast reader of a history that is whole, valid JSON and valid UTF-8
// with every value where it belongs, built to give exactly what
// HistoryReader gives; the cards are added to cards. False for any other
// data, left to the lenient reader. The data has simdjson's padding behind
// it.
bool readCards(dom::parser& parser, const char* data, size_t size, std::vector<Item>* cards) {
  dom::element doc;
  if (parser.parse(data, size, false).get(doc) != simdjson::SUCCESS) return false;
  if (doc.is_null()) return true;  // no cards
  dom::array list;
  if (doc.get_array().get(list) != simdjson::SUCCESS) return false;
  if (cards->empty()) cards->reserve(list.size());  // later slices grow it as they come
  for (dom::element element : list) {
    dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) return false;
    Item card;
    unsigned seen = 0;
    for (dom::key_value_pair member : object) {
      Field field = fieldOf(member.key);
      dom::element v = member.value;
      // Members the card lacks are left alone, and so is null.
      if (takes(field) == Takes::Nothing || v.is_null()) continue;
      seen |= requiredBit(field);
      switch (takes(field)) {
        case Takes::Text: {
          std::string_view text;
          if (v.get_string().get(text) != simdjson::SUCCESS) return false;
          textOf(card, field) = std::string(text);
          break;
        }
        case Takes::Whole:
          if (v.get_int64().get(wholeOf(card, field)) != simdjson::SUCCESS) return false;
          break;
        case Takes::Truth:
          if (v.get_bool().get(truthOf(card, field)) != simdjson::SUCCESS) return false;
          break;
        default: {
          dom::array values;
          if (v.get_array().get(values) != simdjson::SUCCESS) return false;
          std::vector<std::string>& names = textsOf(card, field);
          names.clear();  // a repeated key replaces the list
          for (dom::element name : values) {
            std::string_view text;
            if (name.get_string().get(text) != simdjson::SUCCESS) return false;
            names.emplace_back(text);
          }
          break;
        }
      }
    }
    if (seen != kRequired) return false;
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

bool decodeHistoryEach(std::string_view data, size_t slack, const TakeCards& take) {
  if (readSlices(data, take)) return true;
  std::vector<Item> cards;
  bool whole;
  dom::parser parser;
  if (slack >= simdjson::SIMDJSON_PADDING) {
    whole = readCards(parser, data.data(), data.size(), &cards);
  } else {
    simdjson::padded_string padded(data);
    whole = readCards(parser, padded.data(), padded.size(), &cards);
  }
  if (!whole) cards = readCardsLeniently(data, &whole);
  take(&cards, true);
  return whole;
}

std::vector<Item> decodeHistory(std::string_view data, size_t slack, bool* whole) {
  std::vector<Item> cards;
  bool read = decodeHistoryEach(data, slack, [&cards](std::vector<Item>* batch, bool fromStart) {
    if (fromStart) cards.clear();
    std::move(batch->begin(), batch->end(), std::back_inserter(cards));
  });
  if (whole != nullptr) *whole = read;
  return cards;
}

std::vector<Item> decodeHistoryLeniently(std::string_view data, bool* whole) {
  return readCardsLeniently(data, whole);
}

Days decodeDays(std::string_view data) { return readLeniently<DaysReader>(data).days; }

}  // namespace store
