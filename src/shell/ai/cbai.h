// The native half's language-model module behind cbAIStatus and cbAIRun
// (bridge.h). Both answer in the AI answer form: "1|" followed by the
// model's answer (nothing for a readiness check), or "0|" followed by a
// sentence for the user.
//
// This computer's model is a local model server (server_model.h); tests put
// models of their own behind the module.
//
// Each run asks the model on a thread of its own and waits for it at most a
// fixed time; a run that takes longer is answered with a timeout message and
// its thread finishes in the background, its answer never read.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace cbai {

// One answer of the model: ok with its text, or a sentence for the user.
struct Reply {
  bool ok = false;
  std::string text;
};

// A language model that the module can ask. Called from any thread.
class Model {
 public:
  virtual ~Model() = default;
  // Empty when the model can be used now; otherwise a sentence saying why not.
  virtual std::string unavailable() = 0;
  // Answers the prompt in a fresh session under the instructions, with the
  // model's default options. May take long; may throw.
  virtual Reply respond(const std::string& instructions, const std::string& prompt) = 0;
};

// Where this computer's own model is: the local model server's address and
// the model to ask there (the settings aiServer and aiModel).
struct ServerChoice {
  std::string server = "http://127.0.0.1:11434";
  std::string model;  // empty: the first model the server lists
};
// Gives this computer's own model, the local model server, the way to ask
// for the current choice; it asks at every call, so a change in Settings
// counts at once. Without it the defaults apply.
void useChoice(std::function<ServerChoice()> choose);
// Puts a model behind the module; null puts back this computer's own.
void setModel(std::shared_ptr<Model> model);
// How long a run waits for its answer; 90 seconds unless a test shortens it.
void setWait(std::chrono::milliseconds wait);
// The sentence a run asked of a model that cannot be used answers with, in
// the words of the desktop that runs; the Mac's until it is set.
void setNotReady(const std::string& sentence);

}  // namespace cbai
