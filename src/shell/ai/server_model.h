// A model served on this computer through the OpenAI-compatible API that
// Ollama, llama.cpp's llama-server, LocalAI, LM Studio and vLLM all speak:
// GET /v1/models says what is there, POST /v1/chat/completions (no
// streaming) answers. Where the server is and which model to ask are the
// settings aiServer and aiModel, read afresh from the settings file for
// every call, so a change in Settings counts at once. Only an address on
// this computer is ever asked, and no key or token is sent.
#pragma once
#include <chrono>
#include <string>

#include "shell/ai/cbai.h"

namespace cbai {

// The two settings; a missing or unreadable file gives the defaults.
struct ServerChoice {
  std::string server = "http://127.0.0.1:11434";
  std::string model;  // empty: the first model the server lists
};
ServerChoice readChoice(const std::string& settingsFile);

struct ServerLimits {
  // A readiness check, connecting and reading together: short, because the
  // state snapshot may wait for it.
  std::chrono::milliseconds check{800};
  // One answer of the model.
  std::chrono::milliseconds run{std::chrono::seconds(90)};
};

class ServerModel : public Model {
 public:
  // settingsFile may be empty: the defaults apply.
  explicit ServerModel(std::string settingsFile, ServerLimits limits = {});
  std::string unavailable() override;
  Reply respond(const std::string& instructions, const std::string& prompt) override;

 private:
  const std::string settingsFile_;
  const ServerLimits limits_;
};

}  // namespace cbai
