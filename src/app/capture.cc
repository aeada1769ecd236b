#include "app/capture.h"

#include <mutex>
#include <utility>

#include "app/changes.h"
#include "app/core.h"
#include "app/menu.h"
#include "app/selections.h"
#include "app/shots.h"
#include "bridge.h"
#include "tools/text.h"
#include "utf8/utf8.h"

namespace app {

namespace {

// The most bytes kept of a text and of each of its rich forms.
constexpr size_t kSizeLimit = 2097152;

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) break;
    parts.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

}  // namespace

const RE2& shotPattern() {
  static const RE2 pattern(
      R"((?i)^(Screenshot|Screen Shot|CleanShot|Capture)\b.*\.(png|jpe?g|heic|tiff?)$)");
  return pattern;
}

bool excluded(State& state, const std::string& bundle) {
  if (bundle.empty()) return false;
  std::lock_guard<std::mutex> lock(state.appLock);
  for (const ExcludedApp& app : state.settings.Excluded) {
    if (app.Bundle == bundle) return true;
  }
  return false;
}

bool cardOf(Clip clip, store::Item* card, store::Blobs* blobs) {
  card->App = std::move(clip.appName);
  card->Bundle = std::move(clip.appBundle);
  switch (clip.kind) {
    case CB_CLIP_TEXT:
      if (utf8::trim(clip.text).empty() || clip.text.size() > kSizeLimit) return false;
      card->Kind = "text";
      card->Sig = store::Sig("text", clip.text);
      card->Text = std::move(clip.text);
      // A rich form at the limit or above is left out; the text is kept.
      if (!clip.rtf.empty() && clip.rtf.size() < kSizeLimit) {
        (*blobs)["rtf"] = std::move(clip.rtf);
        card->Rich.push_back("rtf");
      }
      if (!clip.html.empty() && clip.html.size() < kSizeLimit) {
        (*blobs)["html"] = std::move(clip.html);
        card->Rich.push_back("html");
      }
      break;
    case CB_CLIP_PICTURE:
      // A picture without bytes is no picture.
      if (clip.png.empty()) return false;
      card->Kind = "image";
      card->W = clip.width;
      card->H = clip.height;
      card->Sig = store::Sig("image", clip.png);
      (*blobs)["png"] = std::move(clip.png);
      if (!clip.files.empty()) {
        card->Shot = RE2::PartialMatch(baseName(clip.files), shotPattern());
        card->Files.push_back(std::move(clip.files));
      }
      break;
    case CB_CLIP_FILES:
      card->Kind = "files";
      card->Files = splitLines(clip.files);
      card->Sig = store::Sig("files", clip.files);
      break;
    default:
      return false;
  }
  return true;
}

void onClip(State& state, Clip clip) {
  changePass pass;
  if (!pass.granted) return;  // quitting: the last save has begun
  bool paused, cellsAsText;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    paused = state.settings.Paused;
    cellsAsText = state.settings.CellsAsText;
  }
  if (paused) return;
  if (clip.mark == CB_MARK_CONCEALED) return;
  if (excluded(state, clip.appBundle)) return;
  if (clip.mark == CB_MARK_CELLS && cellsAsText) return;
  // A selection is no copy: it leaves "Ignore the next copy" armed, and
  // while that is armed it is not kept either.
  if (clip.mark == CB_MARK_SELECTION) {
    if (state.ignoreNext.load() == 0) keepSelection(state, std::move(clip));
    return;
  }
  // Only a copy that passed the rules above uses up the flag.
  if (state.ignoreNext.exchange(0) != 0) {
    refreshMenu(state);
    return;
  }

  store::Item card;
  store::Blobs blobs;
  if (!cardOf(std::move(clip), &card, &blobs)) return;
  added(state, state.history->Add(blobs, std::move(card)));
}

void added(State& state, const std::optional<store::Item>& card) {
  if (!card) return;
  state.history->Note(0, "");
  bool readPictures, wasCollecting;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    readPictures = state.settings.ReadPictures;
    wasCollecting = state.collecting;
    if (state.collecting) state.pasteStack.push_back(card->ID);
  }
  // The menu shows how many cards the paste stack holds.
  if (wasCollecting) refreshMenu(state);
  if (card->Kind == "image" && readPictures && card->OCR.empty()) startReading(state, card->ID);
  cbPanelRefresh();
}

void setPaused(State& state, bool paused) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.Paused = paused;
    saveSettings(state);
  }
  refreshMenu(state);
}

}  // namespace app
