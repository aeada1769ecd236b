// Screenshot collection and reading the words in pictures.
#pragma once
#include <string>
#include <vector>

namespace app {

// Turns new screenshot files into cards; started at readiness, never returns.
void screenshotLoop();
// The candidate files of every screenshot folder, in order.
std::vector<std::string> shotFiles();
// The recognised text of a picture file, trimmed; a leading 0x01 marks failure.
std::string readWords(const std::string& path);
// Starts reading the words of a card's picture in a background task.
void startReading(const std::string& id);

}  // namespace app
