// The local server: the page at "/", card pictures under "/img/" and the
// JSON API under "/api/", on 127.0.0.1 at a port the system chooses, each
// request checked for the access key and the server's own Host.
#pragma once
#include <string>

#include "app/state.h"

namespace server {

// Listens, makes the access key (or takes VYR_TEST_KEY in automation
// mode, writing the address to VYR_TEST_ADDR_FILE), starts serving on a
// background task and returns the page address. On failure returns "" and
// the reason in *err. Call once, after the data folder and the store are
// ready; the server runs until the process ends and serves on state, which
// must live as long. Sets the state's automation mode and key.
std::string startServer(app::State& state, std::string* err);

// True when a equals b, compared in time that does not depend on where
// they differ.
bool sameKey(const std::string& a, const std::string& b);

}  // namespace server
