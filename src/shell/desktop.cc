#include "shell/desktop.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/module.h"

namespace desktop {

namespace {

// The module's two entry points (shell/linux/loop.cc).
using ChooseFn = bool (*)(const char* program, const char* dataFolder);
using ClaimFn = bool (*)(const char* dataFolder);
ClaimFn claim = nullptr;

}  // namespace

bool choose(const StartUp& startUp) {
  shell::findModulesBeside(startUp.program);
  for (int i = 1; i < startUp.argc; i++)
    if (std::string(startUp.argv[i]) == "--headless") return false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  std::string errors;
  void* module = shell::openModule("vantory-desktop.so", &errors);
  auto start = module ? reinterpret_cast<ChooseFn>(dlsym(module, "vantoryDesktopChoose")) : nullptr;
  claim = module ? reinterpret_cast<ClaimFn>(dlsym(module, "vantoryDesktopClaimInstance")) : nullptr;
  if (!start || !claim) {
    std::fprintf(stderr, "Vantory: the desktop module could not be loaded; running without the desktop.%s\n",
                 errors.c_str());
    return false;
  }
  return start(startUp.program.c_str(), startUp.dataFolder.c_str());
}

bool claimInstance(const std::string& dataFolder) {
  return !claim || claim(dataFolder.c_str());
}

}  // namespace desktop
