/*
 * Tests desktopOf on pairs of environment and globals, the sway and Hyprland bind and unbind text
 * for three chords, the refusal of program paths that cannot pass the quoting, and sway's IPC
 * framing and reply reading.
 */
#include "shell/wayland/binds.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>

namespace wayland {
namespace {

TEST(DesktopOf, TheCompositorsGlobalsFirstThenTheEnvironment) {
  const std::vector<std::string> wlroots = {"wl_seat", "zwlr_data_control_manager_v1"};
  struct Case {
    Environment environment;
    std::vector<std::string> globals;
    Desktop desktop;
  } cases[] = {
      {{"/run/user/1000/sway-ipc.sock", "", "sway"}, wlroots, Desktop::kSway},
      // sway offers KDE's decoration protocol as well
      {{"/run/user/1000/sway-ipc.sock", "", ""},
       {"wl_seat", "org_kde_kwin_server_decoration_manager"},
       Desktop::kSway},
      {{"", "a1b2", "Hyprland"}, {"wl_seat", "hyprland_toplevel_export_manager_v1"},
       Desktop::kHyprland},
      // a sway socket inherited into another desktop's session
      {{"/run/user/1000/sway-ipc.sock", "", "KDE"}, {"wl_seat", "org_kde_plasma_shell"},
       Desktop::kKDE},
      {{"/run/user/1000/sway-ipc.sock", "", ""}, {"hyprland_focus_grab_manager_v1"},
       Desktop::kHyprland},
      {{"", "", "ubuntu:GNOME"}, {"wl_seat"}, Desktop::kGNOME},
      {{"", "", ""}, {"gtk_shell1"}, Desktop::kGNOME},
      {{"", "", "KDE"}, {}, Desktop::kKDE},
      {{"", "", "sway"}, {}, Desktop::kSway},
      {{"", "", "hyprland"}, {}, Desktop::kHyprland},
      {{"", "", "labwc:wlroots"}, wlroots, Desktop::kOther},
      {{"", "", "GNOME-Flashback"}, {}, Desktop::kOther},
  };
  // Globals decide first: a sway socket with Plasma's shell global gives KDE, while KWin's
  // decoration global alone leaves sway; "labwc:wlroots" matches no rule and gives kOther.
  for (const Case& c : cases)
    EXPECT_EQ(desktopOf(c.environment, c.globals), c.desktop)
        << c.environment.currentDesktop << " " << c.globals.size();
}

// The command line every binding case wraps.
const std::vector<std::string> kToggle = {"/usr/bin/vantory", "--toggle"};

TEST(Bindings, SwayAndHyprlandCommandsOfAChord) {
  struct Case {
    Accelerator accelerator;
    std::string combo, bind, unbind, hyprland;
  } cases[] = {
      {{XKB_KEY_v, {.shift = true, .super = true}}, "Mod4+Shift+v",
       "bindsym --no-repeat Mod4+Shift+v \"exec '/usr/bin/vantory' '--toggle'\"",
       "unbindsym Mod4+Shift+v", "SUPER SHIFT,v,exec,'/usr/bin/vantory' '--toggle'"},
      {{XKB_KEY_space, {.control = true, .alt = true}}, "Ctrl+Mod1+space",
       "bindsym --no-repeat Ctrl+Mod1+space \"exec '/usr/bin/vantory' '--toggle'\"",
       "unbindsym Ctrl+Mod1+space", "CTRL ALT,space,exec,'/usr/bin/vantory' '--toggle'"},
      {{XKB_KEY_grave, {}}, "grave",
       "bindsym --no-repeat grave \"exec '/usr/bin/vantory' '--toggle'\"", "unbindsym grave",
       ",grave,exec,'/usr/bin/vantory' '--toggle'"},
  };
  // The modifiers come out in each function's own fixed order whatever the chord, and the
  // unmodified grave shows Hyprland's leading comma.
  for (const Case& c : cases) {
    EXPECT_EQ(swayCombo(c.accelerator), c.combo);
    EXPECT_EQ(swayBind(c.accelerator, kToggle), c.bind);
    EXPECT_EQ(swayUnbind(c.accelerator), c.unbind);
    EXPECT_EQ(hyprlandBind(c.accelerator, kToggle),
              (std::vector<std::string>{"hyprctl", "keyword", "bind", c.hyprland}));
  }
  Accelerator board = {XKB_KEY_1, {.control = true, .alt = true}};
  // Unbinding carries only the chord, "CTRL ALT,1", with no exec part.
  EXPECT_EQ(hyprlandUnbind(board),
            (std::vector<std::string>{"hyprctl", "keyword", "unbind", "CTRL ALT,1"}));
}

TEST(Bindings, AProgramPathThatCannotPassSafelyIsRefused) {
  Accelerator chord = {XKB_KEY_v, {.super = true}};
  // Spaces, semicolons, commas and brackets pass in quotes (sway was seen
  // to run such paths); quotes, backslashes and dollars do not.
  EXPECT_EQ(swayBind(chord, {"/home/a b/x;y,z[1]/vantory", "--toggle"}),
            "bindsym --no-repeat Mod4+v \"exec '/home/a b/x;y,z[1]/vantory' '--toggle'\"");
  // Each path holds one refused byte: a single quote, a double quote, a backslash, a dollar, a
  // newline or a tab, the last two being control characters.
  for (const char* path : {"/home/it's/vantory", "/home/a\"b/vantory", "/home/a\\b/vantory",
                           "/home/$mod/vantory", "/home/a\nexit/vantory", "/home/a\tb/vantory"}) {
    EXPECT_EQ(swayBind(chord, {path, "--toggle"}), "") << path;
    EXPECT_TRUE(hyprlandBind(chord, {path, "--toggle"}).empty()) << path;
  }
  // The comma that sway passes in quotes above is refused by Hyprland alone.
  EXPECT_TRUE(hyprlandBind(chord, {"/home/a,b/vantory", "--toggle"}).empty());
}

TEST(SwayIPC, MessagesAndReplies) {
  std::string message = swayMessage(kSwayRunCommand, "nop");
  // The 14-byte header and the 3 bytes of "nop".
  ASSERT_EQ(message.size(), kSwayHeaderSize + 3);
  EXPECT_EQ(message.substr(0, 6), "i3-ipc");
  // type starts at 99, so reading kSwayRunCommand (0) proves swayHeader wrote it.
  uint32_t length = 0, type = 99;
  ASSERT_TRUE(swayHeader(message.substr(0, kSwayHeaderSize), &length, &type));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(type, kSwayRunCommand);
  EXPECT_EQ(message.substr(kSwayHeaderSize), "nop");
  // Wrong magic fails, and so does a 10-byte header that is too short.
  EXPECT_FALSE(swayHeader("i3-ipX" + message.substr(6, 8), &length, &type));
  EXPECT_FALSE(swayHeader(message.substr(0, 10), &length, &type));

  struct Case {
    std::string reply;
    bool ok;
    std::string error;
  } cases[] = {
      {R"([{"success": true}])", true, ""},
      {R"([{"success": true}, {"success": true}])", true, ""},
      {R"([{"success": true}, {"success": false, "parse_error": true,
           "error": "Unknown/invalid command 'bindsim'"}])",
       false, "Unknown/invalid command 'bindsim'"},
      {R"([{"success": false}])", false, "sway refused the command"},
      {"[]", false, "sway gave no answer to the command"},
      {"not json", false, "sway gave no answer to the command"},
  };
  for (const Case& c : cases) {
    // error starts empty and is written only on failure, so the successful cases expect "".
    std::string error;
    EXPECT_EQ(swayCommandsSucceeded(c.reply, &error), c.ok) << c.reply;
    EXPECT_EQ(error, c.error) << c.reply;
  }
}

}  // namespace
}  // namespace wayland
