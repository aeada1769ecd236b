/*
 * Turns one Range header value into a byte offset and length within a file whose size is known.
 * Anything it does not serve, including a list of ranges or a malformed value, falls back to the
 * whole file; only a well-formed range that starts at or past the end is unsatisfiable.
 */
#include "server/ranges.h"

#include <charconv>

namespace server {
namespace {

// Strips spaces and tabs at both ends. It is applied to the whole value and to each bound, so "
// bytes= 5 - 6 " reads as 5-6.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole decimal number and nothing else.
bool number(std::string_view s, uint64_t* out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  // from_chars for an unsigned type takes no sign and reports overflow, so "-1", "+1" and a
  // 20-digit number all fail here and the caller answers whole.
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

rangeAsk readRange(std::string_view header, uint64_t size, uint64_t* first, uint64_t* length) {
  constexpr std::string_view unit = "bytes=";
  header = trim(header);
  // The unit is compared case-sensitively, so "Bytes=" or "items=" gives whole.
  if (header.substr(0, unit.size()) != unit) return rangeAsk::whole;
  std::string_view asked = trim(header.substr(unit.size()));
  if (asked.find(',') != std::string_view::npos) return rangeAsk::whole;
  size_t dash = asked.find('-');
  if (dash == std::string_view::npos) return rangeAsk::whole;
  std::string_view from = trim(asked.substr(0, dash)), to = trim(asked.substr(dash + 1));

  uint64_t a = 0, b = 0;
  // Suffix form: "-10" on 100 bytes gives first 90, length 10, and "-500" is clipped to all 100
  // bytes from 0. "-0" or an empty file is unsatisfiable.
  if (from.empty()) {  // the last b bytes
    if (!number(to, &b)) return rangeAsk::whole;
    if (b == 0 || size == 0) return rangeAsk::unsatisfiable;
    *length = b < size ? b : size;
    *first = size - *length;
    return rangeAsk::part;
  }
  if (!number(from, &a)) return rangeAsk::whole;
  if (to.empty()) {
    // An open end ("90-") reaches to the last byte once clipped below.
    b = UINT64_MAX;
  } else if (!number(to, &b) || b < a) {
    return rangeAsk::whole;
  }
  if (a >= size) return rangeAsk::unsatisfiable;
  // The end is clipped to the last byte: "90-500" on 100 gives b 99, length 10. Since b stays
  // below size, b - a + 1 cannot overflow.
  if (b >= size) b = size - 1;
  *first = a;
  *length = b - a + 1;
  return rangeAsk::part;
}

}  // namespace server
