// The API's request record, decoded strictly from the JSON body, and the
// actions' entry points that the dispatcher calls.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core.h"

namespace server {

// Members that are absent stay empty; members not listed are ignored.
struct apiRequest {
  std::string What;
  std::string ID;
  std::string Q;
  bool Pinned = false;
  std::string Board;
  std::optional<std::map<std::string, std::string>> Fill;
  std::vector<std::string> IDs;
  std::string Key;
  nlohmann::json Value;  // any JSON value; null when absent
  std::string Word;
  std::string Name;
};

// The largest request body the API reads, in bytes.
constexpr size_t kMaxBody = 1048576;

// Decodes a body holding one JSON object (or null) into *req. Each listed
// member must have its type (null counts as absent); unknown members are
// ignored. Returns false for an empty body, text that is not JSON, a body
// over kMaxBody, a value that is not an object and a member of the wrong
// type.
bool decodeRequest(std::string_view body, apiRequest* req);

// The settings action (kind "set"): changes one setting. Returns the notice
// and the failure for the reply writer.
app::Outcome setAction(app::State& state, const apiRequest& req);

}  // namespace server
