// GNOME's keybinding settings in memory: what we add runs the program, the
// user's own entries stay, and removing takes only ours away.
#include "shell/gnome/keybinding.h"

#include <X11/keysym.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The list schema's "custom-keybindings" key holds entry paths; the entry schema is relocatable
// and is read at one of those paths.
const char* const kList = "org.gnome.settings-daemon.plugins.media-keys";
const char* const kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// The path under which the expectations below find what addToggleKeybinding writes; kUsers stands
// for a user's entry that must survive.
const char* const kOurs = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/vantory/";
const char* const kUsers = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

class Keybinding : public testing::Test {
 protected:
  // Runs once before any SetUp, so every GSettings the tests make lives in memory and the
  // desktop's real settings are never touched.
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }
  void SetUp() override {
    // An assert in SetUp ends the test when the schemas are not installed.
    ASSERT_TRUE(gnome::keybindingsAvailable()) << "GNOME's keybinding settings are not installed";
    // The strv must end with a null pointer.
    const gchar* users[] = {kUsers, nullptr};
    GSettings* list = g_settings_new(kList);
    g_settings_set_strv(list, "custom-keybindings", users);
    g_object_unref(list);
  }

  // The list in its stored order, so the expectations below also check where our path lands.
  std::vector<std::string> listed() {
    GSettings* list = g_settings_new(kList);
    gchar** values = g_settings_get_strv(list, "custom-keybindings");
    std::vector<std::string> paths;
    for (gchar** v = values; *v; v++) paths.push_back(*v);
    g_strfreev(values);
    g_object_unref(list);
    return paths;
  }

  std::string entry(const char* key) {
    GSettings* settings = g_settings_new_with_path(kEntry, kOurs);
    gchar* value = g_settings_get_string(settings, key);
    std::string s = value;
    g_free(value);
    g_object_unref(settings);
    return s;
  }
};

TEST_F(Keybinding, AddedOnceRunsTheProgramAndRemovedLeavesTheUsersOwn) {
  EXPECT_FALSE(gnome::hasToggleKeybinding());
  const platform::Accelerator chord = {XK_v, platform::kSuper | platform::kAlt};
  ASSERT_TRUE(gnome::addToggleKeybinding("/opt/my apps/it's/vantory", chord));
  // Adding a second time must rewrite the entry, not list its path twice.
  ASSERT_TRUE(gnome::addToggleKeybinding("/opt/my apps/it's/vantory", chord));
  EXPECT_EQ(listed(), (std::vector<std::string>{kUsers, kOurs}));
  EXPECT_TRUE(gnome::hasToggleKeybinding());
  EXPECT_EQ(entry("name"), "Vantory");
  // The chord was built as kSuper | kAlt, yet Alt comes first: the modifiers follow their own
  // fixed order.
  EXPECT_EQ(entry("binding"), "<Alt><Super>v");
  // GNOME splits the command as a shell would: the path comes back whole.
  gchar** words = nullptr;
  // The space and apostrophe in the path check the command's quoting.
  ASSERT_TRUE(g_shell_parse_argv(entry("command").c_str(), nullptr, &words, nullptr));
  EXPECT_STREQ(words[0], "/opt/my apps/it's/vantory");
  EXPECT_STREQ(words[1], "--toggle");
  EXPECT_EQ(words[2], nullptr);
  g_strfreev(words);

  gnome::removeToggleKeybinding();
  EXPECT_EQ(listed(), (std::vector<std::string>{kUsers}));
  EXPECT_FALSE(gnome::hasToggleKeybinding());
  EXPECT_EQ(entry("command"), "");
}

TEST_F(Keybinding, AKeyWithoutANameIsNotWritten) {
  // This keysym has no name, so nothing may be written, and the user's list must stay as SetUp
  // left it.
  EXPECT_FALSE(gnome::addToggleKeybinding("/usr/bin/vantory", {0x12345678, platform::kControl}));
  EXPECT_EQ(listed(), (std::vector<std::string>{kUsers}));
}

}  // namespace
