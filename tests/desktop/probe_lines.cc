/*
 * Carries the probes' JSON lines: obeyInput watches standard input on the main loop with a heap
 * Input, readable gathers bytes until a newline and hands each line that parses as an object to
 * obey, and say prints answers from any thread.
 */
#include "probe_lines.h"

#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace probe {

namespace {

struct Input {
  GMainLoop* loop;
  std::function<void(const nlohmann::json&)> obey;
  // Bytes after the last newline, held until the rest of their line arrives.
  std::string pending;
};

gboolean readable(gint fd, GIOCondition, gpointer data) {
  Input* input = static_cast<Input*>(data);
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  // End of input or a read error ends the main loop.
  if (n <= 0) {
    g_main_loop_quit(input->loop);
    return G_SOURCE_REMOVE;
  }
  input->pending.append(buffer, static_cast<size_t>(n));
  for (size_t end; (end = input->pending.find('\n')) != std::string::npos;) {
    // With exceptions off, bad JSON gives a discarded value that the object test below drops.
    nlohmann::json command = nlohmann::json::parse(input->pending.substr(0, end), nullptr, false);
    input->pending.erase(0, end + 1);
    if (command.is_object()) input->obey(command);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void say(const nlohmann::json& line) {
  // One lock for all callers keeps lines from detached threads from interleaving; the flush hands
  // each line over at once.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string encoded = text;
  g_free(text);
  return encoded;
}

std::string unbase64(const std::string& text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string decoded(reinterpret_cast<char*>(bytes), size);
  g_free(bytes);
  return decoded;
}

void obeyInput(GMainLoop* loop, std::function<void(const nlohmann::json&)> obey) {
  g_unix_fd_add(0, G_IO_IN, readable, new Input{loop, std::move(obey), ""});
}

}  // namespace probe
