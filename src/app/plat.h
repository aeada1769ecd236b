// The core's wrappers of the native half's operations: core strings in,
// malloc'd NUL-terminated copies across, returned buffers copied and freed.
#pragma once
#include <cstdint>
#include <string>

namespace app {

struct Picture {
  std::string png;  // empty when the file could not be read or decoded
  int32_t width = 0;
  int32_t height = 0;
};

void platPanelShow(const std::string& url, const std::string& script, int32_t height);
void platMenuTitle(int32_t tag, const std::string& title);
void platShowWindow(const std::string& url);
void platOpenURL(const std::string& url);
void platAlert(const std::string& message);
void platWrite(int32_t kind, const std::string& text, const std::string& imagePath,
               const std::string& rtfPath, const std::string& htmlPath, const std::string& files);
std::string platOCR(const std::string& path);
Picture platPNGFromFile(const std::string& path);
std::string platAIStatus();
std::string platAIRun(const std::string& instructions, const std::string& text);

}  // namespace app
