/*
 * Maps pasteboard types to X selection targets and converts between local paths and the two forms
 * copied files take on the clipboard. readableTypes and targetsOf are static tables built on first
 * use, while the path functions rely on GLib's URI helpers.
 */
#include "shell/linux/targets.h"

#include <glib.h>

#include <map>

#include "shell/platform.h"

namespace desktop {

const char* const kPasswordHintTarget = "x-kde-passwordManagerHint";
const char* const kPasswordHintSecret = "secret";
const char* const kURIListTarget = "text/uri-list";
const char* const kGnomeFilesTarget = "x-special/gnome-copied-files";

const std::vector<std::string>& readableTypes() {
  static const std::vector<std::string> types = {platform::kPlainText, platform::kRTF,
                                                 platform::kHTML,      platform::kPNG,
                                                 platform::kTIFF,      platform::kFileURL};
  return types;
}

const std::vector<std::string>& targetsOf(const std::string& type) {
  static const std::map<std::string, std::vector<std::string>> targets = {
      {platform::kPlainText, {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}},
      {platform::kRTF, {"text/rtf", "application/rtf"}},
      {platform::kHTML, {"text/html"}},
      {platform::kPNG, {"image/png"}},
      {platform::kTIFF, {"image/tiff"}},
      {platform::kFileURL, {kURIListTarget}},
  };
  static const std::vector<std::string> none;
  auto found = targets.find(type);
  // A type with no entry gets the shared empty list, so callers can loop over the result without
  // checking for it.
  return found == targets.end() ? none : found->second;
}

bool legacyTextTarget(const std::string& target) { return target == "STRING" || target == "TEXT"; }

std::vector<std::string> pathsOfURIList(const std::string& list) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(list.c_str());
  // g_uri_list_extract_uris skips # comment lines; a URI that g_filename_from_uri cannot turn into
  // a local path gives null and is left out.
  for (gchar** uri = uris; uri && *uri; uri++) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path) paths.push_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

std::string uriListOf(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // A path GLib cannot turn into a file URI, such as a relative one, is skipped instead of
    // failing the whole list.
    if (!uri) continue;
    list += std::string(uri) + "\r\n";
    g_free(uri);
  }
  return list;
}

std::string gnomeFilesOf(const std::vector<std::string>& paths) {
  // With no paths the form is just "copy"; URIs follow with bare newlines and no trailing one,
  // unlike the CRLF-ended lines of uriListOf.
  std::string form = "copy";
  for (const std::string& path : paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) continue;
    form += "\n" + std::string(uri);
    g_free(uri);
  }
  return form;
}

}  // namespace desktop
