// Whether a request head came with NUL bytes inside its lines. The HTTP
// library reads a header value as a C string, so "KEY\0junk" would reach us
// as "KEY"; this looks at the head as the library holds it to tell.
//
// It relies on how libmicrohttpd 0.9.75 keeps a head: the request line and
// the header lines stay in one buffer in the order they arrived, each line
// end (CR LF, or LF) and the colon after a header name are overwritten with
// NUL bytes, and names and values are pointers into that buffer. Under that
// layout a NUL sent inside a line shows up as NUL bytes (and the rest of the
// line) between where one piece ends and the next begins.
#pragma once

#include <microhttpd.h>

namespace server {

// True when the request line and every header line held no NUL byte. method
// is the request's method as the library handed it over (the start of the
// head), uriEnd where the request line's URI ended when it was first read,
// before the library unescaped it. A header line folded onto the next
// (obsolete in HTTP/1.1) is refused as well. One case cannot be told apart:
// a NUL as the very last byte of a value that ends in a bare LF looks like
// a CR LF line end, and the value keeps all it had before the NUL.
bool headIsClean(MHD_Connection* c, const char* method, const char* uriEnd);

}  // namespace server
