#include "server/head.h"

#include <algorithm>
#include <vector>

namespace server {
namespace {

struct headerLine {
  const char* name;
  size_t nameSize;
  const char* value;
  size_t valueSize;
};

MHD_Result collect(void* cls, MHD_ValueKind, const char* name, size_t nameSize, const char* value,
                   size_t valueSize) {
  static_cast<std::vector<headerLine>*>(cls)->push_back({name, nameSize, value, valueSize});
  return MHD_YES;
}

// True when [p, end) is between least and most NUL bytes and nothing else:
// a line end (LF or CR LF), or a line end and the empty line after the head.
bool onlyNuls(const char* p, const char* end, size_t least, size_t most) {
  if (!p || p > end) return false;
  auto n = static_cast<size_t>(end - p);
  return n >= least && n <= most && std::all_of(p, end, [](char c) { return c == '\0'; });
}

}  // namespace

bool headIsClean(MHD_Connection* c, const char* method, const char* uriEnd) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  if (!info || !method || !uriEnd || uriEnd < method) return false;
  const char* end = method + info->header_size;
  std::vector<headerLine> lines;
  MHD_get_connection_values_n(c, MHD_HEADER_KIND, collect, &lines);

  // The request line after its URI: the space before the version, the
  // version, the line end.
  const char* next = lines.empty() ? end : lines[0].name;
  if (uriEnd >= next || *uriEnd != '\0') return false;
  const char* version = uriEnd + 1;
  const char* versionEnd = std::find(version, next, '\0');
  if (versionEnd == version || !onlyNuls(versionEnd, next, 1, lines.empty() ? 4 : 2)) return false;

  // Each header line: the name, its colon, blanks, the value, the line end.
  for (size_t i = 0; i < lines.size(); i++) {
    const headerLine& h = lines[i];
    const char* nameEnd = h.name + h.nameSize;
    if (nameEnd >= h.value || *nameEnd != '\0' || h.value > end) return false;
    if (!std::all_of(nameEnd + 1, h.value, [](char ch) { return ch == ' ' || ch == '\t'; })) return false;
    bool last = i + 1 == lines.size();
    const char* following = last ? end : lines[i + 1].name;
    if (!onlyNuls(h.value + h.valueSize, following, last ? 2 : 1, last ? 4 : 2)) return false;
  }
  return true;
}

}  // namespace server
