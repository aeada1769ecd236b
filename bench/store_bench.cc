// The history store on generated histories of a realistic mix: mostly text
// cards of 20 to 2,000 bytes with a few up to 50 kB, a fifth pictures with
// recognised text, some files cards; some pinned, some pasted.
//
// Search is measured beside a raw substring scan over the same lower-cased
// bytes; the counter x_raw is the ratio of the two (search / raw scan).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/codec.h"
#include "store/disk.h"
#include "store/store.h"
#include "store/text.h"

#include "add_new.h"

namespace {

using store::Item;
using store::Store;
using Clock = std::chrono::steady_clock;

// Each card's TS is this value plus its number n, and open() fixes the store's clock ten million
// seconds past it, so card ages come out the same on every run.
constexpr int64_t kStart = 1700000000;

// Builds cards from a seeded mt19937, so a given seed always yields the same vocabulary and the
// same sequence of cards.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng(seed) {
    const char* syllables[] = {"ka", "lo", "mi",  "ter", "an",  "sel", "po", "ru", "ve", "dis",
                               "or", "ne", "qua", "bri", "sto", "al",  "em", "ux", "fa", "gre"};
    // Each word is one to four of the twenty syllables; one word in ten gets its first byte
    // lowered by 32, which turns the leading lower-case ASCII letter into a capital.
    for (int i = 0; i < 3000; i++) {
      std::string w;
      int n = 1 + static_cast<int>(rng() % 4);
      for (int j = 0; j < n; j++) w += syllables[rng() % 20];
      if (rng() % 10 == 0) w[0] = static_cast<char>(w[0] - 32);  // some capitals
      vocabulary.push_back(w);
    }
    // The non-ASCII words go last, at the highest indexes, which words() picks least often.
    vocabulary.insert(vocabulary.end(), {"Größe", "café", "naïve", "Ärger", "ÉTÉ", "данные"});
  }

  // Roughly Zipf-distributed words, lines now and then.
  std::string words(size_t bytes) {
    std::string s;
    while (s.size() < bytes) {
      // With u uniform in [0, 1), pow(V, u) runs from 1 to V, so index i comes up with probability
      // near 1/(i+1); e.g. with V = 3,006 and u = 0.5, pow gives about 54.8 and i is 53.
      double u = std::uniform_real_distribution<double>(0, 1)(rng);
      size_t i = static_cast<size_t>(std::pow(vocabulary.size(), u)) - 1;
      // About one separator in twelve is a newline.
      if (!s.empty()) s += rng() % 12 == 0 ? '\n' : ' ';
      s += vocabulary[i % vocabulary.size()];
    }
    return s;
  }

  // Log-uniform between lo and hi.
  size_t size(double lo, double hi) {
    // Uniform in log space, so e.g. size(20, 2000) at the midpoint of the logs gives exp((ln 20 +
    // ln 2000) / 2) = 200 bytes.
    double u = std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng);
    return static_cast<size_t>(std::exp(u));
  }

  Item card(int64_t n) {
    static const char* apps[][2] = {
        {"Safari", "com.apple.Safari"},         {"Mail", "com.apple.mail"},
        {"Xcode", "com.apple.dt.Xcode"},        {"Notes", "com.apple.Notes"},
        {"Slack", "com.tinyspeck.slackmacgap"}, {"Terminal", "com.apple.Terminal"}};
    Item c;
    // pick in 0 to 999 chooses the kind: below 200 a picture (below 60 of those a screenshot), 200
    // to 239 a files card, and the rest text, with 240 to 254 the long texts of 2,000 to 50,000
    // bytes.
    int pick = static_cast<int>(rng() % 1000);
    auto& app = apps[rng() % 6];
    c.App = app[0];
    c.Bundle = app[1];
    if (pick < 200) {
      c.Kind = "image";
      c.W = 1280;
      c.H = 800;
      c.OCR = words(size(20, 600));
      if (pick < 60) {
        c.Shot = true;
        c.App = "Screenshot";
        c.Bundle = "";
        c.Files = {"/Users/me/Desktop/Screenshot " + std::to_string(n) + ".png"};
      }
    } else if (pick < 240) {
      c.Kind = "files";
      for (int i = 0, m = 1 + static_cast<int>(rng() % 3); i < m; i++)
        c.Files.push_back("/Users/me/Documents/" + words(size(5, 40)) + ".pdf");
    } else {
      c.Kind = "text";
      c.Text = pick < 255 ? words(size(2000, 50000)) : words(size(20, 2000));
      if (pick % 10 == 0) c.Rich = {"rtf", "html"};
    }
    // Non-text cards are signed on their kind and n, so each gets its own signature; text cards
    // are signed on their text.
    std::string content = c.Kind == "text" ? c.Text : c.Kind + std::to_string(n);
    c.Sig = store::Sig(c.Kind, content);
    c.TS = kStart + n;
    // The ID joins 20230000000000 + n with the first eight characters of the signature.
    c.ID = std::to_string(20230000000000 + n) + "-" + c.Sig.substr(0, 8);
    c.Pinned = rng() % 50 == 0;
    c.Uses = n % 37 == 0 ? n % 5 + 1 : 0;  // some cards were pasted
    return c;
  }

  std::mt19937 rng;
  std::vector<std::string> vocabulary;
};

