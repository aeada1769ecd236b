/*
 * Drives the reading of another client's selection and the serving of ours as a pure state
 * machine. The X side calls ownerChanged, then targetsOffered with the offered targets, then
 * fetched once per target, or deadline when time runs out. Each call returns a Next that says what
 * to do. The generation rises on another owner, a vanished owner, a deadline or a write, so
 * replies tagged with an older generation are stale and ignored. A finished read becomes the
 * snapshot, which saves and takeOverDue gate and which targetsServed and serve hand back out.
 */
#include "shell/linux/selection.h"

#include <algorithm>
#include <utility>

#include "shell/platform.h"

namespace selection {

const char* const kPasswordHint = "x-kde-passwordManagerHint";
const char* const kPasswordHintSecret = "secret";
// This target is served beside the URI-list targets whenever the content has a URI list.
const char* const kGnomeFiles = "x-special/gnome-copied-files";

namespace {

// GNOME's form of copied files: "copy", then their URIs, a line each.
std::string gnomeFilesOf(const std::string& uriList) {
  // "a\r\n#c\n\nb" gives "copy\na\nb": the CR is stripped, comment and empty lines are dropped,
  // and a last line without a newline is still taken.
  std::string form = "copy";
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') form += "\n" + line;
  }
  return form;
}

// The read in progress is over, done or given up: the requests to save
// that waited for it are answered.
void endRead(State* state, Next* next) {
  state->reading = false;
  next->answerSaves = true;
}

// The next target to fetch, or the end of the read: what came is the copy.
Next fetchNext(State* state) {
  Next next;
  // The front fetch stays in toFetch until fetched removes it.
  if (!state->toFetch.empty()) {
    next.fetch = state->toFetch.front().target;
    return next;
  }
  // Whatever forms arrived, even none, become the copy. incoming is reset for the next read.
  state->snapshot = std::move(state->incoming);
  state->incoming = Content();
  state->current = true;
  endRead(state, &next);
  next.report = true;
  return next;
}

bool stale(const State& state, uint64_t generation) {
  // A reply is also stale when no read is running, as after a write or a deadline.
  return generation != state.generation || !state.reading;
}

}  // namespace

const std::vector<std::string>& readableTypes() {
  static const std::vector<std::string> types = {platform::kPlainText, platform::kRTF,
                                                 platform::kHTML,      platform::kPNG,
                                                 platform::kTIFF,      platform::kURIList};
  return types;
}

// Each list is in order of preference. An unknown type gets a shared empty list.
const std::vector<std::string>& targetsOf(const std::string& type) {
  static const std::map<std::string, std::vector<std::string>> targets = {
      {platform::kPlainText, {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}},
      {platform::kRTF, {"text/rtf", "application/rtf"}},
      {platform::kHTML, {"text/html"}},
      {platform::kPNG, {"image/png"}},
      {platform::kTIFF, {"image/tiff"}},
      {platform::kURIList, {"text/uri-list"}},
  };
  static const std::vector<std::string> none;
  auto found = targets.find(type);
  return found == targets.end() ? none : found->second;
}

bool legacyTextTarget(const std::string& target) { return target == "STRING" || target == "TEXT"; }

bool textTarget(const std::string& target) {
  return legacyTextTarget(target) || target == "UTF8_STRING";
}

Next ownerChanged(State* state, Owner owner) {
  Next next;
  switch (owner) {
    case Owner::kOurs:
      next.reportOurs = true;
      break;
    case Owner::kNone:
      state->generation++;  // a read of the vanished owner can only fail
      endRead(state, &next);
      // With no owner, there is nothing to read now.
      next.lookLater = true;
      break;
    case Owner::kOther:
      state->generation++;
      // A new read starts from empty, and the copy is no longer current until it ends.
      state->reading = true;
      state->current = false;
      state->incoming = Content();
      state->toFetch.clear();
      next.askTargets = true;
      break;
  }
  return next;
}

// The password manager's mark first, then the preferred target of each
// form that is offered.
Next targetsOffered(State* state, uint64_t generation, const std::vector<std::string>& offered) {
  if (stale(*state, generation)) return Next();
  auto has = [&](const std::string& t) {
    return std::find(offered.begin(), offered.end(), t) != offered.end();
  };
  state->toFetch.clear();
  // The hint has an empty type, so its bytes never land in forms.
  if (has(kPasswordHint)) state->toFetch.push_back({"", kPasswordHint});
  for (const std::string& type : readableTypes())
    for (const std::string& target : targetsOf(type))
      if (has(target)) {
        state->toFetch.push_back({type, target});
        break;
      }
  // When nothing readable is offered, fetchNext ends the read at once with an empty snapshot.
  return fetchNext(state);
}

Next fetched(State* state, uint64_t generation, bool ok, const std::string& bytes) {
  // The empty check drops a reply that comes when nothing is awaited.
  if (stale(*state, generation) || state->toFetch.empty()) return Next();
  Fetch done = state->toFetch.front();
  state->toFetch.erase(state->toFetch.begin());
  // A password manager's mark that cannot be read is taken for a secret.
  if (done.target == kPasswordHint)
    state->incoming.concealed = !ok || bytes == kPasswordHintSecret;
  else if (ok)
    state->incoming.forms[done.type] = bytes;
  return fetchNext(state);
}

Next deadline(State* state, uint64_t generation) {
  Next next;
  if (stale(*state, generation)) return next;
  // Raising the generation makes replies that arrive late stale.
  state->generation++;
  next.late = true;
  endRead(state, &next);
  return next;
}

Next wrote(State* state, const Content& content) {
  Next next;
  state->generation++;  // a read in progress is older than this write
  state->snapshot = content;
  state->current = true;
  endRead(state, &next);
  return next;
}

bool takeOverDue(const State& state, uint64_t generation) {
  // Due only if nothing has changed the generation since the caller noted it.
  return generation == state.generation && !state.snapshot.empty() && !state.snapshot.concealed;
}

// A save asked for during a read waits; endRead then sets answerSaves.
bool saveWaits(const State& state) { return state.reading; }

bool saves(const State& state) {
  return state.current && !state.snapshot.empty() && !state.snapshot.concealed;
}

std::vector<std::string> targetsServed(const Content& content) {
  std::vector<std::string> served;
  for (const std::string& type : readableTypes()) {
    if (!content.forms.count(type)) continue;
    for (const std::string& target : targetsOf(type)) served.push_back(target);
    if (type == platform::kURIList) served.push_back(kGnomeFiles);
  }
  return served;
}

bool serve(const Content& content, const std::string& target, std::string* bytes) {
  for (const std::string& type : readableTypes()) {
    auto form = content.forms.find(type);
    if (form == content.forms.end()) continue;
    // The GNOME files target is checked before the plain targets of the URI list.
    if (type == platform::kURIList && target == kGnomeFiles) {
      *bytes = gnomeFilesOf(form->second);
      return true;
    }
    const std::vector<std::string>& targets = targetsOf(type);
    if (std::find(targets.begin(), targets.end(), target) != targets.end()) {
      *bytes = form->second;
      return true;
    }
  }
  return false;
}

}  // namespace selection
