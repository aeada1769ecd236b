/*
 * Decodes an API body into apiRequest. Size and nesting depth are checked on the raw text before
 * the JSON parser runs. Each known member is then type-checked, and the first mismatch fails the
 * whole body.
 */
#include "server/request.h"

namespace server {
namespace {

using nlohmann::json;

// Deeper nesting than this is refused before parsing: copying and freeing a
// JSON value recurses once per level.
constexpr int kMaxDepth = 1000;

// Counts bracket depth outside strings. Escapes are tracked so that \" does not end a string.
// Closers may drive the count negative; only passing the maximum matters, and malformed text is
// left to the parser.
bool tooDeep(std::string_view body) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : body) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The 1001st unclosed opener refuses the body at once, without scanning the rest.
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A null member counts as absent, as in the page's own requests.
const json* member(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

bool text(const json& obj, const char* name, std::string* out) {
  const json* v = member(obj, name);
  // An absent member is accepted and leaves *out as it was, which is empty after the reset in
  // decodeRequest.
  if (!v) return true;
  if (!v->is_string()) return false;
  *out = v->get<std::string>();
  return true;
}

// A text inside a list or map; null stands for the empty text.
bool element(const json& v, std::string* out) {
  // A null element leaves *out unchanged: an empty map entry or an empty slot of IDs.
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}

}  // namespace

bool decodeRequest(std::string_view body, apiRequest* req) {
  *req = apiRequest();
  if (body.size() > kMaxBody || tooDeep(body)) return false;
  // With no callback and exceptions off, any parse failure yields a discarded value: an empty
  // body, trailing text, or invalid UTF-8.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return false;
  // A body of JSON null reads as a request with every member empty.
  if (j.is_null()) return true;
  if (!j.is_object()) return false;

  // Names are matched exactly, so "What" does not fill What.
  if (!text(j, "what", &req->What) || !text(j, "id", &req->ID) || !text(j, "q", &req->Q) ||
      !text(j, "board", &req->Board) || !text(j, "key", &req->Key) ||
      !text(j, "word", &req->Word) || !text(j, "name", &req->Name))
    return false;
  if (const json* v = member(j, "pinned")) {
    if (!v->is_boolean()) return false;
    req->Pinned = v->get<bool>();
  }
  if (const json* v = member(j, "fill")) {
    if (!v->is_object()) return false;
    std::map<std::string, std::string> fill;
    // Fill is assigned only after every entry has passed, so a bad entry leaves it unset.
    for (auto it = v->begin(); it != v->end(); ++it)
      if (!element(it.value(), &fill[it.key()])) return false;
    req->Fill = std::move(fill);
  }
  if (const json* v = member(j, "ids")) {
    if (!v->is_array()) return false;
    // Sizing the list first lets null entries stay as empty texts at their positions.
    req->IDs.resize(v->size());
    for (size_t i = 0; i < v->size(); i++)
      if (!element((*v)[i], &req->IDs[i])) return false;
  }
  // Value takes any JSON type as it is; an explicit null stays null, the same as absent.
  if (auto it = j.find("value"); it != j.end()) req->Value = std::move(*it);
  return true;
}

}  // namespace server
