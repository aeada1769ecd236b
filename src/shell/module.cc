/*
 * Finds and loads the program's shared-object modules: findModulesBeside keeps the program's
 * folder in programFolder, where openModule looks first, then in a sibling library folder.
 */
#include "shell/module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace shell {

namespace {

std::string programFolder = ".";

}  // namespace

void findModulesBeside(const std::string& program) {
  size_t slash = program.find_last_of('/');
  // A path without a slash, such as a bare program name, keeps the working folder ".".
  programFolder = slash == std::string::npos ? "." : program.substr(0, slash);
}

void* openModule(const std::string& name, std::string* errors) {
  for (const std::string& path :
       {programFolder + "/" + name, programFolder + "/../" VANTORY_MODULE_DIR "/" + name}) {
    // A missing file adds no error, so errors only gathers dlopen failures of files that exist.
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *errors += std::string("\n  ") + dlerror();
  }
  if (errors->empty())
    *errors = "\n  " + name + " is neither beside the program nor in ../" VANTORY_MODULE_DIR ".";
  return nullptr;
}

}  // namespace shell
