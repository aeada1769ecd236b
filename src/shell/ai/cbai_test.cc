/*
 * Drives the module through the bridge's C entry points, cbAIStatus and cbAIRun, with FakeModel
 * models or a FakeServer, and checks the exact answer strings. The tests cover ready, declining,
 * throwing and not-ready models, that instructions and prompt are passed separately, and a run
 * that outlives its wait. TearDown puts back the module's global choice, model and wait, so no
 * test sees another's settings.
 */
#include "shell/ai/cbai.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bridge.h"
#include "shell/ai/fake_model.h"
#include "shell/ai/fake_server.h"

namespace cbai {
namespace {

// Copies the bridge's heap string and frees it; a null answer becomes "(null)", so the comparison
// fails instead of the test crashing.
std::string take(char* answer) {
  std::string text = answer ? answer : "(null)";
  free(answer);
  return text;
}

class ModuleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    useChoice(nullptr);
    setModel(nullptr);
    setWait(std::chrono::seconds(90));
  }
};

// Against a ClosedPort, the status reports the listing failure. The run answers with the fixed
// not-ready sentence, which setNotReady never changed here, not with the model's own reason.
TEST_F(ModuleTest, ThisComputersModelIsTheLocalServerNamedInSettings) {
  ClosedPort nobody;
  ServerChoice settings{nobody.address(), ""};
  useChoice([&settings] { return settings; });
  EXPECT_EQ(take(cbAIStatus()),
            "0|No on-device AI model is running. Start a local model server, for example Ollama, "
            "to use the AI actions.");
  EXPECT_EQ(take(cbAIRun("Fix it.", "teh text")), "0|Apple's AI model is not available right now.");

  FakeServer server;
  // The lambda captures settings by reference, so this assignment moves the next call to the fake
  // server with no second useChoice.
  settings.server = server.address();  // asked for at every call
  EXPECT_EQ(take(cbAIStatus()), "1|");
  EXPECT_EQ(take(cbAIRun("Fix it.", "teh text")), "1|An answer.");
}

// A throwing model (fails) gives "0|" plus the exception's message. An ok reply with empty text
// still gives "1|". A not-ready model gives its reason to the status but the fixed sentence to the
// run.
TEST_F(ModuleTest, AnswersInTheAnswerForm) {
  struct {
    std::string why;
    Reply reply;
    bool fails;
    std::string status, run;
  } cases[] = {
      {"", {true, "Fixed text."}, false, "1|", "1|Fixed text."},
      {"", {true, ""}, false, "1|", "1|"},
      {"", {false, "The model declined this text."}, false, "1|", "0|The model declined this text."},
      {"", {}, true, "1|", "0|The model broke."},
      {"Still getting ready.", {true, "unused"}, false, "0|Still getting ready.",
       "0|Apple's AI model is not available right now."},
  };
  // A fresh FakeModel for each row, because its fields must be set before it goes behind the
  // module.
  for (const auto& c : cases) {
    auto model = std::make_shared<FakeModel>();
    model->why = c.why;
    model->reply = c.reply;
    model->fails = c.fails;
    setModel(model);
    EXPECT_EQ(take(cbAIStatus()), c.status);
    EXPECT_EQ(take(cbAIRun("Do this.", "with this")), c.run);
  }
}

TEST_F(ModuleTest, PassesInstructionsAndPromptApart) {
  auto model = std::make_shared<FakeModel>();
  setModel(model);
  EXPECT_EQ(take(cbAIRun("Shorten.", "a long text")), "1|an answer");
  EXPECT_EQ(model->instructions(), "Shorten.");
  EXPECT_EQ(model->prompt(), "a long text");
  // Null pointers reach the model as empty strings.
  EXPECT_EQ(take(cbAIRun(nullptr, nullptr)), "1|an answer");
  EXPECT_EQ(model->instructions(), "");
  EXPECT_EQ(model->prompt(), "");
}

// holdRun keeps respond waiting, so the 50 ms wait runs out first. After release, answered
// reaching 1 shows that the abandoned call still finished. released stays true, so the next run is
// not held.
TEST_F(ModuleTest, TimeoutLeavesTheRunGoing) {
  auto model = std::make_shared<FakeModel>();
  model->holdRun = true;
  setModel(model);
  setWait(std::chrono::milliseconds(50));
  EXPECT_EQ(take(cbAIRun("Summarise.", "text")), "0|The AI took too long. Please try again.");
  EXPECT_EQ(model->prompt(), "text");  // the run had started
  model->release();
  EXPECT_TRUE(model->waitFor([](FakeModel& m) { return m.answered == 1; }));
  // A later run is a fresh one and gets its own answer.
  setWait(std::chrono::seconds(90));
  EXPECT_EQ(take(cbAIRun("Summarise.", "more")), "1|an answer");
}

}  // namespace
}  // namespace cbai
