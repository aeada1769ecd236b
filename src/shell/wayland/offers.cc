#include "shell/wayland/offers.h"

#include <glib.h>

#include <algorithm>

#include "shell/latin1.h"

namespace wayland {

const char* const kText = "text/plain;charset=utf-8";
const char* const kHTML = "text/html";
const char* const kRTF = "text/rtf";
const char* const kPNG = "image/png";
const char* const kTIFF = "image/tiff";
const char* const kURIList = "text/uri-list";
const char* const kOwnMark = "application/x-vantory-source";

namespace {

const char* const kPasswordHint = "x-kde-passwordManagerHint";
const char* const kPasswordHintSecret = "secret";
const char* const kConcealedType = "org.nspasteboard.ConcealedType";
const char* const kGnomeFiles = "x-special/gnome-copied-files";
const char* const kLatin1Text = "STRING";

const size_t kMiB = 1024 * 1024;

// A form, the types that carry it (the preferred first; we offer all of
// them), and the most bytes read of it. The limits keep every form the
// capture keeps: text up to 2 MiB, rich text below it, HTML below the 4 MiB
// up to which it is searched for a table.
struct Carrier {
  const char* form;
  std::vector<std::string> types;
  size_t limit;
};

const std::vector<Carrier>& carriers() {
  static const std::vector<Carrier> list = {
      {kText, {kText, "UTF8_STRING", "text/plain", "TEXT", kLatin1Text}, 2 * kMiB},
      {kRTF, {kRTF, "application/rtf"}, 2 * kMiB - 1},
      {kHTML, {kHTML}, 4 * kMiB - 1},
      {kPNG, {kPNG}, 256 * kMiB},
      {kTIFF, {kTIFF}, 256 * kMiB},
      {kURIList, {kURIList, kGnomeFiles}, 16 * kMiB},
  };
  return list;
}

// MIME types compare without regard to case.
bool sameType(const std::string& a, const std::string& b) {
  return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0;
}

const std::string* findType(const std::vector<std::string>& offered, const std::string& type) {
  for (const std::string& t : offered)
    if (sameType(t, type)) return &t;
  return nullptr;
}

// Text that came in a form of no stated encoding: UTF-8 when it is valid
// UTF-8, else Latin-1 (the X selections' STRING).
std::string legacyText(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  gsize written = 0;
  gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "ISO-8859-1",
                          nullptr, &written, nullptr);
  std::string text = utf8 ? std::string(utf8, written) : std::string();
  g_free(utf8);
  return text;
}

// The lines of a list that are URIs: no comments, no blank lines.
std::vector<std::string> urisOf(const std::string& list, size_t from) {
  std::vector<std::string> uris;
  while (from < list.size()) {
    size_t end = list.find('\n', from);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') uris.push_back(line);
    from = end + 1;
  }
  return uris;
}

// GNOME's copied files ("copy" or "cut", then a URI a line) as a URI list.
std::string uriListOfGnomeFiles(const std::string& form) {
  size_t first = form.find('\n');
  std::string list;
  if (first == std::string::npos) return list;
  for (const std::string& uri : urisOf(form, first + 1)) list += uri + "\r\n";
  return list;
}

std::string gnomeFilesOf(const std::string& uriList) {
  std::string form = "copy";
  for (const std::string& uri : urisOf(uriList, 0)) form += "\n" + uri;
  return form;
}

}  // namespace

const Form* Copy::find(const std::string& mime) const {
  for (const Form& form : forms)
    if (form.mime == mime) return &form;
  return nullptr;
}

bool ownOffer(const std::vector<std::string>& offered) {
  return findType(offered, kOwnMark) != nullptr;
}

std::vector<Read> readsFor(const std::vector<std::string>& offered) {
  std::vector<Read> reads;
  if (ownOffer(offered)) return reads;
  if (const std::string* hint = findType(offered, kPasswordHint))
    reads.push_back({*hint, "", 64});
  for (const Carrier& carrier : carriers())
    for (const std::string& type : carrier.types)
      if (const std::string* found = findType(offered, type)) {
        reads.push_back({*found, carrier.form, carrier.limit});
        break;
      }
  return reads;
}

Copy copyOf(const std::vector<std::string>& offered, const std::vector<Read>& reads,
            const std::vector<std::string>& results, const std::vector<bool>& arrived) {
  Copy copy;
  copy.concealed = findType(offered, kConcealedType) != nullptr;
  for (size_t i = 0; i < reads.size() && i < results.size() && i < arrived.size(); i++) {
    const Read& read = reads[i];
    if (!arrived[i]) continue;
    const std::string& bytes = results[i];
    // An owner that went away before it answered leaves its pipe empty:
    // such a form carries nothing.
    if (bytes.empty()) continue;
    if (read.form.empty()) {
      copy.concealed = copy.concealed || bytes == kPasswordHintSecret;
    } else if (read.form == kText && !sameType(read.offered, kText) &&
               !sameType(read.offered, "UTF8_STRING")) {
      copy.forms.push_back({read.form, legacyText(bytes)});
    } else if (sameType(read.offered, kGnomeFiles)) {
      copy.forms.push_back({read.form, uriListOfGnomeFiles(bytes)});
    } else {
      copy.forms.push_back({read.form, bytes});
    }
  }
  return copy;
}

std::vector<std::string> offeredTypes(const Copy& copy) {
  std::vector<std::string> types;
  for (const Carrier& carrier : carriers())
    if (copy.find(carrier.form))
      types.insert(types.end(), carrier.types.begin(), carrier.types.end());
  types.push_back(kOwnMark);
  return types;
}

bool bytesFor(const Copy& copy, const std::string& type, std::string* bytes) {
  if (type == kOwnMark) {
    bytes->clear();
    return true;
  }
  for (const Carrier& carrier : carriers()) {
    const Form* form = copy.find(carrier.form);
    if (!form || std::find(carrier.types.begin(), carrier.types.end(), type) == carrier.types.end())
      continue;
    if (type == kLatin1Text)
      *bytes = shell::latin1Of(form->bytes);
    else if (type == kGnomeFiles)
      *bytes = gnomeFilesOf(form->bytes);
    else
      *bytes = form->bytes;
    return true;
  }
  return false;
}

bool keepsAlive(const Copy& last) { return !last.concealed && !last.forms.empty(); }

}  // namespace wayland
