// The chord that pastes into an application: Ctrl+V in most, Ctrl+Shift+V
// in the terminals that bind it, Shift+Insert in xterm and urxvt (which
// paste the primary selection with it). Applications are known by their
// names: the X11 WM_CLASS class and instance, or the Wayland app id. The
// user may choose the chord per application in a small JSON file, an object
// of names and chords ({"xterm": "ctrl+shift+v"}), which wins over the
// table. Pure, any thread.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace terminals {

enum class Chord { kControlV, kControlShiftV, kShiftInsert };

// Names compare without regard to case.
using Choices = std::map<std::string, Chord>;

// The chord of an application by any of its names: the user's choice for
// the first name that has one, else the table's for the first name it
// knows, else Ctrl+V.
Chord pasteChord(const std::vector<std::string>& names, const Choices& chosen);

// The user's choices from the file's text; entries that name no chord
// ("ctrl+v", "ctrl+shift+v", "shift+insert") and text that is no JSON
// object are left out.
Choices choicesOf(const std::string& json);

// The user's choices from the file at path; none when it cannot be read.
// Reads the file: not pure.
Choices choicesInFile(const std::string& path);

// Whether the chord pastes the primary selection, which then must hold
// what is pasted.
bool pastesPrimary(Chord chord);

}  // namespace terminals
