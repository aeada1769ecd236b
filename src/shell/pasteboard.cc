// The clipboard: each new copy of another program goes to the core
// (goClip) with its kind, forms, application and mark; cbWrite puts a card
// back. Our own writes are never captured.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge.h"
#include "shell/asked.h"
#include "shell/uris.h"
#include "shell/native.h"
#include "shell/picture.h"
#include "shell/platform.h"

namespace shell {
namespace {

const char* const kPictureExtensions[] = {"png",  "jpg",  "jpeg", "gif", "heic",
                                          "heif", "tiff", "tif",  "bmp", "webp"};
// HTML at least this long is not searched for a table.
const size_t kTableSearchLimit = 4 * 1024 * 1024;

struct Picture {
  std::string png;
  int width = 0;
  int height = 0;
};

// The copy's form of that type; null when it has none.
const std::string* formOf(const platform::Copy& copy, const char* type) {
  for (const platform::Form& form : copy.forms)
    if (form.type == type) return &form.bytes;
  return nullptr;
}

bool pictureFile(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (ext.empty()) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  for (const char* known : kPictureExtensions)
    if (ext == known) return true;
  return false;
}

// Spreadsheets by application id: the Mac's bundle ids, and on Linux the
// desktop ids (or, without a desktop entry, window classes) of native,
// Flatpak and Snap installs.
const char* const kSpreadsheets[] = {"com.microsoft.Excel", "com.apple.iWork.Numbers",
                                     "libreoffice-calc",    "libreoffice_calc",
                                     "gnumeric",            "org.gnome.Gnumeric",
                                     "org.kde.calligrasheets"};
const char* const kSpreadsheetPrefixes[] = {"org.libreoffice", "org.openoffice"};

bool fromSpreadsheet(const std::string& app) {
  for (const char* id : kSpreadsheets)
    if (app == id) return true;
  for (const char* prefix : kSpreadsheetPrefixes)
    if (app.rfind(prefix, 0) == 0) return true;
  return false;
}

bool holdsTable(const std::string* html) {
  return html && !html->empty() && html->size() < kTableSearchLimit &&
         html->find("<table") != std::string::npos;
}

// A buffer's length across the bridge; 0 (absent) for one too long to say.
int32_t length(const std::string& bytes) {
  return bytes.size() > static_cast<size_t>(INT32_MAX) ? 0 : static_cast<int32_t>(bytes.size());
}

const void* pointer(const std::string& bytes) { return length(bytes) > 0 ? bytes.data() : nullptr; }

void sendPicture(const Picture& picture, const std::string& files,
                 const platform::Application& app, int32_t mark) {
  goClip(CB_CLIP_PICTURE, "", pointer(picture.png), length(picture.png), picture.width,
         picture.height, nullptr, 0, nullptr, 0, files.c_str(), app.name.c_str(), app.id.c_str(),
         mark);
}

// Copied files: one picture file becomes a picture, anything else files.
void readFiles(const std::vector<std::string>& paths, const platform::Application& app,
               int32_t mark) {
  std::string files;
  for (const std::string& path : paths) files += (files.empty() ? "" : "\n") + path;
  Picture picture;
  std::string bytes;
  if (paths.size() == 1 && pictureFile(paths[0]) && readWhole(paths[0], &bytes) &&
      pngFromBytes(bytes, &picture.png, &picture.width, &picture.height) && !picture.png.empty()) {
    sendPicture(picture, files, app, mark);
    return;
  }
  goClip(CB_CLIP_FILES, "", nullptr, 0, 0, 0, nullptr, 0, nullptr, 0, files.c_str(),
         app.name.c_str(), app.id.c_str(), mark);
}

// Text with its formatted versions, then a picture; a picture that came
// with the text of cells is marked as such.
void readContent(const platform::Copy& copy, const platform::Application& app, int32_t mark) {
  const std::string* text = formOf(copy, platform::kPlainText);
  Picture picture;
  if (const std::string* png = formOf(copy, platform::kPNG)) {
    picture.png = *png;
    std::string unused;
    pngFromBytes(picture.png, &unused, &picture.width, &picture.height);
  } else {
    // Any other picture is turned into PNG.
    for (const platform::Form& form : copy.forms)
      if (form.type.rfind("image/", 0) == 0 &&
          pngFromBytes(form.bytes, &picture.png, &picture.width, &picture.height))
        break;
  }
  int32_t cells = CB_MARK_NONE;
  if (text && !text->empty()) {
    const std::string* rtf = formOf(copy, platform::kRTF);
    const std::string* html = formOf(copy, platform::kHTML);
    if ((fromSpreadsheet(app.id) || holdsTable(html)) && !picture.png.empty())
      cells = CB_MARK_CELLS;
    std::string none;
    const std::string& r = rtf ? *rtf : none;
    const std::string& h = html ? *html : none;
    goClip(CB_CLIP_TEXT, text->c_str(), nullptr, 0, 0, 0, pointer(r), length(r), pointer(h),
           length(h), "", app.name.c_str(), app.id.c_str(), mark);
  }
  if (!picture.png.empty()) sendPicture(picture, "", app, mark != CB_MARK_NONE ? mark : cells);
}

std::vector<std::string> split(const std::string& joined) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('\n', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) pieces.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The forms of a card: its files that still exist and its picture, or its
// text with the formatted versions that can be read.
std::vector<platform::Form> formsOf(int32_t kind, const std::string& text,
                                    const std::string& imagePath, const std::string& rtfPath,
                                    const std::string& htmlPath, const std::string& files) {
  std::vector<platform::Form> forms;
  if (kind == CB_WRITE_PICTURE || kind == CB_WRITE_FILES) {
    std::vector<std::string> paths;
    for (const std::string& path : split(files)) {
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) paths.push_back(path);
    }
    if (!paths.empty()) forms.push_back({platform::kURIList, uris::listOf(paths)});
    std::string png;
    if (kind == CB_WRITE_PICTURE && imageFromFile(imagePath, &png))
      forms.push_back({platform::kPNG, png});
  } else if (kind == CB_WRITE_TEXT) {
    std::string rtf, html;
    if (!rtfPath.empty() && readWhole(rtfPath, &rtf)) forms.push_back({platform::kRTF, rtf});
    if (!htmlPath.empty() && readWhole(htmlPath, &html)) forms.push_back({platform::kHTML, html});
    forms.push_back({platform::kPlainText, text});
  }
  return forms;
}

}  // namespace
}  // namespace shell

