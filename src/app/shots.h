// Screenshot collection and reading the words in pictures.
//
// The loop lists the screenshot folders every half second (on the Linux
// desktop only while they change: they are watched) and turns each new file
// whose name looks like a screenshot into a picture card, once the file has
// been left unchanged for 0.4 seconds. Files present when the loop
// starts never become cards; a file that is not a picture is tried once.
//
// Folders, in order: the desktop (the XDG desktop folder, else ~/Desktop);
// the desktops' own screenshot folder (Screenshots in the XDG pictures
// folder, else ~/Pictures/Screenshots); and, only on the simulated Mac, the
// shelf folder of the Mac's Yoink, one to three levels deep.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

#include "app/state.h"

namespace app {

// Turns new screenshot files into cards; started at readiness, never returns.
void screenshotLoop(State& state);
// One pass of the loop: every settled screenshot file not yet in seen
// becomes a card (and, with toClip, goes on the pasteboard).
void shotPass(State& state, std::unordered_set<std::string>* seen, bool toClip);
// The candidate files of every screenshot folder, in order.
std::vector<std::string> shotFiles(const State& state);
// The recognised text of a picture file, trimmed; a leading 0x01 marks failure.
std::string readWords(const std::string& path);
// Reads the words of a card's picture and records them; a failed reading is
// tried once more after 3 seconds. Runs on the calling thread.
void readPicture(State& state, const std::string& id);
// Starts readPicture in a background task.
void startReading(State& state, const std::string& id);

}  // namespace app
