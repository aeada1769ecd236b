// The program's modules: shared objects it loads only when their work is
// needed (the desktop backend, pictures and text recognition), so that a
// start does not pay for the libraries behind them.
#pragma once
#include <string>

namespace shell {

// The program's own path, where its modules are looked for; once, at
// start-up, before a module loads. Until then: the working folder.
void findModulesBeside(const std::string& program);
// Loads the module of that file name: beside the program (a build), else in
// the library folder of its prefix (installed). Null when neither loads;
// errors then gets the loader's reasons, one per line.
void* openModule(const std::string& name, std::string* errors);

}  // namespace shell
