// A model server for tests on a loopback port: answers the two calls of the
// OpenAI-compatible API as its script says, records every request, and can
// hold an answer until released. Also a loopback port where nothing answers.
#pragma once
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace cbai {

class FakeServer {
 public:
  struct Script {
    std::vector<std::string> models = {"tiny:latest", "big:7b"};
    int modelsStatus = 200;
    std::string modelsBody;  // replaces the listing when not empty
    std::string answer = "An answer.";
    int chatStatus = 200;
    std::string chatBody;    // replaces the completion when not empty
    bool holdModels = false;  // the listing waits for release
    bool holdChat = false;    // the completion waits for release
    bool dropChat = false;    // the completion breaks off half-way
  };
  struct Seen {
    std::string method, path, body;
    httplib::Headers headers;
  };

  FakeServer() {
    server_.Get("/v1/models", [this](const httplib::Request& req, httplib::Response& res) {
      Script s = note(req, &Script::holdModels);
      nlohmann::json data = nlohmann::json::array();
      for (const std::string& m : s.models) data.push_back({{"id", m}, {"object", "model"}});
      std::string body = s.modelsBody.empty() ? nlohmann::json{{"object", "list"}, {"data", data}}.dump()
                                              : s.modelsBody;
      res.status = s.modelsStatus;
      res.set_content(body, "application/json");
    });
    server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      Script s = note(req, &Script::holdChat);
      if (s.dropChat) {
        res.set_content_provider(1000, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      nlohmann::json done = {
          {"object", "chat.completion"},
          {"choices",
           {{{"index", 0},
             {"message", {{"role", "assistant"}, {"content", s.answer}}},
             {"finish_reason", "stop"}}}}};
      res.status = s.chatStatus;
      res.set_content(s.chatBody.empty() ? done.dump() : s.chatBody, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }

  ~FakeServer() {
    release();
    server_.stop();
    thread_.join();
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void change(const std::function<void(Script&)>& edit) {
    std::lock_guard<std::mutex> lock(mu_);
    edit(script_);
  }

  // Lets every held answer go, now and later.
  void release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

  // The requests received for path.
  std::vector<Seen> seen(const std::string& path) {
    std::vector<Seen> out;
    for (Seen& s : seen())
      if (s.path == path) out.push_back(std::move(s));
    return out;
  }

  // Waits until n requests have arrived, for at most a minute.
  bool waitForRequests(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return seen_.size() >= n; });
  }

 private:
  // Records the request and waits while the script holds it.
  Script note(const httplib::Request& req, bool Script::*hold) {
    std::unique_lock<std::mutex> lock(mu_);
    seen_.push_back({req.method, req.path, req.body, req.headers});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !(script_.*hold) || released_; });
    return script_;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable changed_;
  Script script_;
  bool released_ = false;
  std::vector<Seen> seen_;
};

// A loopback port that refuses every connection: bound, never listening,
// so no other program can take it meanwhile.
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~ClosedPort() { close(fd_); }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace cbai
