// How the pasteboard's types travel as targets of the X CLIPBOARD selection,
// and the forms of copied files there. Pure functions, any thread.
#pragma once
#include <string>
#include <vector>

namespace desktop {

// The target a password manager adds, and the value that marks a secret.
extern const char* const kPasswordHintTarget;
extern const char* const kPasswordHintSecret;
extern const char* const kURIListTarget;
extern const char* const kGnomeFilesTarget;

// The pasteboard types read from a copy, in the order they are read.
const std::vector<std::string>& readableTypes();
// The targets that carry a type, the preferred one first; empty for a type
// that does not travel (file URLs travel as text/uri-list).
const std::vector<std::string>& targetsOf(const std::string& type);
// The targets carrying text that need converting to UTF-8 (STRING, TEXT).
bool legacyTextTarget(const std::string& target);

// The local paths of a text/uri-list (lines of URIs, # comments); URIs
// that name no local file are left out.
std::vector<std::string> pathsOfURIList(const std::string& list);
// A text/uri-list of paths, and GNOME's copied-files form of them.
std::string uriListOf(const std::vector<std::string>& paths);
std::string gnomeFilesOf(const std::vector<std::string>& paths);

}  // namespace desktop
