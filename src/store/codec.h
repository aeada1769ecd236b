// history.json and stats.json: encoding and lenient decoding.
//
// Encoding is compact, with each card's keys in the order of Item's fields
// and empty values left out. Texts that are not valid UTF-8 are written with
// U+FFFD in place of the invalid bytes, so the file always stays readable.
//
// Decoding never fails: keys match without regard to letter case, unknown
// keys and members of the wrong type are skipped. Of a damaged history the
// cards before the damage are kept and, from the next card's start on, the
// cards after it (a card the damage touches is dropped); invalid UTF-8 is
// read as U+FFFD. A history read is whole when nothing had to be skipped:
// valid JSON and UTF-8, an array (or null) of card objects, each with its
// id, kind, ts and sig, whose members of known keys hold their own types;
// anything else is damage, which the store must not write over.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/store.h"

namespace store {

using Days = std::map<std::string, std::pair<int64_t, int64_t>>;

// Appends one card as a JSON object.
void appendCard(std::string* out, const Item& card);
// The day counts as a JSON object, keys ascending.
std::string encodeDays(const Days& days);

// A whole, valid file is read by a fast reader: a slice of cards at a time
// when it is an array of flat cards, as we write it; else at once, faster
// still when slack bytes behind the data may be read and are at least
// simdjson::SIMDJSON_PADDING. Any other file is read by the lenient reader,
// which gives the same cards and keeps those around damage. *whole, when
// given, tells whether the file was read whole.
std::vector<Item> decodeHistory(std::string_view data, size_t slack = 0, bool* whole = nullptr);
// The same cards handed to take a batch at a time, in file order, so that
// they need never be held in one list; take may empty the batch. fromStart
// says the cards handed on before are to be dropped: the fast reader found
// the file not as we write it after some slices, and all come again.
// Returns whether the file was read whole.
using TakeCards = std::function<void(std::vector<Item>* batch, bool fromStart)>;
bool decodeHistoryEach(std::string_view data, size_t slack, const TakeCards& take);
// The lenient reader alone.
std::vector<Item> decodeHistoryLeniently(std::string_view data, bool* whole = nullptr);
Days decodeDays(std::string_view data);

}  // namespace store
