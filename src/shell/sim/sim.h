// The simulated backend of the native half, seen from tests: what the native
// half did (writes, keystrokes, windows, menu titles, hotkeys, alerts) and
// knobs to drive it. Everything here is safe from any thread.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Runs the main thread's queue on a thread of its own, for tests that do not
// call cbRun. Operations that wait for the main thread need it (cbWrite,
// cbPanelHide, cbHotkey). Safe to call more than once.
void startMainLoop();
// Waits until everything queued on the main thread so far has run.
void drainMainQueue();
// Forgets everything recorded and puts every knob back to its default.
void reset();

// One cbWrite, as it was asked for.
struct WriteRequest {
  int32_t kind = 0;
  std::string text, imagePath, rtfPath, htmlPath, files;
};
std::vector<WriteRequest> writes();
int pasteKeys();  // how many paste keystrokes were posted

// Whether the process may post keystrokes (cbTrusted); 0 by default.
void setTrusted(int32_t trusted);
int trustedPrompts();  // how many times cbTrusted(1) was called

// The panel and the settings window.
struct PanelShow {
  std::string url, script;
  int32_t height = 0;
};
std::vector<PanelShow> panelShows();
int panelHides();
int panelRefreshes();
void setPanelKey(bool key);  // the panel stops or starts being the key window
std::vector<std::string> windowShows();  // the address of every cbShowWindow
std::vector<std::string> openedURLs();
std::vector<std::string> alerts();

// The status menu.
std::map<int32_t, std::string> menuTitles();
int32_t icon();  // the last cbIcon value, -1 before any
bool quitRequested();

// Hotkeys: the registered id to key code and mods, refusals, the double tap.
struct Hotkey {
  int32_t key = 0;
  int32_t mods = 0;
};
std::map<int32_t, Hotkey> hotkeys();
void refuseHotkey(int32_t key, int32_t mods);  // the system refuses this combination
int32_t doubleTapMods();

}  // namespace sim
