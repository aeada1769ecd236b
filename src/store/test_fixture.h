// A gtest fixture for the store's tests: a fresh data folder, a store on it
// with a clock the test sets, and local time fixed to UTC+3 so that local
// dates and ids differ from UTC ones.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/store.h"

namespace store {

class StoreTest : public ::testing::Test {
 protected:
  // 2025-01-31 06:45:12 UTC, 09:45:12 local.
  static constexpr int64_t kNoon = 1738305912;
  static constexpr int64_t kDay = 86400;

  void SetUp() override {
    setZone("XST-3");
    char tmpl[] = "/tmp/vantory-store-XXXXXX";
    dir = mkdtemp(tmpl);
    reopen();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static void setZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

  // A fresh store on the same folder, with the test's clock.
  void reopen() {
    std::string err;
    s = Store::Open(dir, &err);
    ASSERT_TRUE(s) << err;
    s->Now = [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); };
  }

  static Item text(const std::string& t, const std::string& app = "",
                   const std::string& bundle = "") {
    Item c;
    c.Kind = "text";
    c.Text = t;
    c.App = app;
    c.Bundle = bundle;
    c.Sig = Sig("text", t);
    return c;
  }

  // Adds a text card and returns its id.
  std::string add(const std::string& t, bool pinned = false) {
    auto c = s->Add({}, text(t));
    EXPECT_TRUE(c);
    if (pinned) s->TogglePin(c->ID);
    return c->ID;
  }

  // Every card's text, front first.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const Item& c : s->Search("", false, "", 0).items) out.push_back(c.Text);
    return out;
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& name, const std::string& data) const {
    std::ofstream(path(name), std::ios::binary) << data;
  }
  int mode(const std::string& name) const {
    struct stat st;
    return stat(path(name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }

  // Whether the changed mark is set: a save then writes history.json.
  bool changed() {
    std::filesystem::remove_all(path("history.json"));
    EXPECT_EQ(s->Save(), "");
    return exists("history.json");
  }

  std::string dir;
  int64_t now = kNoon;
  std::unique_ptr<Store> s;
};

}  // namespace store
