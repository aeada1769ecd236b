#include "app/paste.h"

#include <chrono>
#include <thread>

#include "app/plat.h"
#include "app/words.h"
#include "bridge.h"
#include "tools/text.h"

namespace app {
namespace {

const int kPasted = 1;  // the paste counter of Note
// A paste of several cards: at most this many, joined into at most the
// largest text a copy keeps (2 MiB).
const size_t kMostCards = 5000;
const size_t kTextLimit = 2097152;
const char kTooLong[] = "Together these cards are too long to paste. Choose fewer of them.";

// A pinned text with blanks: always pasted as plain text, blanks filled.
bool isTemplate(const store::Item& card) {
  return card.Kind == "text" && card.Pinned && hasBlank(card.Text);
}

// A card's share of a paste of several cards.
std::string pieceOf(const store::Item& card) {
  if (card.Kind == "files") return tools::joinLines(card.Files);
  if (card.Kind == "image") return card.OCR;
  return card.Text;
}

}  // namespace

void writeItem(const State& state, bool plain, const store::Item& card) {
  std::string files = tools::joinLines(card.Files);
  if (card.Kind == "files") {
    if (plain)
      platWrite(CB_WRITE_TEXT, files, "", "", "", files);
    else
      platWrite(CB_WRITE_FILES, card.Text, "", "", "", files);
    return;
  }
  if (card.Kind == "image") {
    if (plain && !card.OCR.empty())
      platWrite(CB_WRITE_TEXT, card.OCR, "", "", "", files);
    else
      platWrite(CB_WRITE_PICTURE, card.Text, blobPath(state, card.ID, "png"), "", "", files);
    return;
  }
  std::string rtf, html;
  if (!plain) {
    for (const std::string& form : card.Rich) {
      if (form == "rtf") rtf = blobPath(state, card.ID, "rtf");
      if (form == "html") html = blobPath(state, card.ID, "html");
    }
  }
  platWrite(CB_WRITE_TEXT, card.Text, "", rtf, html, files);
}

std::string finishPaste(State& state, PasteFrom from) {
  const Words& said = words(state);
  bool stack = from == PasteFrom::Stack;
  if (!stack) {
    cbPanelHide();
    bool pasteOnSelect;
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      pasteOnSelect = state.settings.PasteOnSelect;
    }
    if (!pasteOnSelect) return said.pressToPaste;
  }
  if (!cbTrusted(0)) {
    // A kept text never points at the permission.
    if (stack) return "";
    return from == PasteFrom::Card ? said.allowPaste : said.pressToPaste;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(stack ? 60 : 140));
  cbPasteKey();
  return "";
}

Outcome paste(State& state, const std::string& id, bool plain, const std::optional<Answers>& fill,
              const std::vector<std::string>& ids) {
  store::Store& history = *state.history;
  if (ids.empty()) {
    store::Item card;
    if (!history.Get(id, &card)) return {"", "That card is no longer in the history."};
    if (isTemplate(card))
      platWrite(CB_WRITE_TEXT, fillBlanks(card.Text, fill), "", "", "", "");
    else
      writeItem(state, plain, card);
    history.Note(kPasted, card.ID);
    return {finishPaste(state, PasteFrom::Card), ""};
  }

  // The joined text obeys the size limit of any text the pasteboard takes;
  // reading stops as soon as it would pass, whatever the ids repeat.
  if (ids.size() > kMostCards) return {"", kTooLong};
  std::vector<std::string> pieces, pasted;
  size_t joined = 0;
  for (const std::string& each : ids) {
    store::Item card;
    if (!history.Get(each, &card)) continue;
    std::string piece = pieceOf(card);
    if (!piece.empty()) {
      pieces.push_back(fillBlanks(piece, std::nullopt));
      joined += pieces.back().size() + (pieces.size() > 1 ? 1 : 0);
      if (joined > kTextLimit) return {"", kTooLong};
    }
    pasted.push_back(card.ID);
  }
  for (const std::string& id : pasted) history.Note(kPasted, id);
  if (pieces.empty()) return {"", "Those cards have no text to join."};
  platWrite(CB_WRITE_TEXT, tools::joinLines(pieces), "", "", "", "");
  return {finishPaste(state, PasteFrom::Card), ""};
}

}  // namespace app
