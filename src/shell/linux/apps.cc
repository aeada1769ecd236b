/*
 * Matches a window's WM_CLASS to a desktop entry, first by StartupWMClass across all entries and
 * then by id.
 */
#include "shell/linux/apps.h"

#include <algorithm>

namespace desktop {
namespace {

// Lowers only ASCII, so the result never depends on the locale and other bytes stay as they are.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return s;
}

bool sameName(const std::string& a, const std::string& b) {
  // An empty field never matches, so an entry without a StartupWMClass cannot match an empty
  // class.
  return !a.empty() && lower(a) == lower(b);
}

const DesktopEntry* find(const std::vector<DesktopEntry>& entries, const std::string& instance,
                         const std::string& windowClass, std::string DesktopEntry::*field) {
  for (const DesktopEntry& entry : entries)
    if (sameName(entry.*field, windowClass) || sameName(entry.*field, instance)) return &entry;
  return nullptr;
}

}  // namespace

platform::Application applicationOf(const std::string& instance, const std::string& windowClass,
                                    const std::vector<DesktopEntry>& entries) {
  if (windowClass.empty() && instance.empty()) return {};
  const DesktopEntry* entry = find(entries, instance, windowClass, &DesktopEntry::startupWMClass);
  if (!entry) entry = find(entries, instance, windowClass, &DesktopEntry::id);
  if (entry) return {entry->name, entry->id};
  std::string name = windowClass.empty() ? instance : windowClass;
  // Example: "XTerm" with no entry gives the name "XTerm" and the identifier "xterm".
  return {name, lower(name)};
}

}  // namespace desktop
