#include "shell/icons.h"

#include <cctype>
#include <map>
#include <mutex>

#include "shell/platform.h"

namespace shell {

namespace {

// At most this many identifiers are kept; the page asks only for its cards'
// applications, so more means someone is asking for names at random.
constexpr size_t kKeptMax = 512;

bool plainID(const std::string& id) {
  if (id.empty() || id.size() > 255 || id[0] == '.') return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

std::string applicationIconPNG(const std::string& id) {
  if (!plainID(id)) return {};
  static std::mutex lock;
  static std::map<std::string, std::string> kept;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = kept.find(id);
    if (found != kept.end()) return found->second;
  }
  std::string png;
  platform::sync([&] { png = platform::workspace().applicationIcon(id, kAppIconSize); });
  std::lock_guard<std::mutex> hold(lock);
  if (kept.size() >= kKeptMax) kept.clear();
  kept[id] = png;
  return png;
}

}  // namespace shell
