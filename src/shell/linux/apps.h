// Which application a window belongs to: its WM_CLASS matched against the
// installed desktop entries. Pure, any thread.
#pragma once
#include <string>
#include <vector>

#include "shell/platform.h"

namespace desktop {

struct DesktopEntry {
  std::string id;              // the desktop id without ".desktop"
  std::string name;            // its display name
  std::string startupWMClass;  // empty when it names none
};

// The application of a window of that WM_CLASS (instance and class). An
// entry matches by StartupWMClass, else by its id, either against the class
// or the instance, ignoring case; it gives the display name and its id as
// the identifier. Without a match the name is the class and the identifier
// the class in lower case. No class, no application.
platform::Application applicationOf(const std::string& instance, const std::string& windowClass,
                                    const std::vector<DesktopEntry>& entries);

}  // namespace desktop
