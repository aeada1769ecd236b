// The pasteboard on the X CLIPBOARD selection.
#include <gtk/gtk.h>

#include "shell/linux/backend.h"
#include "shell/linux/parts.h"
#include "shell/picture.h"

namespace platform {

int64_t LinuxDesktop::changeCount() { return 0; }

std::vector<std::string> LinuxDesktop::types() { return {}; }

bool LinuxDesktop::readData(const std::string& type, std::string* bytes) { return false; }

bool LinuxDesktop::readString(std::string* text) { return false; }

std::vector<std::string> LinuxDesktop::fileURLs() { return {}; }

void LinuxDesktop::clearContents() {}

void LinuxDesktop::setData(const std::string& type, const std::string& bytes) {}

void LinuxDesktop::setString(const std::string& text) {}

Image LinuxDesktop::loadImage(const std::string& path) {
  Image image;
  std::string bytes;
  int width = 0, height = 0;
  if (shell::readWhole(path, &bytes) && shell::pngFromBytes(bytes, &image.bytes, &width, &height))
    image.loaded = true;
  return image;
}

void LinuxDesktop::writeObjects(const std::vector<std::string>& fileURLs, const Image* image) {}

void LinuxDesktop::onPasteboardChange(std::function<void()> handler) {}

}  // namespace platform

namespace desktop {

void handOverClipboard() {}

}  // namespace desktop
