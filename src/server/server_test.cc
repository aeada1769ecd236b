// The server over real sockets: a failure while a request is carried out
// answers 500 with a plain sentence, is reported on standard error, and the
// server goes on serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <stdexcept>
#include <string>

#include "app/test_support.h"
#include "server/server.h"

namespace server {
namespace {

class ServerTest : public app::CoreTest {};

TEST_F(ServerTest, AFailureInAHandlerAnswers500AndIsReported) {
  std::string err;
  std::string page = startServer(state, &err);  // "http://127.0.0.1:PORT/?k=KEY"
  ASSERT_TRUE(err.empty()) << err;
  size_t colon = page.find(':', 7), slash = page.find('/', 7);
  int port = std::stoi(page.substr(colon + 1, slash - colon - 1));
  std::string key = page.substr(page.find("?k=") + 3);
  httplib::Client client("127.0.0.1", port);
  httplib::Headers withKey = {{"X-VYR-Key", key}};

  // Every store operation that asks the clock now fails, as a fault deep in
  // an action would.
  auto clock = state.history->Now;
  state.history->Now = []() -> std::chrono::system_clock::time_point {
    throw std::runtime_error("the clock broke");
  };
  testing::internal::CaptureStderr();
  httplib::Result viaGet = client.Get("/api/state", withKey);
  httplib::Result viaPost = client.Post("/api/state", withKey, "{}", "application/json");
  std::string reported = testing::internal::GetCapturedStderr();
  state.history->Now = clock;

  for (const httplib::Result* r : {&viaGet, &viaPost}) {
    ASSERT_TRUE(*r) << httplib::to_string(r->error());
    EXPECT_EQ((*r)->status, 500);
    EXPECT_EQ((*r)->body, "Vantory could not carry out this request.");
    EXPECT_EQ((*r)->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  }
  // Each failure is a line on standard error naming the request and the cause.
  size_t lines = 0;
  for (size_t at = reported.find("/api/state"); at != std::string::npos; at = reported.find("/api/state", at + 1))
    lines++;
  EXPECT_EQ(lines, 2u) << reported;
  EXPECT_NE(reported.find("the clock broke"), std::string::npos) << reported;

  httplib::Result after = client.Get("/api/state", withKey);
  ASSERT_TRUE(after) << httplib::to_string(after.error());
  EXPECT_EQ(after->status, 200);
  EXPECT_NE(after->body.find("\"ok\":true"), std::string::npos) << after->body;
}

}  // namespace
}  // namespace server
