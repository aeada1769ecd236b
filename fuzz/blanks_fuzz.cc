// Templates: finding and filling blanks in any text. The input is the text,
// then after a NUL byte the answers as "name=value" lines.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "app/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string text = input.substr(0, nul);
  app::Answers answers;
  if (nul != std::string::npos) {
    std::string rest = input.substr(nul + 1);
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = rest.find('\n', start);
      std::string line = rest.substr(start, end == std::string::npos ? end : end - start);
      size_t eq = line.find('=');
      if (eq != std::string::npos) answers[line.substr(0, eq)] = line.substr(eq + 1);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  store::Item card;
  card.Kind = "text";
  card.Pinned = true;
  card.Text = text;
  app::blanksOf(card);
  app::hasBlank(text);
  std::tm local = {};
  local.tm_year = 125;
  local.tm_mday = 31;
  app::fillBlanksAt(text, answers, local);
  app::fillBlanksAt(text, std::nullopt, local);
  return 0;
}
