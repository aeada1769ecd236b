// Pasting on the core side, up to the pasteboard write and the panel hiding
// (both handed to the simulated main thread and waited for): one card with
// its RTF and HTML forms, and a hundred cards joined into one text. Pasting
// on select is off, so the 140 ms before the keystroke is not measured.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core.h"
#include "app/paste.h"
#include "data_folder.h"

namespace {

std::string addText(app::State& core, const std::string& text, const store::Blobs& blobs) {
  store::Item card;
  card.Kind = "text";
  card.Text = text;
  for (const auto& [form, bytes] : blobs) card.Rich.push_back(form);
  card.Sig = store::Sig("text", text);
  return core.history->Add(blobs, card)->ID;
}

// The simulated pasteboard keeps every write; forget them now and then.
void forgetWrites(benchmark::State& state) {
  if (state.iterations() % 1000 != 999) return;
  state.PauseTiming();
  sim::reset();
  state.ResumeTiming();
}

void BM_PasteRichCard(benchmark::State& state) {
  DataFolder folder([](app::Settings& s) { s.PasteOnSelect = false; });
  std::string text(4000, 'w');
  std::string id = addText(folder.core, text, {{"rtf", "{\\rtf1 " + text + "}"}, {"html", "<p>" + text + "</p>"}});
  for (auto _ : state) {
    app::Outcome out = app::paste(folder.core, id, false, std::nullopt, {});
    benchmark::DoNotOptimize(out);
    forgetWrites(state);
  }
}
BENCHMARK(BM_PasteRichCard)->Unit(benchmark::kMicrosecond);

void BM_PasteMany100(benchmark::State& state) {
  DataFolder folder([](app::Settings& s) { s.PasteOnSelect = false; });
  std::vector<std::string> ids;
  for (int i = 0; i < 100; i++)
    ids.push_back(addText(folder.core, "card " + std::to_string(i) + " on {date}: " + std::string(200, 'x'), {}));
  for (auto _ : state) {
    app::Outcome out = app::paste(folder.core, "", false, std::nullopt, ids);
    benchmark::DoNotOptimize(out);
    forgetWrites(state);
  }
}
BENCHMARK(BM_PasteMany100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
