#include "app/keeping.h"

#include <cstdio>
#include <mutex>

#include "app/core.h"

namespace app {
namespace {

std::mutex mu;
std::string failures[2];  // the last failure of each file, guarded by mu

const char* nameOf(Saved what) { return what == Saved::History ? "history" : "settings"; }

}  // namespace

void noteSave(Saved what, const std::string& err) {
  std::string& last = failures[static_cast<int>(what)];
  std::lock_guard<std::mutex> lock(mu);
  if (err == last) return;
  if (err.empty())
    std::fprintf(stderr, "Vantory saved the %s again.\n", nameOf(what));
  else
    std::fprintf(stderr, "Vantory could not save the %s (%s) and tries again.\n", nameOf(what),
                 err.c_str());
  last = err;
}

bool failing(Saved what) {
  std::lock_guard<std::mutex> lock(mu);
  return !failures[static_cast<int>(what)].empty();
}

std::vector<std::string> warnings() {
  std::vector<std::string> out;
  std::string damaged = damagedHistory();
  if (!damaged.empty()) out.push_back(damaged);
  std::lock_guard<std::mutex> lock(mu);
  if (!failures[0].empty())
    out.push_back("Vantory cannot save your history (" + failures[0] +
                  "). It keeps trying; until it can, what you copy is lost when Vantory ends.");
  if (!failures[1].empty())
    out.push_back("Vantory cannot save your settings (" + failures[1] +
                  "). It keeps trying; until it can, changes to them are lost when Vantory ends.");
  return out;
}

std::string damagedHistory() {
  if (!history || history->Damaged().empty()) return "";
  return "Vantory could not read all of its history: the file was damaged. It kept it as " +
         dataDir + "/" + history->Damaged() + " and goes on with the cards it could read.";
}

}  // namespace app
