#include "app/menu.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/capture.h"
#include "app/changes.h"
#include "app/plat.h"
#include "app/words.h"
#include "app/stack.h"
#include "bridge.h"
#include "version.h"

namespace app {

namespace {

std::string countTitle(const State& state, const char* pattern, size_t count) {
  char buf[160];
  std::snprintf(buf, sizeof buf, pattern, static_cast<int>(count), words(state).stackShortcut.c_str());
  return buf;
}

// The text escaped as one URL query component: letters, digits and "-_.~"
// stay, a space becomes "+", every other byte "%" and two capital hex digits.
std::string queryEscape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string featureAddress(const State& state) {
  // Members in the byte order of their names: body before subject.
  std::string query = "body=" +
                      queryEscape("What I would like Vantory to do:\n\n\n\n(Vantory " VANTORY_VERSION ", " + words(state).machine + ")") +
                      "&subject=" + queryEscape("Vantory feature request");
  // Mail programs read "+" literally, so spaces go as %20.
  std::string out;
  for (char c : query) {
    if (c == '+')
      out += "%20";
    else
      out += c;
  }
  return std::string("mailto:") + VANTORY_FEATURE_ADDRESS + "?" + out;
}

}  // namespace

void featureRequest(const State& state) { platOpenURL(featureAddress(state)); }

std::string panelAddress(const State& state, const std::string& board) {
  return state.pageAddress + "&view=panel&board=" + queryEscape(board);
}

void showPanel(State& state, const std::string& board) {
  std::string literal =
      nlohmann::json(board).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  int32_t height = 330;
  int64_t open;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    if (state.settings.Size == "small")
      height = 250;
    else if (state.settings.Size == "large")
      height = 450;
    open = ++state.opens;
  }
  // The page hears the show's number whichever way it opens: by the
  // address when it is loaded for this show, by the script when it is
  // loaded already.
  std::string number = std::to_string(open);
  std::string url = panelAddress(state, board) + "&open=" + number;
  std::string script = "window.cbOpen && cbOpen(" + literal + ", " + number + ")";
  platPanelShow(url, script, height);
}

void refreshMenu(State& state) {
  bool isCollecting, paused;
  size_t count;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    isCollecting = state.collecting;
    paused = state.settings.Paused;
    count = state.pasteStack.size();
  }
  platMenuTitle(CB_TAG_PAUSE, paused ? "Resume" : "Pause");
  // Marked while it waits for the copy, where the desktop shows a mark.
  platMenuTitle(CB_TAG_IGNORE,
                state.ignoreNext.load() != 0 ? words(state).ignoreArmed : "Ignore the next copy");
  std::string stackTitle;
  if (isCollecting)
    stackTitle = countTitle(state, "Stop collecting (%d in the stack, %s pastes the next)", count);
  else if (count > 0)
    stackTitle = countTitle(state, "Empty the paste stack (%d left, %s pastes the next)", count);
  else
    stackTitle = "Start collecting for the paste stack";
  platMenuTitle(CB_TAG_COLLECT, stackTitle);
  cbIcon(paused ? 1 : 0);
}

void quit(State& state, bool fromMenu) {
  // Quit must not lose the last two seconds of copies, nor one that
  // arrives while it saves.
  std::string err = saveForQuit(state);
  if (err.empty()) {
    cbQuit();
    return;
  }
  std::string message = "Vantory could not save the history before quitting (" + err +
                        "), so what was copied since its last save is lost.";
  if (fromMenu) {
    platAlert(message);
    // Waits for the main thread, which has shown the alert by then.
    cbPanelHide();
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

void onMenu(State& state, int32_t tag) {
  switch (tag) {
    case CB_TAG_PANEL:
      showPanel(state, "");
      break;
    case CB_TAG_PAUSE: {
      bool paused;
      {
        std::lock_guard<std::mutex> lock(state.appLock);
        paused = state.settings.Paused;
      }
      setPaused(state, !paused);
      break;
    }
    case CB_TAG_IGNORE:
      state.ignoreNext.store(1);
      refreshMenu(state);
      break;
    case CB_TAG_COLLECT:
      toggleCollect(state);
      break;
    case CB_TAG_SETTINGS:
      platShowWindow(state.pageAddress + "&view=settings");
      break;
    case CB_TAG_FEATURE:
      featureRequest(state);
      break;
    case CB_TAG_QUIT:
      quit(state, true);
      break;
    case CB_TAG_HIDE:
      cbPanelHide();
      break;
    default:
      break;
  }
}

}  // namespace app
