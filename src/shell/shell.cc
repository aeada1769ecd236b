// The application and its status menu: cbRun, cbQuit, cbMenuTitle, cbIcon,
// and the main menu shown while the settings window is open.
#include <string>

#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

// The status menu in order; tag 0 is a separator.
struct MenuRow {
  int32_t tag;
  const char* title;
};
const MenuRow kStatusMenu[] = {
    {CB_TAG_PANEL, "Show clipboard history"},
    {0, nullptr},
    {CB_TAG_PAUSE, "Pause"},
    {CB_TAG_IGNORE, "Ignore the next copy"},
    {CB_TAG_COLLECT, "Start collecting for the paste stack"},
    {0, nullptr},
    {CB_TAG_SETTINGS, "Settings…"},
    {CB_TAG_FEATURE, "Request a feature…"},
    {0, nullptr},
    {CB_TAG_QUIT, "Quit Vantory"},
};

// The target of the status menu's items, the pasteboard timer and the
// reopen request.
struct CBMenu {
  void pick(platform::MenuItemId sender) { goMenu(platform::itemTag(sender)); }
  void reopen() { goMenu(CB_TAG_SETTINGS); }
  void tick() { readPasteboard(); }
};

CBMenu menuTarget;
platform::MenuId statusMenu = 0;

void showSymbol(int32_t paused) {
  platform::setStatusSymbol(paused ? "pause.circle" : "doc.on.clipboard", true, "Vantory");
}

}  // namespace

void launch() {
  platform::makeApplication();
  platform::setActivationPolicy(platform::Policy::kAccessory);
  platform::makeStatusItem();
  statusMenu = platform::newMenu("");
  for (const MenuRow& row : kStatusMenu) {
    if (row.tag == 0) {
      platform::addSeparator(statusMenu);
      continue;
    }
    platform::MenuItemId item = platform::addMenuItem(statusMenu, row.title, "pick", "");
    platform::setItemTarget(item, [](platform::MenuItemId sender) { menuTarget.pick(sender); });
    platform::setItemTag(item, row.tag);
  }
  platform::setStatusMenu(statusMenu);
  platform::async([] { showSymbol(0); });
  // Queued, so it is installed once the event loop runs.
  platform::async([] { platform::onReopen([] { menuTarget.reopen(); }); });
  seePasteboard();
  platform::repeatEvery(0.3, [] { menuTarget.tick(); });
  platform::onPasteboardChange([] { menuTarget.tick(); });
  goReady();
}

void forget() {
  statusMenu = 0;
  forgetPasteboard();
  forgetWindows();
  forgetHotkeys();
  forgetDoubleTap();
}

void installMainMenu() {
  platform::MenuId bar = platform::newMenu("");
  platform::MenuId appMenu = platform::newMenu("");
  platform::addMenuItem(appMenu, "Hide Vantory", "hide", "h");
  platform::addMenuItem(appMenu, "Close Window", "close", "w");
  platform::setSubmenu(platform::addMenuItem(bar, "", "", ""), appMenu);
  platform::MenuId edit = platform::newMenu("Edit");
  platform::addMenuItem(edit, "Cut", "cut", "x");
  platform::addMenuItem(edit, "Copy", "copy", "c");
  platform::addMenuItem(edit, "Paste", "paste", "v");
  platform::addMenuItem(edit, "Select All", "selectAll", "a");
  platform::setSubmenu(platform::addMenuItem(bar, "Edit", "", ""), edit);
  platform::setMainMenu(bar);
}

}  // namespace shell

extern "C" {

void cbRun(void) {
  shell::launch();
  platform::runLoop();
}

void cbQuit(void) {
  platform::async([] { platform::terminate(); });
}

void cbMenuTitle(int32_t tag, const char* title) {
  std::string copy = shell::copyOf(title);
  platform::noteMenuTitle(tag, copy);
  platform::async([tag, copy] {
    if (shell::statusMenu == 0) return;
    platform::MenuItemId item = platform::itemWithTag(shell::statusMenu, tag);
    if (item != 0) platform::setItemTitle(item, copy);
  });
}

void cbIcon(int32_t paused) {
  platform::noteIcon(paused);
  platform::async([paused] { shell::showSymbol(paused); });
}

}  // extern "C"
