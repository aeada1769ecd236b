/*
 * Checks applicationOf against a fixed list of entries, covering a match by StartupWMClass, by id,
 * by the class alone and by the instance alone.
 */
#include "shell/linux/apps.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

// "firefox-esr" has a StartupWMClass that differs only in case, and the text editor has none, so
// it can match only by its id.
const std::vector<DesktopEntry> kEntries = {
    {"org.gnome.TextEditor", "Text Editor", ""},
    {"firefox-esr", "Firefox ESR", "Firefox-esr"},
    {"code", "Visual Studio Code", "Code"},
    {"org.kde.konsole", "Konsole", "konsole"},
};

TEST(ApplicationOf, MatchesEntriesByWindowClassThenIdElseUsesTheClass) {
  struct Case {
    std::string instance, windowClass;
    std::string name, id;
  } cases[] = {
      {"Navigator", "firefox-esr", "Firefox ESR", "firefox-esr"},  // StartupWMClass, any case
      {"code", "Code", "Visual Studio Code", "code"},              // StartupWMClass
      {"konsole", "konsole", "Konsole", "org.kde.konsole"},        // StartupWMClass
      {"org.gnome.TextEditor", "Org.gnome.TextEditor", "Text Editor",
       "org.gnome.TextEditor"},                        // id
      {"xterm", "XTerm", "XTerm", "xterm"},            // no entry
      {"clip_owner", "", "clip_owner", "clip_owner"},  // only an instance
      {"", "", "", ""},                                // no class at all
  };
  // The window class labels each failure; the case with an instance only is the one whose class is
  // empty.
  for (const Case& c : cases) {
    platform::Application app = applicationOf(c.instance, c.windowClass, kEntries);
    EXPECT_EQ(app.name, c.name) << c.windowClass;
    EXPECT_EQ(app.id, c.id) << c.windowClass;
  }
}

}  // namespace
}  // namespace desktop
