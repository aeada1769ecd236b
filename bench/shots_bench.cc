// The screenshot folders and pictures: listing folders that hold 10,000
// files (target: median under 20 ms), one pass of the loop over them when
// every file has been seen, turning a 1920×1080 screenshot into PNG, and
// recognising the text in it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core.h"
#include "app/test_state.h"
#include "app/shots.h"
#include "bridge.h"
#include "shell/sim/sim.h"
#include "shell/testdata/text_picture.h"

namespace {

namespace fs = std::filesystem;

// A home folder whose Desktop and screenshot folder hold files, and a data
// folder with a store, removed at the end.
class Home {
 public:
  explicit Home(int files) {
    char tmpl[] = "/tmp/vantory-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    home = dir + "/home";
    setenv("HOME", home.c_str(), 1);
    for (const char* var : {"XDG_DESKTOP_DIR", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"}) unsetenv(var);
    fs::create_directories(home + "/Desktop");
    fs::create_directories(home + "/Pictures/Screenshots");
    for (int i = 0; i < files; i++) {
      std::string name = (i % 2 ? "Screenshot 2026-03-05 at 09." : "notes-") + std::to_string(i) + ".png";
      std::ofstream(home + (i % 4 == 3 ? "/Pictures/Screenshots/" : "/Desktop/") + name) << "x";
    }
    app::resetState(core, dir + "/data");
    sim::startMainLoop();
  }
  ~Home() {
    core.history.reset();
    fs::remove_all(dir);
  }
  std::string dir, home;
  app::State& core = app::testState();
};

void BM_ShotFiles10000(benchmark::State& state) {
  Home home(10000);
  for (auto _ : state) benchmark::DoNotOptimize(app::shotFiles(home.core));
}
BENCHMARK(BM_ShotFiles10000)->Unit(benchmark::kMillisecond);

void BM_ShotPassAllSeen10000(benchmark::State& state) {
  Home home(10000);
  std::unordered_set<std::string> seen;
  for (std::string& path : app::shotFiles(home.core)) seen.insert(std::move(path));
  for (auto _ : state) app::shotPass(home.core, &seen, false);
}
BENCHMARK(BM_ShotPassAllSeen10000)->Unit(benchmark::kMillisecond);

// A 1920×1080 screenshot with twenty lines of text.
std::string screenshot(const std::string& dir) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; i++)
    lines.push_back("Line " + std::to_string(i) + " of the quarterly report draft, invoice " +
                    std::to_string(4800 + i));
  std::string path = dir + "/Screenshot 1920x1080.png";
  std::ofstream(path, std::ios::binary) << testdata::textPicture(lines, 1920, 1080);
  return path;
}

void BM_PNGFromFile1080p(benchmark::State& state) {
  Home home(0);
  std::string path = screenshot(home.dir);
  for (auto _ : state) {
    void* data = nullptr;
    int32_t w = 0, h = 0;
    benchmark::DoNotOptimize(cbPNGFromFile(path.c_str(), &data, &w, &h));
    std::free(data);
  }
}
BENCHMARK(BM_PNGFromFile1080p)->Unit(benchmark::kMillisecond);

void BM_Recognise1080p(benchmark::State& state) {
  Home home(0);
  std::string path = screenshot(home.dir);
  for (auto _ : state) {
    char* text = cbOCR(path.c_str());
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
}
BENCHMARK(BM_Recognise1080p)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
