#include "shell/desktop.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace desktop {

namespace {

// The module's two entry points (shell/linux/loop.cc).
using ChooseFn = bool (*)(int argc, char** argv);
using ClaimFn = bool (*)(const char* dataFolder);
ClaimFn claim = nullptr;

std::string programFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  // The binary was replaced while running: its folder is still the one.
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe.substr(0, exe.find_last_of('/'));
}

// A build keeps the module beside the program; an installed program finds
// it under its library folder.
void* openModule(std::string* errors) {
  std::string folder = programFolder();
  for (const std::string& path : {folder + "/vantory-desktop.so",
                                  folder + "/../" VANTORY_MODULE_DIR "/vantory-desktop.so"}) {
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *errors += std::string("\n  ") + dlerror();
  }
  return nullptr;
}

}  // namespace

bool choose(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (std::string(argv[i]) == "--headless") return false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  std::string errors;
  void* module = openModule(&errors);
  auto start = module ? reinterpret_cast<ChooseFn>(dlsym(module, "vantoryDesktopChoose")) : nullptr;
  claim = module ? reinterpret_cast<ClaimFn>(dlsym(module, "vantoryDesktopClaimInstance")) : nullptr;
  if (!start || !claim) {
    if (errors.empty()) errors = " It is neither beside the program nor in ../" VANTORY_MODULE_DIR ".";
    std::fprintf(stderr, "Vantory: the desktop module vantory-desktop.so could not be loaded; "
                 "running without the desktop.%s\n", errors.c_str());
    return false;
  }
  return start(argc, argv);
}

bool claimInstance(const std::string& dataFolder) {
  return !claim || claim(dataFolder.c_str());
}

}  // namespace desktop
