# Joins the page into one HTML document: page.html, with each line
# `#include "name"` replaced by that file (named from this folder).
# -DWEB=this folder -DOUT=the joined page
file(READ ${WEB}/page.html page)
string(REGEX MATCHALL "#include \"[^\"\n]+\"" includes "${page}")
foreach(include IN LISTS includes)
  string(REGEX REPLACE "#include \"([^\"\n]+)\"" "\\1" name "${include}")
  file(READ ${WEB}/${name} part)
  string(REGEX REPLACE "\n$" "" part "${part}")
  string(REPLACE "${include}" "${part}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
