#include "shell/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include "app/login.h"

namespace shell {

namespace {

std::string programFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return ".";
  std::string err;
  std::string exe = app::livePath(std::string(path, static_cast<size_t>(n)), &err);
  if (exe.empty()) return ".";
  return exe.substr(0, exe.find_last_of('/'));
}

}  // namespace

void* openModule(const std::string& name, std::string* errors) {
  std::string folder = programFolder();
  for (const std::string& path :
       {folder + "/" + name, folder + "/../" VANTORY_MODULE_DIR "/" + name}) {
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *errors += std::string("\n  ") + dlerror();
  }
  if (errors->empty())
    *errors = "\n  " + name + " is neither beside the program nor in ../" VANTORY_MODULE_DIR ".";
  return nullptr;
}

}  // namespace shell
