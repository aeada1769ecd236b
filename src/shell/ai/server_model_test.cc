/*
 * Tests ServerModel behind the module against a FakeServer on a loopback port, calling through the
 * bridge and comparing whole answer strings. The tests check what the server receives, model
 * choice with the ":latest" form, each status sentence, how error bodies and broken or slow
 * connections map to sentences, and both time limits. The fixture's single fake server is shared
 * by the cases of a test, so cases that edit its script reset or overwrite what they need. Held
 * requests are let go by release or by the fake's destructor.
 */
#include "shell/ai/server_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "shell/ai/fake_server.h"

namespace cbai {
namespace {

using nlohmann::json;

// The module's sentences with their "0|" prefix, written out again so the tests pin the exact text
// the user sees.
const char kNoServer[] =
    "0|No on-device AI model is running. Start a local model server, for example Ollama, to use "
    "the AI actions.";
const char kTooLong[] = "0|This text is too long for the AI on this computer. Try a shorter piece.";
const char kDeclined[] =
    "0|The AI model declined this text. Its safety rules sometimes stop harmless text too.";
const char kServerFault[] =
    "0|The AI model server ran into a problem and gave no answer. Please try again, or restart "
    "the server.";
const char kUnreadable[] = "0|The AI model server sent an answer that could not be read. Please try again.";
const char kTookTooLong[] = "0|The AI took too long. Please try again.";

std::string take(char* answer) {
  std::string text = answer ? answer : "(null)";
  free(answer);
  return text;
}

// The module with the local server model behind it, at a server and model
// of the test's own.
class ServerModelTest : public ::testing::Test {
 protected:
  // Checks that should succeed get time to spare on a busy machine.
  static ServerLimits roomy() {
    // 10 s instead of 800 ms, so a check meant to pass does not time out on a loaded machine.
    ServerLimits limits;
    limits.check = std::chrono::seconds(10);
    return limits;
  }
  // Each call puts a new ServerModel with a fixed choice behind the module, replacing the one from
  // the previous case.
  void use(const std::string& server, const std::string& model, ServerLimits limits = roomy()) {
    ServerChoice choice{server, model};
    setModel(std::make_shared<ServerModel>([choice] { return choice; }, limits));
  }
  // Only the model and the wait are put back, because these tests never call useChoice. The fake
  // is destroyed after this, and its destructor releases every held request.
  void TearDown() override {
    setModel(nullptr);
    setWait(std::chrono::seconds(90));
  }

  FakeServer fake;
};

TEST_F(ServerModelTest, AsksWithTheInstructionsAndTheTextAsTheyCame) {
  use(fake.address(), "");
  // Quotes, tabs, non-ASCII text, a backslash, CRLF and a control byte must all survive JSON
  // escaping unchanged. The answer's surrounding spaces and newline must come back untrimmed.
  const std::string instructions = "You are a text tool. Fix \"this\":\n\ttabs, ünïcödé ✓ and \\ too.";
  const std::string text = "teh  text\nwith lines\r\nand a \x01 control";
  fake.change([](FakeServer::Script& s) { s.answer = "  The text.\n"; });
  EXPECT_EQ(take(cbAIRun(instructions.c_str(), text.c_str())), "1|  The text.\n");

  std::vector<FakeServer::Seen> asked = fake.seen("/v1/chat/completions");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  json body = json::parse(asked[0].body);
  // With no model chosen, the first one in the default listing is used.
  EXPECT_EQ(body["model"], "tiny:latest");  // the first one listed
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0], (json{{"role", "system"}, {"content", instructions}}));
  EXPECT_EQ(body["messages"][1], (json{{"role", "user"}, {"content", text}}));
  // The bound leaves room around the 0.2 that is sent.
  EXPECT_LE(body["temperature"].get<double>(), 0.3);
  EXPECT_EQ(body["stream"], false);
  // Nothing that looks like a key or a token, on any request.
  for (const FakeServer::Seen& s : fake.seen()) {
    EXPECT_EQ(s.headers.count("Authorization"), 0u);
    EXPECT_EQ(s.headers.count("Cookie"), 0u);
    EXPECT_EQ(s.headers.count("X-Api-Key"), 0u);
  }
}

TEST_F(ServerModelTest, AsksForTheChosenModel) {
  use(fake.address(), "big:7b");
  EXPECT_EQ(take(cbAIRun("Do.", "it")), "1|An answer.");
  // "tiny" matches "tiny:latest" through the suffix rule in pick.
  use(fake.address(), "tiny");  // Ollama's name without ":latest"
  EXPECT_EQ(take(cbAIRun("Do.", "it")), "1|An answer.");
  std::vector<FakeServer::Seen> asked = fake.seen("/v1/chat/completions");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(json::parse(asked[0].body)["model"], "big:7b");
  EXPECT_EQ(json::parse(asked[1].body)["model"], "tiny:latest");
}

