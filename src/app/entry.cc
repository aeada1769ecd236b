// The core's entry points, called by the native half on its main thread.
// goReady, goMenu and goHotkey hand their action to a background task of its
// own and return at once; goClip copies the hand-over and captures it on the
// calling thread. No exception leaves these functions.
#include "app/entry.h"

#include <exception>
#include <string>
#include <utility>

#include "app/capture.h"
#include "app/core.h"
#include "app/hotkeys.h"
#include "app/menu.h"
#include "app/ready.h"
#include "bridge.h"

namespace {

app::State* served = nullptr;  // set by serveEntryPoints before the shell runs

std::string text(const char* s) { return s ? s : ""; }

// Copies a buffer of len bytes into *out. A length of 0 is an absent buffer;
// a negative length, or a null pointer with a length above 0, is refused.
bool copyBytes(const void* p, int32_t len, std::string* out) {
  if (len == 0) return true;
  if (len < 0 || p == nullptr) return false;
  out->assign(static_cast<const char*>(p), static_cast<size_t>(len));
  return true;
}

// A formatted version of a text: its bytes when the length is above 0.
// Any other length, or no buffer, leaves the version absent; the text is
// still kept.
std::string formatted(const void* p, int32_t len) {
  if (len <= 0 || p == nullptr) return "";
  return std::string(static_cast<const char*>(p), static_cast<size_t>(len));
}

}  // namespace

void app::serveEntryPoints(State& state) { served = &state; }

extern "C" {

void goReady(void) {
  app::State& state = *served;
  app::startTask([&state] { app::onReady(state); });
}

void goMenu(int32_t tag) {
  app::State& state = *served;
  app::startTask([&state, tag] { app::onMenu(state, tag); });
}

void goHotkey(int32_t id) {
  app::State& state = *served;
  app::startTask([&state, id] { app::onHotkey(state, id); });
}

void goClip(int32_t kind, const char* text, const void* png, int32_t pngLen, int32_t width,
            int32_t height, const void* rtf, int32_t rtfLen, const void* html, int32_t htmlLen,
            const char* files, const char* appName, const char* appBundle, int32_t mark) {
  try {
    app::Clip clip;
    clip.kind = kind;
    clip.mark = mark;
    clip.files = ::text(files);
    clip.appName = ::text(appName);
    clip.appBundle = ::text(appBundle);
    if (kind == CB_CLIP_TEXT) {
      clip.text = ::text(text);
      clip.rtf = formatted(rtf, rtfLen);
      clip.html = formatted(html, htmlLen);
    } else if (kind == CB_CLIP_PICTURE) {
      if (!copyBytes(png, pngLen, &clip.png)) return;
      clip.width = width;
      clip.height = height;
    } else if (kind != CB_CLIP_FILES) {
      return;  // the native half sends no other kind
    }
    app::onClip(*served, std::move(clip));
  } catch (const std::exception&) {
    // Out of memory for a huge hand-over: the copy is not kept.
  }
}

}  // extern "C"
