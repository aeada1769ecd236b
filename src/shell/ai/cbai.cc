#include "shell/ai/cbai.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "bridge.h"
#include "shell/ai/server_model.h"

namespace cbai {

namespace {

std::mutex mu;  // guards choose, model, wait and notReady
std::function<ServerChoice()> choose;
std::shared_ptr<Model> model = std::make_shared<ServerModel>(nullptr);
std::chrono::milliseconds wait = std::chrono::seconds(90);
// A run asked of a model that cannot be used says so in one sentence; why
// not is the readiness check's to tell.
std::string notReady = "Apple's AI model is not available right now.";

std::shared_ptr<Model> current() {
  std::lock_guard<std::mutex> lock(mu);
  return model;
}

// Where a run's thread leaves its answer; shared with the thread, which may
// outlive the wait.
struct Holder {
  std::mutex mu;
  std::condition_variable done;
  bool ready = false;
  std::string text = "0|No answer.";
};

char* answer(const std::string& text) { return strdup(text.c_str()); }

// Why the model cannot be used now; empty when it can.
std::string whyNot(Model& model) {
  try {
    return model.unavailable();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "No answer.";
  }
}

}  // namespace

void useChoice(std::function<ServerChoice()> next) {
  std::lock_guard<std::mutex> lock(mu);
  choose = std::move(next);
  model = std::make_shared<ServerModel>(choose);
}

void setModel(std::shared_ptr<Model> next) {
  std::lock_guard<std::mutex> lock(mu);
  model = next ? std::move(next) : std::make_shared<ServerModel>(choose);
}

void setWait(std::chrono::milliseconds next) {
  std::lock_guard<std::mutex> lock(mu);
  wait = next;
}

void setNotReady(const std::string& sentence) {
  std::lock_guard<std::mutex> lock(mu);
  notReady = sentence;
}

}  // namespace cbai

extern "C" char* cbAIStatus(void) {
  std::string why = cbai::whyNot(*cbai::current());
  return cbai::answer(why.empty() ? "1|" : "0|" + why);
}

extern "C" char* cbAIRun(const char* instructions, const char* text) {
  std::shared_ptr<cbai::Model> model = cbai::current();
  if (!cbai::whyNot(*model).empty()) {
    std::lock_guard<std::mutex> lock(cbai::mu);
    return cbai::answer("0|" + cbai::notReady);
  }
  std::string ask = instructions ? instructions : "";
  std::string prompt = text ? text : "";
  std::chrono::milliseconds wait;
  {
    std::lock_guard<std::mutex> lock(cbai::mu);
    wait = cbai::wait;
  }
  auto holder = std::make_shared<cbai::Holder>();
  auto deadline = std::chrono::steady_clock::now() + wait;
  try {
    std::thread([model, holder, ask = std::move(ask), prompt = std::move(prompt)] {
      std::string result;
      try {
        cbai::Reply reply = model->respond(ask, prompt);
        result = (reply.ok ? "1|" : "0|") + reply.text;
      } catch (const std::exception& e) {
        result = std::string("0|") + e.what();
      } catch (...) {
        result = "0|No answer.";
      }
      std::lock_guard<std::mutex> lock(holder->mu);
      holder->text = std::move(result);
      holder->ready = true;
      holder->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return cbai::answer(holder->text);  // no thread could be started
  }
  std::unique_lock<std::mutex> lock(holder->mu);
  if (!holder->done.wait_until(lock, deadline, [&] { return holder->ready; })) {
    return cbai::answer("0|The AI took too long. Please try again.");
  }
  return cbai::answer(holder->text);
}
