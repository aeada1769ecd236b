// Text in Latin-1, the encoding of X11's STRING, which programs that read
// the clipboard the old way still ask for. Any thread.
#pragma once
#include <glib.h>

#include <string>

namespace shell {

// UTF-8 text in Latin-1, each character Latin-1 lacks as "?"; empty when
// the text is not UTF-8.
inline std::string latin1Of(const std::string& utf8) {
  gsize written = 0;
  gchar* latin1 = g_convert_with_fallback(utf8.data(), static_cast<gssize>(utf8.size()),
                                          "ISO-8859-1", "UTF-8", "?", nullptr, &written, nullptr);
  std::string text = latin1 ? std::string(latin1, written) : std::string();
  g_free(latin1);
  return text;
}

}  // namespace shell
