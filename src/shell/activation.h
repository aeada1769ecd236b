// The activation token of the last request from another start of the
// program (a desktop that runs `vantory --toggle` for a key passes one) or
// of a portal's shortcut: the panel it opens shows with it, so that the
// compositor lets it take the keyboard. Main thread.
#pragma once
#include <string>

namespace shell {

// In place of the one before; empty for none.
void giveActivationToken(const std::string& token);
// The token, once: taking it leaves none.
std::string takeActivationToken();

}  // namespace shell
