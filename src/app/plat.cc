/*
 * Each wrapper copies its core strings into malloc'd NUL-terminated buffers, calls the matching
 * bridge operation and frees the buffers once the call returns. Strings the native half returns
 * are copied into core strings and freed, and a null is read as empty.
 */
#include "app/plat.h"

#include <cstdlib>
#include <cstring>

#include "bridge.h"

namespace app {

namespace {

// A malloc'd NUL-terminated copy for the native half; a text with a NUL in
// it arrives cut there. Null (read as empty) when memory runs out.
char* cstr(const std::string& s) {
  // One byte more for the terminator, so an empty string gives a one-byte "".
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// Copies a string the native half returned and frees it.
std::string take(char* p) {
  if (p == nullptr) return "";
  // The copy stops at the first NUL.
  std::string s(p);
  std::free(p);
  return s;
}

}  // namespace

void platPanelShow(const std::string& url, const std::string& script, int32_t height) {
  char* a = cstr(url);
  char* b = cstr(script);
  cbPanelShow(a, b, height);
  // Freed right after the call, so each buffer lasts only for that call.
  std::free(a);
  std::free(b);
}

void platMenuTitle(int32_t tag, const std::string& title) {
  char* a = cstr(title);
  cbMenuTitle(tag, a);
  std::free(a);
}

void platShowWindow(const std::string& url) {
  char* a = cstr(url);
  cbShowWindow(a);
  std::free(a);
}

void platOpenURL(const std::string& url) {
  char* a = cstr(url);
  cbOpenURL(a);
  std::free(a);
}

void platAlert(const std::string& message) {
  char* a = cstr(message);
  cbAlert(a);
  std::free(a);
}

void platWrite(int32_t kind, const std::string& text, const std::string& imagePath,
               const std::string& rtfPath, const std::string& htmlPath, const std::string& files) {
  char* a = cstr(text);
  char* b = cstr(imagePath);
  char* c = cstr(rtfPath);
  char* d = cstr(htmlPath);
  char* e = cstr(files);
  cbWrite(kind, a, b, c, d, e);
  std::free(a);
  std::free(b);
  std::free(c);
  std::free(d);
  std::free(e);
}

std::string platOCR(const std::string& path) {
  char* a = cstr(path);
  char* result = cbOCR(a);
  std::free(a);
  return take(result);
}

Picture platPNGFromFile(const std::string& path) {
  char* a = cstr(path);
  void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t len = cbPNGFromFile(a, &data, &width, &height);
  std::free(a);
  Picture pic;
  // A zero or negative length or a null buffer leaves an empty picture of size 0 by 0.
  if (len >= 1 && data != nullptr) {
    pic.png.assign(static_cast<const char*>(data), static_cast<size_t>(len));
    pic.width = width;
    pic.height = height;
  }
  // Freed on every path, whether or not the bytes were used.
  std::free(data);
  return pic;
}

std::string platAIStatus() { return take(cbAIStatus()); }

std::string platAIRun(const std::string& instructions, const std::string& text) {
  char* a = cstr(instructions);
  char* b = cstr(text);
  char* result = cbAIRun(a, b);
  std::free(a);
  std::free(b);
  return take(result);
}

}  // namespace app
