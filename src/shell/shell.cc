// The application and its tray: cbRun, cbQuit, cbMenuTitle, cbIcon and the
// rows of the tray's menu.
#include <string>
#include <vector>

#include "bridge.h"
#include "shell/asked.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

// The tray's menu in order; tag 0 is a separator.
const std::vector<platform::TrayRow> kTrayMenu = {
    {CB_TAG_PANEL, "Show clipboard history"},
    {0, ""},
    {CB_TAG_PAUSE, "Pause"},
    {CB_TAG_IGNORE, "Ignore the next copy"},
    {CB_TAG_COLLECT, "Start collecting for the paste stack"},
    {0, ""},
    {CB_TAG_SETTINGS, "Settings…"},
    {CB_TAG_FEATURE, "Request a feature…"},
    {0, ""},
    {CB_TAG_QUIT, "Quit Vantory"},
};

}  // namespace

void launch() {
  platform::tray().show(kTrayMenu);
  platform::mainThread().post([] { platform::tray().setPaused(false); });
  platform::clipboard().watch();
  goReady();
}

void forget() {
  forgetWindows();
  forgetHotkeys();
  forgetDoubleTap();
}

}  // namespace shell

namespace platform {

void rowPicked(int32_t tag) { goMenu(tag); }

// Another start of the program opens the settings window.
void reopenAsked() { goMenu(CB_TAG_SETTINGS); }

}  // namespace platform

extern "C" {

void cbRun(void) {
  shell::launch();
  platform::mainThread().run();
}

void cbQuit(void) {
  platform::mainThread().post([] { platform::mainThread().quit(); });
}

void cbMenuTitle(int32_t tag, const char* title) {
  std::string copy = shell::copyOf(title);
  asked::note([&](asked::Record* r) { r->menuTitles[tag] = copy; });
  platform::mainThread().post([tag, copy] { platform::tray().setTitle(tag, copy); });
}

void cbIcon(int32_t paused) {
  asked::note([&](asked::Record* r) { r->icon = paused; });
  platform::mainThread().post([paused] { platform::tray().setPaused(paused != 0); });
}

}  // extern "C"
