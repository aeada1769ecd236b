#include <string>
#include <vector>

#include "app/core.h"
#include "app/test_support.h"
#include "server/api.h"
#include "server/reply.h"
#include "server/request.h"
#include "shell/sim/sim.h"

namespace server {
namespace {

class ActionsTest : public app::CoreTest {
 protected:
  void TearDown() override {
    state.desktopBackend = false;
    app::CoreTest::TearDown();
  }
};

// "Give permission…" opens the Mac's Accessibility settings; on Linux the
// keystroke needs no permission and nothing is opened.
TEST_F(ActionsTest, PermissionOpensThePlatformsSettingsPage) {
  struct Case {
    bool desktop;
    std::vector<std::string> opened;
  } cases[] = {
      {false, {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}},
      {true, {}},
  };
  for (const Case& c : cases) {
    state.desktopBackend = c.desktop;
    size_t before = sim::openedURLs().size();
    apiRequest req;
    req.What = "permission";
    Reply reply;
    EXPECT_TRUE(doAction(state, req, &reply).err.empty());
    sim::drainMainQueue();
    std::vector<std::string> opened = sim::openedURLs();
    opened.erase(opened.begin(), opened.begin() + before);
    EXPECT_EQ(opened, c.opened) << c.desktop;
  }
}

}  // namespace
}  // namespace server