TEST_F(ServerModelTest, StatusSaysWhatToDo) {
  ClosedPort nobody;
  struct {
    std::string name, server, model;
    std::function<void(FakeServer::Script&)> script;
    std::string status;
  } cases[] = {
      {"ready", fake.address(), "", nullptr, "1|"},
      {"chosen model ready", fake.address(), "big:7b", nullptr, "1|"},
      {"no server", nobody.address(), "", nullptr, kNoServer},
      {"no model", fake.address(), "", [](FakeServer::Script& s) { s.models.clear(); },
       "0|The AI model server at " + fake.address() +
           " has no model yet. Download one there (with Ollama: ollama pull llama3.2), then try again."},
      {"wrong model", fake.address(), "huge:70b", nullptr,
       "0|The AI model server has no model named \"huge:70b\". Download it there, or choose another "
       "model in Settings."},
      {"not a model server", fake.address(), "",
       [](FakeServer::Script& s) {
         // A 404 HTML page fails both the status check and the JSON check of the listing.
         s.modelsStatus = 404;
         s.modelsBody = "<html>404 page not found</html>";
       },
       "0|The program at " + fake.address() +
           " does not answer like an AI model server. Check the address in Settings."},
      {"another computer", "http://192.168.1.9:11434", "", nullptr,
       "0|The AI model server must be on this computer. Set its address in Settings, for example "
       "http://127.0.0.1:11434."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is first reset to its defaults, so no edit from an earlier case carries over. The
    // "another computer" case is rejected by its address before any request is made.
    fake.change([&](FakeServer::Script& s) {
      s = FakeServer::Script();
      if (c.script) c.script(s);
    });
    use(c.server, c.model);
    EXPECT_EQ(take(cbAIStatus()), c.status);
  }
}

// Only the completion is scripted; the listing stays at its defaults, so every case reaches the
// post. A 404 for a missing model contains no context or filter marker, so it becomes the
// server-fault sentence.
TEST_F(ServerModelTest, FailedAnswersBecomeSentences) {
  struct {
    std::string name;
    int status;
    std::string body;
    std::string answer;
  } cases[] = {
      {"OpenAI's context length error", 400,
       R"({"error":{"message":"This model's maximum context length is 4096 tokens.","code":"context_length_exceeded"}})",
       kTooLong},
      {"llama.cpp's context size error", 400,
       R"({"error":{"code":400,"message":"the request exceeds the available context size","type":"exceed_context_size_error"}})",
       kTooLong},
      {"a content filter", 400, R"({"error":{"code":"content_filter","message":"blocked"}})", kDeclined},
      {"a refusal", 200,
       R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"I can't help with that."},"finish_reason":"stop"}]})",
       kDeclined},
      {"a filtered answer", 200,
       R"({"choices":[{"message":{"role":"assistant","content":""},"finish_reason":"content_filter"}]})",
       kDeclined},
      {"a server error", 500, R"({"error":"CUDA out of memory at 0x7f3a"})", kServerFault},
      {"a missing model", 404, R"({"error":{"message":"model \"tiny\" not found"}})", kServerFault},
      {"no JSON", 200, "<html>oops</html>", kUnreadable},
      {"no choices", 200, R"({"choices":[]})", kUnreadable},
  };
  use(fake.address(), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.change([&](FakeServer::Script& s) {
      s.chatStatus = c.status;
      s.chatBody = c.body;
    });
    EXPECT_EQ(take(cbAIRun("Do.", "it")), c.answer);
  }
}

TEST_F(ServerModelTest, ABrokenConnectionIsNotATimeout) {
  use(fake.address(), "");
  // The content provider fails at once, long before the 90 s run limit, so the result is kLost,
  // not a timeout.
  fake.change([](FakeServer::Script& s) { s.dropChat = true; });
  EXPECT_EQ(take(cbAIRun("Do.", "it")),
            "0|The connection to the AI model server was lost before the answer came. Please try again.");
}

TEST_F(ServerModelTest, TheRunLimitIsHonoured) {
  // The model's own limit ends the request; the module's wait is longer.
  ServerLimits limits = roomy();
  // The completion is held. The read times out at about 200 ms, which is past the 180 ms mark, so
  // ServerModel itself answers with kTookTooLong while the module's 90 s wait still runs.
  limits.run = std::chrono::milliseconds(200);
  use(fake.address(), "", limits);
  fake.change([](FakeServer::Script& s) { s.holdChat = true; });
  EXPECT_EQ(take(cbAIRun("Do.", "it")), kTookTooLong);

  // The module's wait ends it when that is shorter.
  use(fake.address(), "");
  // Now the module's 100 ms wait ends first. release lets both held completions end on the server
  // side.
  setWait(std::chrono::milliseconds(100));
  EXPECT_EQ(take(cbAIRun("Do.", "it")), kTookTooLong);
  fake.release();
}

TEST_F(ServerModelTest, ASlowServerDoesNotHoldUpTheStatus) {
  // The listing is held, and the 400 ms read half of the default 800 ms check runs out. The
  // connection did succeed, so the status says the server is not answering rather than that there
  // is none.
  EXPECT_LT(ServerLimits().check, std::chrono::seconds(1));
  use(fake.address(), "", ServerLimits());
  fake.change([](FakeServer::Script& s) { s.holdModels = true; });
  // The listing is held until the end of the test; the check still answers.
  EXPECT_EQ(take(cbAIStatus()), "0|The AI model server at " + fake.address() +
                                    " is not answering. Check that it is working, or restart it.");
  // The run is turned away with the not-ready sentence, and no completion is ever posted.
  EXPECT_EQ(take(cbAIRun("Do.", "it")), "0|Apple's AI model is not available right now.");
  EXPECT_TRUE(fake.seen("/v1/chat/completions").empty());
}

}  // namespace
}  // namespace cbai
