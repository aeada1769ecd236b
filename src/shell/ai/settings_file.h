// A settings file for tests in a fresh temporary folder, holding the model
// server's two settings; removed with its folder at the end.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace cbai {

struct SettingsFile {
  SettingsFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantory-ai-XXXXXX").string();
    folder = mkdtemp(tmpl.data()) ? tmpl : "";
    path = folder + "/settings.json";
  }
  ~SettingsFile() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  void write(const std::string& server, const std::string& model) {
    std::ofstream(path) << nlohmann::json{{"ai", true}, {"aiServer", server}, {"aiModel", model}}.dump(2);
  }

  std::string folder;
  std::string path;
};

}  // namespace cbai
