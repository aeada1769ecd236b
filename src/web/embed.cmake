# Turns the page into a C++ source that holds its bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Generated from src/web/index.html; do not edit.\n#include \"web/page.h\"\nnamespace web {\nstatic const unsigned char kBytes[] = {${bytes}0};\nstd::string_view Page() { return std::string_view(reinterpret_cast<const char*>(kBytes), ${size}); }\n}  // namespace web\n")
