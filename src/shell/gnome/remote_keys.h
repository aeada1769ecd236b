// Keystrokes through the desktop portal's RemoteDesktop interface, keyboard
// only: the user is asked once, and the restore token the portal gives is
// kept (owner-only) so that a later start is not asked again. Keys go by
// key symbol, so the desktop finds them in the user's own layout. Where the
// user refused or no portal offers it, nothing is sent: the card stays on
// the clipboard for the user to paste.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gnome {

enum class KeyAccess {
  kUnasked,  // no session yet; the first paste asks (or a kept token restores)
  kAllowed,  // a session is open
  kRefused,  // the user said no; not asked again until the next start
  kAbsent,   // no portal offers keystrokes
};

// Where the restore token is kept; before any other call.
void keepRestoreTokenIn(const std::string& path);
// Any thread: what is known, without asking.
KeyAccess keyAccess();
// Any thread but the main one: opens the session when none is (asking the
// user the first time, unless a kept token spares it); whether keys can be
// sent now.
bool openKeySession();
// Any thread but the main one: presses the keys `held` (key symbols, in
// order), then `key`, and lets go of them in reverse. False when no session
// is open or the portal refused the keys.
bool pressChord(const std::vector<uint32_t>& held, uint32_t key);

}  // namespace gnome
