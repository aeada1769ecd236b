// The API's kinds: do (the history actions), set, full, list and state.
//
// Actions hold appLock only while they read or change the settings, the
// paste stack or the collecting flag, never across a call into the store,
// the native half or another package, and never while the reply is written.
#pragma once
#include <string>

#include "app/core.h"
#include "server/reply.h"
#include "server/request.h"

namespace server {

// Runs the kind (the path after "/api/") and writes the reply into *body.
// False, with nothing written, for a kind that does not exist.
bool serveAPI(app::State& state, const std::string& kind, const apiRequest& req, std::string* body);

// The history action named by req.What; adds its members to *r. The test
// actions are there only in automation mode.
app::Outcome doAction(app::State& state, const apiRequest& req, Reply* r);

}  // namespace server
