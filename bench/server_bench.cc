// The local server under load, over real loopback HTTP: a list of 300
// cards with 5,000 and 100,000 cards in the history, the state snapshot, and
// 16 clients at once mixing list, state and pin for 10 seconds.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core.h"
#include "app/test_state.h"
#include "server/server.h"
#include "store/store.h"

namespace {

const char kKey[] = "bench-key-0123456789abcdef0123456789";

struct World {
  std::string dir;
  int port = 0;
  std::unique_ptr<store::Store> parked;  // the store not in the core's state
  int inPlace = 5000;                     // cards in the store in place
  std::vector<std::string> ids;                // of the small store
};

// A history.json of n text cards of about 300 bytes from 40 applications.
std::unique_ptr<store::Store> makeStore(const std::string& dir, int n, std::vector<std::string>* ids) {
  std::filesystem::create_directories(dir);
  nlohmann::json cards = nlohmann::json::array();
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  for (int i = 0; i < n; i++) {
    std::string text = "Card " + std::to_string(i) + ": ";
    while (text.size() < 300) text += "the quick brown fox jumps over the lazy dog ";
    std::string sig = store::Sig("text", text);
    char id[32];
    std::snprintf(id, sizeof id, "20240101%06d-%s", i % 1000000, sig.substr(0, 8).c_str());
    cards.push_back({{"id", id},
                     {"kind", "text"},
                     {"text", text},
                     {"app", "App " + std::to_string(i % 40)},
                     {"bundle", "com.example.app" + std::to_string(i % 40)},
                     {"ts", now - i},
                     {"uses", i % 97 == 0 ? i % 7 : 0},
                     {"sig", sig}});
    if (ids) ids->push_back(id);
  }
  std::ofstream(dir + "/history.json") << cards.dump();
  std::string err;
  auto s = store::Store::Open(dir, &err);
  if (!s) std::fprintf(stderr, "open %s: %s\n", dir.c_str(), err.c_str());
  return s;
}

World* made = nullptr;  // the world, once a benchmark asked for it

World& world() {
  static World* w = [] {
    auto* w = made = new World();
    char tmpl[] = "/tmp/vantory-bench-XXXXXX";
    w->dir = mkdtemp(tmpl);
    app::State& core = app::testState();
    core.history = makeStore(w->dir + "/small", 5000, &w->ids);
    w->parked = makeStore(w->dir + "/large", 100000, nullptr);
    core.dataDir = w->dir + "/small";
    setenv("VYR_TEST_KEY", kKey, 1);
    std::string err;
    std::string page = server::startServer(core, &err);
    if (page.empty()) std::fprintf(stderr, "startServer: %s\n", err.c_str());
    size_t colon = page.find(':', 7);
    w->port = std::stoi(page.substr(colon + 1));
    return w;
  }();
  return *w;
}

// Puts the store with n cards in place; the server reads the state's and
// the other store waits in parked.
void useStore(int n) {
  World& w = world();
  if (n == w.inPlace) return;
  std::swap(app::testState().history, w.parked);
  w.inPlace = n;
}

httplib::Client client() {
  httplib::Client c("127.0.0.1", world().port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);
  c.set_default_headers({{"X-VYR-Key", kKey}, {"Host", "127.0.0.1:" + std::to_string(world().port)}});
  c.set_read_timeout(30, 0);
  return c;
}

bool good(const httplib::Result& r) {
  return r && r->status == 200 && r->body.find("\"ok\":true") != std::string::npos;
}

void BM_List(benchmark::State& state) {
  useStore(static_cast<int>(state.range(0)));
  httplib::Client c = client();
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = c.Post("/api/list", "{}", "application/json");
    if (!good(r)) return state.SkipWithError("list failed");
    bytes = r->body.size();
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_List)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_State(benchmark::State& state) {
  useStore(static_cast<int>(state.range(0)));
  httplib::Client c = client();
  for (auto _ : state) {
    auto r = c.Post("/api/state", "{}", "application/json");
    if (!good(r)) return state.SkipWithError("state failed");
  }
}
BENCHMARK(BM_State)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 16 clients, each on its own connection, for 10 seconds: list, state and
// pin in turn. Every reply must be a 200 with ok true.
void BM_Mixed16(benchmark::State& state) {
  useStore(5000);
  const std::vector<std::string>& ids = world().ids;
  std::mutex mu;
  std::vector<double> ms;
  std::atomic<int64_t> errors{0};
  for (auto _ : state) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::thread> clients;
    for (int t = 0; t < 16; t++) {
      clients.emplace_back([&, t] {
        httplib::Client c = client();
        std::vector<double> mine;
        for (size_t i = static_cast<size_t>(t); std::chrono::steady_clock::now() < end; i++) {
          auto start = std::chrono::steady_clock::now();
          bool ok;
          switch (i % 3) {
            case 0: ok = good(c.Post("/api/list", "{}", "application/json")); break;
            case 1: ok = good(c.Post("/api/state", "{}", "application/json")); break;
            default:
              ok = good(c.Post("/api/do",
                               nlohmann::json{{"what", "pin"}, {"id", ids[(i * 7919) % ids.size()]}}.dump(),
                               "application/json"));
          }
          if (!ok) errors++;
          mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::lock_guard<std::mutex> lock(mu);
        ms.insert(ms.end(), mine.begin(), mine.end());
      });
    }
    for (auto& c : clients) c.join();
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))]; };
  state.counters["requests"] = static_cast<double>(ms.size());
  state.counters["errors"] = static_cast<double>(errors.load());
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  std::printf("16 clients, 10 s: %zu requests, %lld errors, p50 %.2f ms, p99 %.2f ms\n", ms.size(),
              static_cast<long long>(errors.load()), at(0.50), at(0.99));
  if (errors.load() > 0) state.SkipWithError("some requests failed");
}
BENCHMARK(BM_Mixed16)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (made) std::filesystem::remove_all(made->dir);
  std::fflush(nullptr);
  // The server serves until the process ends; leave without running the
  // destructors its threads may still use.
  std::_Exit(0);
}
