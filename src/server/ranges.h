// The slice of a picture that a request's Range header asks for. One range
// is served; a list of several is answered with the whole picture, so that
// no reply is ever built from many parts.
#pragma once
#include <cstdint>
#include <string_view>

namespace server {

enum class rangeAsk {
  whole,          // no Range, one we do not serve, or one that is malformed
  part,           // *first and *length name the bytes to send
  unsatisfiable,  // the one range lies beyond the end: answer 416
};

// Reads a Range header value (e.g. "bytes=0-99", "bytes=100-", "bytes=-50")
// against a file of size bytes.
rangeAsk readRange(std::string_view header, uint64_t size, uint64_t* first, uint64_t* length);

}  // namespace server
