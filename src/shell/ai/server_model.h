// A model served on this computer through the OpenAI-compatible API that
// Ollama, llama.cpp's llama-server, LocalAI, LM Studio and vLLM all speak:
// GET /v1/models says what is there, POST /v1/chat/completions (no
// streaming) answers. Where the server is and which model to ask are the
// settings aiServer and aiModel, asked for at every call, so a change in
// Settings counts at once. Only an address on this computer is ever asked,
// and no key or token is sent.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "shell/ai/cbai.h"

namespace cbai {

struct ServerLimits {
  // A readiness check, connecting and reading together: short, because the
  // state snapshot may wait for it.
  std::chrono::milliseconds check{800};
  // One answer of the model.
  std::chrono::milliseconds run{std::chrono::seconds(90)};
};

class ServerModel : public Model {
 public:
  // choose gives the server and the model at each call; without it the
  // defaults apply.
  explicit ServerModel(std::function<ServerChoice()> choose, ServerLimits limits = {});
  std::string unavailable() override;
  Reply respond(const std::string& instructions, const std::string& prompt) override;

 private:
  ServerChoice choice() const;

  const std::function<ServerChoice()> choose_;
  const ServerLimits limits_;
};

}  // namespace cbai
