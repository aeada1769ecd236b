// make_history DIR N: writes the workload of N cards as DIR/history.json,
// making DIR (0700) when it is missing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/disk.h"
#include "workload.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_history DIR N\n", stderr);
    return 2;
  }
  std::string dir = argv[1];
  std::string err = store::makeDirs(dir);
  if (err.empty())
    err = store::writeFile(dir + "/history.json",
                           workload::historyJSON(workload::cards(std::atoll(argv[2]))), false);
  if (!err.empty()) {
    std::fprintf(stderr, "make_history: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
