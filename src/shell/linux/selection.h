// The clipboard as a selection whose owner offers named targets (X11's
// CLIPBOARD), without the display: which targets carry which form, what to
// fetch from a new owner and in what order, when a read is over or too late,
// which reports and answers to the clipboard manager follow, when an
// ownerless clipboard is ours to offer again, and what we serve for each
// target. The glue (clipboard.cc) asks the display and does what these
// decide. Pure, main thread.
//
// Every change of owner starts a new generation; the owner's answers and
// the deadlines of an older one are stale and change nothing. A read fetches
// the targets one after the other into `incoming`; only once all have come
// does it become the snapshot and a copy to report, so the snapshot always
// holds one copy whole. An owner that does not answer within the deadline
// loses that copy. A password manager's mark that cannot be read is taken
// for a secret, and so is a copy that offers one of the marks of secrets
// as a target. Of the pictures offered only the first in our order is
// read, each picture form named by its own MIME type; GNOME's copied files
// are read as a URI list when no URI list is offered. Our own writes are reported as ours and never read back.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace selection {

// How long an owner has to answer a whole read, how long after the
// clipboard was left ownerless we look whether to take it over, and how
// long a clipboard manager has to save what we own when we quit.
const unsigned kReadDeadlineMs = 1000;
const unsigned kTakeOverDelayMs = 10;
const unsigned kStoreDeadlineMs = 3000;

// A new primary selection is read once it has settled: once the mouse
// button held since it changed is released, or, with no button held, when
// it has not changed for kSettleMs. The glue looks every kSettleLookMs.
const unsigned kSettleMs = 500;
const unsigned kSettleLookMs = 100;
bool settled(bool heldSince, bool heldNow, unsigned quietMs);

// The target a password manager adds, and the value that marks a secret.
extern const char* const kPasswordHint;
extern const char* const kPasswordHintSecret;
// The form of copied files that GNOME's file manager pastes from.
extern const char* const kGnomeFiles;

// The forms (MIME types of the platform layer, and each picture type the
// picture module decodes) read from a copy, in order.
const std::vector<std::string>& readableTypes();
// The targets that carry a form, the preferred one first.
const std::vector<std::string>& targetsOf(const std::string& type);
// Targets of text: the glue reads and writes them as text, converting
// STRING and TEXT (legacy encodings) to and from UTF-8.
bool textTarget(const std::string& target);
bool legacyTextTarget(const std::string& target);

// One copy: its forms by MIME type, and whether it is a secret.
struct Content {
  std::map<std::string, std::string> forms;
  bool concealed = false;
  bool empty() const { return forms.empty(); }
};

struct Fetch {
  std::string type, target;
};

struct State {
  uint64_t generation = 0;
  bool reading = false;
  bool current = false;  // the snapshot holds what the selection's owner offers
  Content snapshot;      // the last copy read or written; what we serve
  Content incoming;      // the read in progress
  std::vector<Fetch> toFetch;
};

// What the glue does next, in this order.
struct Next {
  bool askTargets = false;    // ask the owner for its targets, and start the deadline
  std::string fetch;          // ask the owner for this target
  bool late = false;          // say that the owner did not answer in time
  bool answerSaves = false;   // answer the requests to save that waited for the read
  bool report = false;        // report the snapshot as a copy
  bool reportOurs = false;    // report the snapshot as our own write
  bool lookLater = false;     // look again after kTakeOverDelayMs (takeOverDue)
};

enum class Owner { kNone, kOurs, kOther };

// The selection's owner changed.
Next ownerChanged(State* state, Owner owner);
// The owner's answer for a generation: the targets it offers; one fetched
// target (`ok` false when it gave nothing, or nothing convertible).
Next targetsOffered(State* state, uint64_t generation, const std::vector<std::string>& offered);
Next fetched(State* state, uint64_t generation, bool ok, const std::string& bytes);
// A read's deadline came, for a generation.
Next deadline(State* state, uint64_t generation);
// We put content on the clipboard; the glue then claims the selection.
Next wrote(State* state, const Content& content);

// The clipboard was left ownerless at `generation`: whether we offer the
// snapshot again, when still nobody owns it. Never an empty or secret copy.
bool takeOverDue(const State& state, uint64_t generation);

// A request to save the clipboard (the clipboard-manager protocol) waits
// while a read is in progress; then it is answered saved only when the
// snapshot holds the owner's content, not empty and not a secret.
bool saveWaits(const State& state);
bool saves(const State& state);

// The targets we serve for content, in order.
std::vector<std::string> targetsServed(const Content& content);
// The bytes we give for one of them; false for a target we do not serve.
bool serve(const Content& content, const std::string& target, std::string* bytes);

}  // namespace selection
