#include "store/text.h"

#include <string.h>
#include <utf8proc.h>

#include <bit>
#include <cstdint>
#include <unordered_map>

#include "utf8/utf8.h"

namespace store {

std::vector<std::string> queryWords(std::string_view query) {
  std::string low = utf8::lower(query);
  std::vector<std::string> words;
  size_t start = 0, i = 0;
  while (i < low.size()) {
    size_t at = i;
    int32_t c = utf8::next(low, &i);
    if (utf8::isSpace(c)) {
      if (at > start) words.push_back(low.substr(start, at - start));
      start = i;
    }
  }
  if (i > start) words.push_back(low.substr(start, i - start));
  return words;
}

namespace {

bool isSmallLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The n bytes at h equal those at w; with fold, a capital in h counts as
// its small letter.
bool same(const char* h, const char* w, size_t n, bool fold) {
  if (!fold) return memcmp(h, w, n) == 0;
  for (size_t j = 0; j < n; j++) {
    unsigned char c = static_cast<unsigned char>(h[j]);
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c != static_cast<unsigned char>(w[j])) return false;
  }
  return true;
}

// True when needle occurs in hay at a place where rest(end of the needle
// there) holds too; with fold, hay's capitals are read as small letters.
template <typename Rest>
bool scan(std::string_view hay, std::string_view needle, bool fold, Rest rest) {
  size_t k = needle.size();
  if (k == 0) return rest(0);
  if (hay.size() < k) return false;
  auto f = static_cast<unsigned char>(needle[0]), l = static_cast<unsigned char>(needle[k - 1]);
  // A letter differs from its capital in bit 5 alone: setting that bit in
  // the hay's byte matches both.
  uint8_t firstBit = fold && isSmallLetter(f) ? 0x20 : 0;
  uint8_t lastBit = fold && isSmallLetter(l) ? 0x20 : 0;
  // Thirty-two candidate positions at a time: only those where both the
  // needle's first and its last byte match are compared in full.
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  static_assert(std::endian::native == std::endian::little, "lane j is byte j of the halves");
  Bytes16 first, last, firstSet, lastSet;
  for (int j = 0; j < 16; j++) {
    first[j] = f;
    last[j] = l;
    firstSet[j] = firstBit;
    lastSet[j] = lastBit;
  }
  const char* h = hay.data();
  auto whole = [&](size_t at) {
    return (k <= 2 || same(h + at + 1, needle.data() + 1, k - 2, fold)) && rest(at + k);
  };
  size_t starts = hay.size() - k + 1;  // positions where the needle could begin
  size_t i = 0;
  for (; i + 32 <= starts; i += 32) {
    Bytes16 a0, b0, a1, b1;
    memcpy(&a0, h + i, 16);
    memcpy(&b0, h + i + k - 1, 16);
    memcpy(&a1, h + i + 16, 16);
    memcpy(&b1, h + i + 16 + k - 1, 16);
    Bytes16 both[2] = {((a0 | firstSet) == first) & ((b0 | lastSet) == last),
                       ((a1 | firstSet) == first) & ((b1 | lastSet) == last)};
    uint64_t lanes[4];
    memcpy(lanes, both, 32);
    if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) continue;
    for (int q = 0; q < 4; q++) {
      // A matching position is a byte of all ones.
      for (uint64_t m = lanes[q]; m != 0;) {
        int bit = __builtin_ctzll(m);
        if (whole(i + static_cast<size_t>(q * 8 + bit / 8))) return true;
        m &= ~(uint64_t{0xFF} << bit);
      }
    }
  }
  for (; i < starts; i++)
    if ((static_cast<unsigned char>(h[i]) | firstBit) == f &&
        (static_cast<unsigned char>(h[i + k - 1]) | lastBit) == l && whole(i))
      return true;
  return false;
}

bool anywhere(size_t) { return true; }

