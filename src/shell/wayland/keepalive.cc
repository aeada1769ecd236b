#include "shell/wayland/keepalive.h"

namespace wayland {

void keepSelected(KeepAlive* keep, Selected which) {
  keep->selections++;
  // Another client's copy is unknown until read: were its owner to leave
  // before, the copy before it is not what the clipboard held.
  if (which == Selected::kOthers) keep->known = false;
}

void keepKnown(KeepAlive* keep) { keep->known = true; }

uint64_t keepMark(const KeepAlive& keep) { return keep.selections; }

bool keepOffersAgain(KeepAlive* keep, uint64_t mark, const Copy& last) {
  if (mark != keep->selections || !keep->known || !keepsAlive(last)) return false;
  keep->offeredAt = keep->selections;
  return true;
}

bool keepAnswered(KeepAlive* keep) {
  if (keep->offeredAt == 0) return true;
  // Our own selection is the one after the empty one; any more between
  // were another client's.
  bool alone = keep->selections == keep->offeredAt + 1;
  keep->offeredAt = 0;
  return alone;
}

}  // namespace wayland