// A data folder with a generated history.json, newest card first.
struct History {
  std::string dir;
  std::vector<Item> cards;
  std::vector<std::string> lowered;  // each card's searchable text, lower-cased
};

std::vector<std::string> folders;

// Generated once per n and kept in the static map; the seed is n, so a given size always gives the
// same cards, and each folder is recorded for main to remove.
const History& history(int64_t n) {
  static std::map<int64_t, History> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  History& h = made[n];
  char tmpl[] = "/tmp/vantory-bench-XXXXXX";
  h.dir = mkdtemp(tmpl);
  folders.push_back(h.dir);
  Generator g(static_cast<uint32_t>(n));
  // Counting n down to 0 puts the highest TS first, so the file and lowered are newest first.
  for (int64_t i = n - 1; i >= 0; i--) h.cards.push_back(g.card(i));
  // The JSON array is written by hand with appendCard, and lowered is filled in the same order for
  // rawScan.
  std::string file = "[";
  for (const Item& c : h.cards) {
    if (file.size() > 1) file += ',';
    store::appendCard(&file, c);
    h.lowered.push_back(store::searchText(c));
  }
  file += ']';
  store::writeFile(h.dir + "/history.json", file, false);
  return h;
}

// Any failure to open aborts the run; Now is fixed so that results depending on the current time
// do not drift between runs.
std::unique_ptr<Store> open(const std::string& dir) {
  std::string err;
  auto s = Store::Open(dir, &err);
  if (!s) abort();
  s->Now = [] {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kStart + 10000000));
  };
  return s;
}

// One store per size, shared by BM_Search, BM_Save, BM_SaveUnchanged and BM_Summaries; whatever an
// earlier benchmark did to it stays for those run after.
Store& opened(int64_t n) {
  static std::map<int64_t, std::unique_ptr<Store>> stores;
  auto& s = stores[n];
  if (!s) s = open(history(n).dir);
  return *s;
}

// Picked by the second argument: the empty query, one non-ASCII word from the vocabulary's tail,
// and two words.
const char* kQueries[] = {"", "Ärger", "kalo vepo"};

// The same words looked for in the same lowered bytes with the same
// substring search, without the store.
int64_t rawScan(const History& h, const std::vector<std::string>& words) {
  // Counts the cards holding every word, stopping at the first word missing from a card.
  int64_t total = 0;
  for (const std::string& text : h.lowered) {
    bool all = true;
    for (const std::string& w : words)
      if (!store::contains(text, w)) {
        all = false;
        break;
      }
    total += all;
  }
  return total;
}

