// The text tools: every tool takes any text, valid UTF-8 or not. The first
// byte picks the tool.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& all = tools::Tools();
  const tools::Tool& tool = all[data[0] % all.size()];
  tools::Apply(tool.Code, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
