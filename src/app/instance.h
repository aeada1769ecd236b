// One running program per data folder: an advisory lock (flock) on the data
// folder itself, held until the process ends. Nothing inside the folder
// takes part, so no file removed, replaced or linked there lets a second
// program in.
#pragma once
#include <string>

namespace app {

// Takes the lock of the data folder. False when another process holds it.
// A folder where no lock can be taken (a file system without locks, say)
// does not stop the start. A later call in the same process gives up the
// lock it took before.
bool claimDataDir(const std::string& dir);

}  // namespace app
