// One pasteboard hand-over to a stored card, on the calling thread: goClip's
// copy, the rules, the signature, the blob file and the card at the front.
// Every iteration hands over new content, so that nothing is a repeat; the
// history is emptied between iterations, outside the timing.
//
// Targets: a 2 MiB text under 10 ms, an 8 MB PNG under 30 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/core.h"
#include "bridge.h"
#include "data_folder.h"

namespace {

std::string randomBytes(size_t n) {
  std::mt19937_64 rng(42);
  std::string s(n, '\0');
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t v = rng();
    for (int b = 0; b < 8; b++) s[i + b] = static_cast<char>(v >> (8 * b));
  }
  return s;
}

// Makes the content new for each iteration.
void stamp(std::string* s, uint64_t n) {
  for (int b = 0; b < 8; b++) (*s)[b] = static_cast<char>('a' + ((n >> (4 * b)) & 15));
}

void BM_TextClip(benchmark::State& state) {
  DataFolder folder([](app::Settings& s) { s.ReadPictures = false; });
  std::string text(2097152, 'w');
  for (size_t i = 80; i < text.size(); i += 81) text[i] = '\n';
  uint64_t n = 0;
  for (auto _ : state) {
    stamp(&text, n++);
    goClip(CB_CLIP_TEXT, text.c_str(), nullptr, 0, 0, 0, nullptr, 0, nullptr, 0, "", "Editor",
           "com.example.editor", CB_MARK_NONE);
    state.PauseTiming();
    folder.core.history->Clear(true);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextClip)->Unit(benchmark::kMillisecond);

void BM_PictureClip(benchmark::State& state) {
  DataFolder folder([](app::Settings& s) { s.ReadPictures = false; });
  std::string png = randomBytes(8000000);
  uint64_t n = 0;
  for (auto _ : state) {
    stamp(&png, n++);
    goClip(CB_CLIP_PICTURE, "", png.data(), static_cast<int32_t>(png.size()), 2000, 1000, nullptr,
           0, nullptr, 0, "/Users/me/Desktop/Screenshot 2025-01-31 at 09.45.12.png", "Preview",
           "com.apple.Preview", CB_MARK_NONE);
    state.PauseTiming();
    folder.core.history->Clear(true);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * png.size()));
}
BENCHMARK(BM_PictureClip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
