// The API's request record, decoded strictly from the JSON body, and the
// actions' entry points that the dispatcher calls.
#pragma once
#include <map>
#include <optional>
#include <string>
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

// The settings action (kind "set"): changes one setting. Returns the notice
// and the failure for the reply writer.
app::Outcome setAction(const apiRequest& req);

}  // namespace server
