#include "store/test_fixture.h"

namespace store {

bool operator==(const Stats& a, const Stats& b) {
  return a.CopiedToday == b.CopiedToday && a.PastedToday == b.PastedToday &&
         a.Copied7 == b.Copied7 && a.Pasted7 == b.Pasted7 && a.CopiedAll == b.CopiedAll &&
         a.PastedAll == b.PastedAll;
}

std::ostream& operator<<(std::ostream& os, const Stats& s) {
  return os << s.CopiedToday << "/" << s.PastedToday << " " << s.Copied7 << "/" << s.Pasted7 << " "
            << s.CopiedAll << "/" << s.PastedAll;
}

namespace {

TEST_F(StoreTest, DayCountsAndTheirSummary) {
  EXPECT_EQ(s->Stats(), Stats{});
  // Day offsets from today and the copies and pastes counted on each.
  struct Event {
    int day, copies, pastes;
  } events[] = {{-7, 1, 2}, {-6, 10, 20}, {0, 100, 200}, {2, 1000, 2000}};
  for (const Event& e : events) {
    now = kNoon + e.day * kDay;
    for (int i = 0; i < e.copies; i++) s->Note(0, "");
    for (int i = 0; i < e.pastes; i++) s->Note(1, "gone");
  }
  now = kNoon;
  EXPECT_EQ(s->Stats(), (Stats{100, 200, 1110, 2220, 1111, 2222}));
  // 09:45 local is still the day before in UTC-11: the dates are local.
  setZone("YST11");
  EXPECT_EQ(s->Stats(), (Stats{0, 0, 1111, 2222, 1111, 2222}));
  setZone("XST-3");

  add("a");
  s->Clear(true);
  EXPECT_EQ(s->Stats(), (Stats{100, 200, 1110, 2220, 1111, 2222}));
  ASSERT_EQ(s->Save(), "");
  EXPECT_EQ(
      read("stats.json"),
      R"({"2025-01-24":[1,2],"2025-01-25":[10,20],"2025-01-31":[100,200],"2025-02-02":[1000,2000]})");
}

TEST_F(StoreTest, TheWeekFollowsTheCalendar) {
  // Just after the change to summer time, six times 24 hours back is still
  // seven calendar days back.
  setZone("CET-1CEST,M3.5.0,M10.5.0/3");
  now = 1743373800;  // 2025-03-31 00:30 CEST
  s->Note(0, "");
  now -= 6 * kDay;  // 2025-03-24 23:30 CET
  s->Note(0, "");
  now += 3600;  // 2025-03-25 00:30 CET
  s->Note(0, "");
  now = 1743373800;
  Stats st = s->Stats();
  EXPECT_EQ(st.CopiedToday, 1);
  EXPECT_EQ(st.Copied7, 2);
  EXPECT_EQ(st.CopiedAll, 3);
}

TEST_F(StoreTest, PastesCountForTheCard) {
  std::string a = add("a"), b = add("b");
  s->Note(1, a);
  s->Note(1, a);
  s->Note(0, "");
  Item card;
  s->Get(a, &card);
  EXPECT_EQ(card.Uses, 2);
  s->Get(b, &card);
  EXPECT_EQ(card.Uses, 0);
  EXPECT_EQ(s->Stats().PastedToday, 2);
  EXPECT_EQ(s->Stats().CopiedToday, 1);
}

TEST_F(StoreTest, HugeStoredCountsDoNotWrap) {
  write("stats.json",
        R"({"2025-01-30":[9223372036854775807,1],"2025-01-31":[9223372036854775807,1]})");
  reopen();
  Stats st = s->Stats();
  EXPECT_EQ(st.CopiedAll, INT64_MAX);
  EXPECT_EQ(st.PastedAll, 2);
}

}  // namespace
}  // namespace store
