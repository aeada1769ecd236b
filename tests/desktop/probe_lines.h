// What the desktop tests' probes share: an answer is one JSON line on
// standard output, bytes travel as base64, and commands come one JSON
// object a line on standard input, read on the GLib main loop.
#pragma once
#include <glib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace probe {

// Any thread: writes the line at once.
void say(const nlohmann::json& line);
std::string base64(const std::string& bytes);
std::string unbase64(const std::string& text);
// Hands each line of standard input that is a JSON object to obey, on the
// default main context; at the end of the input, quits loop.
void obeyInput(GMainLoop* loop, std::function<void(const nlohmann::json&)> obey);

}  // namespace probe
