// Quitting: the final save waits for changes already under way and takes
// no new ones.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/changes.h"
#include "app/keeping.h"
#include "app/test_support.h"

namespace app {
namespace {

class ChangesTest : public CoreTest {};

TEST_F(ChangesTest, QuitWaitsForChangesUnderWayAndRefusesNewOnes) {
  auto during = std::make_unique<changePass>();
  ASSERT_TRUE(during->granted);
  std::thread quitter([this] { saveForQuit(state); });

  // Wait until Quit has begun: no pass is given any more.
  bool refused = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !refused && std::chrono::steady_clock::now() < end;) {
    refused = !beginChange();
    if (!refused) {
      endChange();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_TRUE(refused);

  // The change that held its pass when Quit began still reaches the save.
  ASSERT_TRUE(addText("accepted before quitting"));
  during.reset();
  quitter.join();
  EXPECT_NE(readFile(state.dataDir + "/history.json").find("accepted before quitting"), std::string::npos);

  changePass late;
  EXPECT_FALSE(late.granted);
}

TEST_F(ChangesTest, QuitTriesTheSaveAgainForSecondsThenSaysWhy) {
  ASSERT_TRUE(addText("waits for room"));
  std::filesystem::create_directories(state.dataDir + "/history.json.tmp/in the way");
  auto start = std::chrono::steady_clock::now();
  std::string err = saveForQuit(state);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_NE(err.find("history.json.tmp"), std::string::npos) << err;
  EXPECT_EQ(state.historyUnsaved, err);

  // Room made while it tries: saved.
  std::thread quitter([&] { err = saveForQuit(state); });
  std::filesystem::remove_all(state.dataDir + "/history.json.tmp");
  quitter.join();
  EXPECT_EQ(err, "");
  EXPECT_EQ(state.historyUnsaved, "");
  EXPECT_NE(readFile(state.dataDir + "/history.json").find("waits for room"), std::string::npos);
}

}  // namespace
}  // namespace app
