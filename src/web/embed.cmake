# Turns a file into a C++ source whose function returns the file's bytes.
# -DIN=the file -DOUT=the source -DHEADER=the header that declares
# -DFUNCTION (a std::string_view function of no arguments) in -DNAMESPACE.
# A .json file must parse, or the build stops.
if(IN MATCHES "\\.json$")
  file(READ ${IN} text)
  string(JSON ignored ERROR_VARIABLE error TYPE "${text}")
  if(error)
    message(FATAL_ERROR "${IN}: ${error}")
  endif()
endif()
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name ${IN} NAME)
file(WRITE ${OUT} "// Generated from ${name}; do not edit.\n#include \"${HEADER}\"\nnamespace ${NAMESPACE} {\nstatic const unsigned char kBytes[] = {${bytes}0};\nstd::string_view ${FUNCTION}() { return std::string_view(reinterpret_cast<const char*>(kBytes), ${size}); }\n}  // namespace ${NAMESPACE}\n")
