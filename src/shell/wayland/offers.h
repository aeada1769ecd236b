// What is read of a copy on the Wayland clipboard and what is offered
// there: the decisions of the data-control client, in MIME types. A copy
// is a set of forms, each under one MIME type of ours (kText … kURIList);
// an offer lists other names for them too, some twice. Pure, any thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace wayland {

// The forms of a copy, in the order they are read and offered.
extern const char* const kText;     // text/plain;charset=utf-8
extern const char* const kHTML;     // text/html
extern const char* const kRTF;      // text/rtf
extern const char* const kPNG;      // image/png
extern const char* const kTIFF;     // image/tiff
extern const char* const kURIList;  // text/uri-list, the copied files
// Offered beside every form we write: an offer that lists it is our own.
extern const char* const kOwnMark;
// An owner that has not handed over every form read by then loses its copy.
const int kReadDeadlineMs = 1000;

struct Form {
  std::string mime;  // one of the forms above
  std::string bytes;
};
struct Copy {
  std::vector<Form> forms;
  bool concealed = false;  // a password manager's secret
  const Form* find(const std::string& mime) const;  // null when absent
};

// One form to read from an offer: the type asked for, the form it gives,
// and the most bytes it may have (more, and the form is left out).
struct Read {
  std::string offered;
  std::string form;  // empty for the password manager's hint
  size_t limit = 0;
};

// Whether an offer is our own write.
bool ownOffer(const std::vector<std::string>& offered);
// What to read of an offer of these types: for each form the first offered
// type that carries it, and the password manager's hint when it is there.
// Nothing for our own offer.
std::vector<Read> readsFor(const std::vector<std::string>& offered);
// The copy made of what came: results[i] is what reads[i] gave, and
// arrived[i] whether it came whole within its limit. Text in a legacy form
// becomes UTF-8, GNOME's copied files a URI list.
Copy copyOf(const std::vector<std::string>& offered, const std::vector<Read>& reads,
            const std::vector<std::string>& results, const std::vector<bool>& arrived);

// The types a copy of ours is offered under (our mark last), and the bytes
// served for one of them; false for a type it does not offer.
std::vector<std::string> offeredTypes(const Copy& copy);
bool bytesFor(const Copy& copy, const std::string& type, std::string* bytes);

// Whether the last copy is offered again when the clipboard is left empty
// (its owner went away): only one with a form, and never a secret.
bool keepsAlive(const Copy& last);

}  // namespace wayland
