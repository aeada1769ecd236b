// What the core asked of the native half, as it asked it, for the simulated
// backend's tests (sim.h). Kept only after keep(), which the simulated
// backend calls when it is made. Any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace asked {

struct Write {  // a cbWrite
  int32_t kind = 0;
  std::string text, imagePath, rtfPath, htmlPath, files;
};

struct PanelShow {  // a cbPanelShow
  std::string url, script;
  int32_t height = 0;
};

struct Record {
  std::vector<Write> writes;
  std::vector<PanelShow> panelShows;
  std::vector<std::string> windowShows;       // cbShowWindow's addresses
  std::map<int32_t, std::string> menuTitles;  // cbMenuTitle: tag to last title
  int32_t icon = -1;                          // the last cbIcon, -1 before any
};

void keep();
// Applies a change to the record, when it is kept.
void note(const std::function<void(Record*)>& change);
Record copy();
void forget();  // back to an empty record

}  // namespace asked