// Every character whose lower case is another character, under that one.
const std::unordered_multimap<int32_t, int32_t>& capitals() {
  static const auto* table = [] {
    auto* t = new std::unordered_multimap<int32_t, int32_t>();
    for (int32_t c = 0; c < 0x110000; c++) {
      if (c >= 0xD800 && c < 0xE000) continue;  // surrogates are no characters
      int32_t small = utf8proc_tolower(c);
      if (small != c) t->emplace(small, c);
    }
    return t;
  }();
  return *table;
}

// True when the characters of hay from at on, lower-cased, begin with the
// word's characters from the one numbered from on.
bool lowerStartsWith(std::string_view hay, size_t at, const Word& word, size_t from) {
  for (size_t j = from; j < word.chars.size(); j++) {
    if (at >= hay.size()) return false;
    unsigned char b = static_cast<unsigned char>(hay[at]);
    utf8proc_int32_t c;
    if (b < 0x80) {
      c = b >= 'A' && b <= 'Z' ? b + 32 : b;
      at++;
    } else {
      c = utf8::nextWide(hay, &at);
      // A byte that is not part of valid UTF-8 stays itself in lower case,
      // and a word of valid UTF-8 never takes it in.
      if (c < 0) return false;
      c = utf8proc_tolower(c);
    }
    if (c != word.chars[j]) return false;
  }
  return true;
}

}  // namespace

bool contains(std::string_view hay, std::string_view needle) {
  return scan(hay, needle, false, anywhere);
}

bool containsFolded(std::string_view hay, std::string_view needle) {
  return scan(hay, needle, true, anywhere);
}

Word readyWord(std::string lowered) {
  Word w;
  w.text = std::move(lowered);
  for (size_t i = 0; i < w.text.size();) {
    int32_t c = utf8::next(w.text, &i);
    if (c < 0) {
      w.chars.clear();
      return w;
    }
    w.chars.push_back(c);
  }
  // Which characters lower-case to an ASCII one? A capital of that one
  // beyond ASCII (the Kelvin sign for k) would be missed by a byte compare.
  const auto& caps = capitals();
  while (w.plain < w.chars.size() && w.chars[w.plain] < 0x80) {
    auto [from, to] = caps.equal_range(w.chars[w.plain]);
    bool beyond = false;
    for (auto it = from; it != to; ++it) beyond = beyond || it->second >= 0x80;
    if (beyond) break;
    w.plain++;
  }
  if (w.plain == 0 && !w.chars.empty()) {
    w.leads.assign(256, false);
    auto mark = [&](int32_t c) {
      utf8proc_uint8_t buf[4];
      utf8proc_encode_char(c, buf);
      w.leads[buf[0]] = true;
    };
    int32_t c = w.chars[0];
    if (utf8proc_tolower(c) == c) mark(c);
    auto [from, to] = caps.equal_range(c);
    for (auto it = from; it != to; ++it) mark(it->second);
  }
  return w;
}

bool containsLower(std::string_view hay, const Word& word) {
  if (word.chars.empty()) {
    // Empty, or not valid UTF-8: the plain way.
    return word.text.empty() || contains(utf8::lower(hay), word.text);
  }
  // A word that begins with a run of plain bytes is found where its bytes
  // stand, capitals read as small letters, and the rest of it follows.
  if (word.plain > 0) {
    if (word.plain == word.chars.size()) return containsFolded(hay, word.text);
    return scan(hay, std::string_view(word.text).substr(0, word.plain), true,
                [&](size_t end) { return lowerStartsWith(hay, end, word, word.plain); });
  }
  // Else at the start of every character that lower-cases to its first.
  for (size_t i = 0; i < hay.size(); i++)
    if (word.leads[static_cast<unsigned char>(hay[i])] && lowerStartsWith(hay, i, word, 0))
      return true;
  return false;
}

std::string searchText(const Item& card) {
  std::string s = card.Text;
  s += '\n';
  for (size_t i = 0; i < card.Files.size(); i++) {
    if (i > 0) s += '\n';
    s += card.Files[i];
  }
  s += '\n';
  s += card.OCR;
  s += '\n';
  s += card.App;
  s += '\n';
  s += kindWords(card);
  return utf8::lower(s);
}

}  // namespace store