namespace platform {

// Copied files win over any text that came along.
void copied(const Copy& copy) {
  if (copy.ours) return;
  int32_t mark = copy.concealed  ? CB_MARK_CONCEALED
                 : copy.selected ? CB_MARK_SELECTION
                                 : CB_MARK_NONE;
  Application app = workspace().frontApplication();
  const std::string* list = shell::formOf(copy, kURIList);
  std::vector<std::string> paths = list ? uris::pathsOf(*list) : std::vector<std::string>();
  if (!paths.empty())
    shell::readFiles(paths, app, mark);
  else
    shell::readContent(copy, app, mark);
}

}  // namespace platform

extern "C" void cbWrite(int32_t kind, const char* text, const char* imagePath, const char* rtfPath,
                        const char* htmlPath, const char* files) {
  asked::Write write = {kind, shell::copyOf(text), shell::copyOf(imagePath),
                        shell::copyOf(rtfPath), shell::copyOf(htmlPath), shell::copyOf(files)};
  asked::note([&](asked::Record* r) { r->writes.push_back(write); });
  // The files are read here, on the calling thread; the main thread only
  // hands the forms over.
  std::vector<platform::Form> forms = shell::formsOf(write.kind, write.text, write.imagePath,
                                                     write.rtfPath, write.htmlPath, write.files);
  platform::sync([&] { platform::clipboard().write(forms); });
}
