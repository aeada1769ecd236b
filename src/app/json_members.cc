#include "app/json_members.h"

#include <cstdint>
#include <utility>

#include "utf8/utf8.h"

namespace app {

namespace {

using json = nlohmann::json;

// Deeper values than this are skipped; the record itself is three levels.
constexpr int kMaxDepth = 16;

// Collects the members of the top-level object whose values were read to
// their end. Parsing stops at the first syntax error; what came before it
// stays usable.
class Members : public nlohmann::json_sax<json> {
 public:
  std::vector<std::pair<std::string, json>> done;
  // A number too large for a double stops the parser; where it was.
  size_t overflowEnd = 0;
  std::string overflowToken;

  bool null() override { return put(json()); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(int64_t v) override { return put(v); }
  bool number_unsigned(uint64_t v) override { return put(v); }
  bool number_float(double v, const std::string&) override { return put(v); }
  bool string(std::string& v) override { return put(v); }
  bool binary(json::binary_t&) override { return put(json()); }
  bool start_object(size_t) override { return open(json::object()); }
  bool start_array(size_t) override { return open(json::array()); }
  bool key(std::string& k) override {
    if (depth == 1) {
      name = k;
    } else {
      innerKey = k;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(size_t position, const std::string& token,
                   const nlohmann::detail::exception& ex) override {
    if (ex.id == 406) {
      overflowEnd = position;
      overflowToken = token;
    }
    return false;
  }

 private:
  // Whether values at the current depth are being built.
  bool building() const {
    return depth >= 2 && stack.size() + 1 == static_cast<size_t>(depth);
  }

  bool put(json v) {
    if (depth == 0) return false;  // the file is not an object
    if (depth == 1) {
      done.emplace_back(name, std::move(v));
    } else if (building()) {
      json* top = stack.back();
      if (top->is_array()) {
        top->push_back(std::move(v));
      } else {
        (*top)[innerKey] = std::move(v);
      }
    }
    return true;
  }

  bool open(json container) {
    if (depth == 0) {
      if (!container.is_object()) return false;
      depth = 1;
      return true;
    }
    if (depth == 1) {
      value = std::move(container);
      stack = {&value};
      tooDeep = false;
    } else if (building() && depth < kMaxDepth) {
      json* top = stack.back();
      json* child;
      if (top->is_array()) {
        top->push_back(std::move(container));
        child = &top->back();
      } else {
        child = &(*top)[innerKey];
        *child = std::move(container);
      }
      stack.push_back(child);
    } else {
      tooDeep = true;
    }
    depth++;
    return true;
  }

  bool close() {
    if (building()) stack.pop_back();
    depth--;
    if (depth == 1) {
      if (!tooDeep) done.emplace_back(name, std::move(value));
      value = json();
      stack.clear();
    }
    return true;
  }

  int depth = 0;  // 1 inside the top-level object
  std::string name;      // the current top-level member
  std::string innerKey;  // the current key inside a member's value
  json value;            // the current member's value while it is built
  std::vector<json*> stack;
  bool tooDeep = false;
};

}  // namespace

std::vector<std::pair<std::string, json>> readMembers(std::string_view text) {
  // One bad byte must not void the file.
  std::string input = utf8::repair(text);
  // A number beyond the range of a double is replaced by an empty object,
  // which every field treats as a value of the wrong type, and the file is
  // read again, so that members after it are not lost.
  for (int tries = 0;; tries++) {
    Members m;
    json::sax_parse(input, &m, json::input_format_t::json, false);
    size_t len = m.overflowToken.size();
    if (len == 0 || tries == 32 || m.overflowEnd < len ||
        input.compare(m.overflowEnd - len, len, m.overflowToken) != 0) {
      return std::move(m.done);
    }
    input.replace(m.overflowEnd - len, len, "{}");
  }
}

}  // namespace app