void BM_Search(benchmark::State& state) {
  int64_t n = state.range(0);
  const char* query = kQueries[state.range(1)];
  Store& s = opened(n);
  const History& h = history(n);
  std::vector<std::string> words = store::queryWords(query);
  double searchTime = 0, rawTime = 0;
  int64_t total = 0;
  for (auto _ : state) {
    // Only the Search call is timed for the result through SetIterationTime; the raw scan below is
    // timed on its own and left out of it.
    auto t0 = Clock::now();
    store::SearchResult r = s.Search(query, false, "", 300);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(r);
    total = r.total;
    double secs = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(secs);
    searchTime += secs;
    // The empty query has no words, so there is no raw scan and no x_raw counter.
    if (!words.empty()) {
      t0 = Clock::now();
      benchmark::DoNotOptimize(rawScan(h, words));
      rawTime += std::chrono::duration<double>(Clock::now() - t0).count();
    }
  }
  state.counters["matches"] = static_cast<double>(total);
  if (rawTime > 0) state.counters["x_raw"] = searchTime / rawTime;
  state.SetLabel(std::string("\"") + query + "\"");
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{5000, 100000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  Store& s = opened(state.range(0));
  for (auto _ : state) {
    // The change is made untimed so that each timed Save has something to write.
    state.PauseTiming();
    s.Note(0, "");
    state.ResumeTiming();
    if (!s.Save().empty()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_Save)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveUnchanged(benchmark::State& state) {
  Store& s = opened(state.range(0));
  // One save first, outside the loop, so every timed save follows a save with no change in
  // between.
  s.Save();
  for (auto _ : state) benchmark::DoNotOptimize(s.Save());
}
BENCHMARK(BM_SaveUnchanged)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_Open(benchmark::State& state) {
  const History& h = history(state.range(0));
  for (auto _ : state) {
    auto s = open(h.dir);
    // Destroying the store is untimed, so only opening is measured.
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the state snapshot asks of the store with every reply.
void BM_Summaries(benchmark::State& state) {
  Store& s = opened(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Count());
    benchmark::DoNotOptimize(s.Top(5));
    benchmark::DoNotOptimize(s.Apps());
    benchmark::DoNotOptimize(s.Stats());
  }
}
BENCHMARK(BM_Summaries)->Arg(5000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A repeat of the oldest card: the longest walk and the longest move.
void BM_AddRepeat(benchmark::State& state) {
  const History& h = history(state.range(0));
  auto s = open(h.dir);
  // order mirrors the store's order, so each iteration adds the card that is currently oldest and
  // moves it to the front; with 5,000 cards, the first iteration adds card 0, the next card 1.
  std::deque<Item> order(h.cards.begin(), h.cards.end());
  for (auto _ : state) {
    Item again = order.back();
    order.pop_back();
    order.push_front(again);
    benchmark::DoNotOptimize(s->Add({}, std::move(again)));
  }
}
BENCHMARK(BM_AddRepeat)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A new text card.
void BM_AddNew(benchmark::State& state) {
  const History& h = history(state.range(0));
  auto s = open(h.dir);
  // A fixed seed, and the index appended to each text, make all 2,000 texts distinct, so none is a
  // repeat.
  Generator g(7);
  std::vector<Item> fresh;
  for (int i = 0; i < 2000; i++) {
    Item c;
    c.Kind = "text";
    c.Text = g.words(g.size(20, 2000)) + " " + std::to_string(i);
    c.App = "Notes";
    c.Bundle = "com.apple.Notes";
    c.Sig = store::Sig(c.Kind, c.Text);
    fresh.push_back(c);
  }
  addNewCards(state, *s, fresh);
}
BENCHMARK(BM_AddNew)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The generated folders are removed only after every benchmark has run.
  for (const std::string& dir : folders) std::filesystem::remove_all(dir);
  return 0;
}
