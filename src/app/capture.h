// Clipboard capture: what the core does with one pasteboard hand-over.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/state.h"
#include "re2/re2.h"
#include "store/store.h"

namespace app {

// One hand-over, copied from goClip's arguments.
struct Clip {
  int32_t kind = 0;  // 0 text, 1 picture, 2 files
  std::string text;
  std::string png;
  int32_t width = 0;
  int32_t height = 0;
  std::string rtf;
  std::string html;
  std::string files;
  std::string appName;
  std::string appBundle;
  int32_t mark = 0;  // 0, 1 concealed, 2 picture of spreadsheet cells, 3 a selection
};

// Applies the capture rules and adds the card. Runs on the calling thread
// (the native half's main thread); what it asks of the native half is queued.
void onClip(State& state, Clip clip);
// The card and its blobs for a hand-over; false when it makes no card (an
// empty or too long text, a picture without bytes, an unknown kind).
bool cardOf(Clip clip, store::Item* card, store::Blobs* blobs);
// True when the bundle identifier is one of the excluded applications
// (letter case counts). An empty identifier (no front application) never is.
bool excluded(State& state, const std::string& bundle);
// The after-add steps for what Add returned: count the copy, feed the paste
// stack while collecting, start reading a new picture, refresh the panel.
void added(State& state, const std::optional<store::Item>& card);
// Pauses or resumes capture, saves the settings and refreshes the menu.
void setPaused(State& state, bool paused);
// Matches the base names of screenshot files; compiled once.
const RE2& shotPattern();

}  // namespace app
