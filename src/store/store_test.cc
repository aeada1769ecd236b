/*
 * Checks the store's signatures, card ids, repeats, edits, removals, pruning and summaries against
 * a StoreTest fixture whose clock and time zone the tests set. Most tests add text cards through
 * the fixture's helpers, act on the store and read back the card list front first, or check the
 * data folder's files. The last test drives thousands of random operations and after each one
 * compares Count, Top and Apps with the same figures counted afresh from the whole card list.
 */
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>

#include "store/test_fixture.h"

namespace store {
namespace {

using Strings = std::vector<std::string>;

TEST(SigTest, KnownDigests) {
  // The expected values are fixed digests, so any change to how Sig hashes its kind and content
  // shows up here first.
  EXPECT_EQ(Sig("text", "abc"), "4ca8ae4f353a7a779caa4e3f");
  // SHA-256 of the five bytes "text:".
  EXPECT_EQ(Sig("text", ""), "1658fae457c16fc18f3f2d8e");
  // The kind takes part in the digest, so equal content under two kinds gives two signatures.
  EXPECT_NE(Sig("files", "abc"), Sig("text", "abc"));
}

TEST_F(StoreTest, NewCardGetsLocalTimeIdAndBlobFiles) {
  Item card = text("abc");
  card.Rich = {"rtf", "html"};
  auto got = s->Add({{"rtf", "{\\rtf1}"}, {"html", "<b>abc</b>"}}, card);
  ASSERT_TRUE(got);
  // The id is the local time of kNoon (09:45:12 at UTC+3) as year to second, then the first eight
  // characters of the card's signature.
  EXPECT_EQ(got->ID, "20250131094512-4ca8ae4f");
  EXPECT_EQ(got->TS, kNoon);
  // Each blob goes to blobs/<id>.<format>, holding the bytes given for that format.
  EXPECT_EQ(read("blobs/20250131094512-4ca8ae4f.rtf"), "{\\rtf1}");
  EXPECT_EQ(read("blobs/20250131094512-4ca8ae4f.html"), "<b>abc</b>");
  EXPECT_EQ(mode("blobs"), 0700);
  EXPECT_EQ(mode("blobs/20250131094512-4ca8ae4f.rtf"), 0600);
  Item stored;
  ASSERT_TRUE(s->Get(got->ID, &stored));
  EXPECT_EQ(stored.Rich, (Strings{"rtf", "html"}));
  EXPECT_FALSE(s->Get("nope", &stored));
  // A failed Get leaves the output item emptied, not holding the earlier card.
  EXPECT_EQ(stored.ID, "");
}

// A card with the same kind and signature as an earlier one reuses that card rather than adding
// another.
TEST_F(StoreTest, RepeatMovesTheEarlierCardToTheFront) {
  Item first = text("same", "Notes", "com.notes");
  first.Rich = {"rtf"};
  std::string id = s->Add({{"rtf", "one"}}, first)->ID;
  add("other");
  s->TogglePin(id);
  now += 100;
  Item again = text("same", "Mail", "com.mail");
  again.Rich = {"html"};
  auto got = s->Add({{"html", "two"}}, again);
  ASSERT_TRUE(got);
  // The repeat moves to the front even though the other card was added after it.
  EXPECT_EQ(texts(), (Strings{"same", "other"}));
  EXPECT_EQ(got->ID, id);
  EXPECT_EQ(got->TS, kNoon + 100);
  EXPECT_EQ(got->App, "Mail");
  EXPECT_EQ(got->Bundle, "com.mail");
  EXPECT_TRUE(got->Pinned);
  // The earlier card's formats and blob files stay; the repeat's html blob is never written.
  EXPECT_EQ(got->Rich, (Strings{"rtf"}));
  EXPECT_EQ(read("blobs/" + id + ".rtf"), "one");
  EXPECT_FALSE(exists("blobs/" + id + ".html"));

  // An application with no bundle replaces both; no application keeps both.
  got = s->Add({}, text("same", "Tool", ""));
  EXPECT_EQ(got->App, "Tool");
  EXPECT_EQ(got->Bundle, "");
  got = s->Add({}, text("same"));
  EXPECT_EQ(got->App, "Tool");

  // The same content as another kind is another card.
  Item files;
  files.Kind = "files";
  files.Files = {"same"};
  // Kind is compared as well as the signature, so this is a third card.
  files.Sig = Sig("text", "same");  // even with an equal signature
  s->Add({}, files);
  EXPECT_EQ(s->Count().first, 3);
}

TEST_F(StoreTest, FailedBlobWriteAddsNothing) {
  // A folder where the rtf file must go; the png (written first) is removed again.
  std::filesystem::create_directory(path("blobs/20250131094512-4ca8ae4f.rtf"));
  Item card = text("abc");
  EXPECT_FALSE(s->Add({{"png", "p"}, {"rtf", "r"}}, card));
  EXPECT_EQ(s->Count().first, 0);
  EXPECT_FALSE(exists("blobs/20250131094512-4ca8ae4f.png"));
  // Nothing is marked changed, so a save writes no history.json.
  EXPECT_FALSE(changed());
}

TEST_F(StoreTest, EditsAndTheChangedMark) {
  std::string a = add("a"), b = add("b");
  s->SetBoard(b, "Work");
  ASSERT_TRUE(changed());
  Item scratch;
  struct Case {
    const char* name;
    // Each case runs on the same store in turn, so the order matters: "drop" finds the board set
    // above and "drop again" finds none, and "delete" comes last because earlier cases use card a.
    std::function<bool(Store&)> op;  // the op's own result, true where it has none
    bool result, marks;
  } cases[] = {
      {"pin", [&](Store& s) { return s.TogglePin(a); }, true, true},
      {"pin missing", [](Store& s) { return s.TogglePin("x"); }, false, false},
      {"board missing", [](Store& s) { return s.SetBoard("x", "Work"); }, false, false},
      {"ocr", [&](Store& s) { return s.SetOCR(a, "words"); }, true, true},
      {"ocr missing", [](Store& s) { return s.SetOCR("x", "w"); }, false, false},
      {"drop other case", [](Store& s) { return s.DropBoard("work"), true; }, true, false},
      {"drop empty name", [](Store& s) { return s.DropBoard(""), true; }, true, false},
      {"drop", [](Store& s) { return s.DropBoard("Work"), true; }, true, true},
      {"drop again", [](Store& s) { return s.DropBoard("Work"), true; }, true, false},
      {"delete missing", [](Store& s) { return s.Delete("x"); }, false, false},
      {"get", [&](Store& s) { return s.Get(a, &scratch); }, true, false},
      {"summaries", [](Store& s) { return s.Count(), s.Top(5), s.Apps(), s.Stats(), true; }, true,
       false},
      {"search", [](Store& s) { return s.Search("a", false, "", 0), true; }, true, false},
      {"clear nothing", [](Store& s) { return s.Clear(false), true; }, true, false},
      {"prune nothing", [](Store& s) { return s.Prune(1, 5), true; }, true, false},
      {"note", [](Store& s) { return s.Note(0, ""), true; }, true, true},
      {"delete", [&](Store& s) { return s.Delete(a); }, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.op(*s), c.result) << c.name;
    // changed() saves, which clears the mark, so each case sees only its own mark.
    EXPECT_EQ(changed(), c.marks) << c.name;
  }
  Item card;
  ASSERT_TRUE(s->Get(b, &card));
  // SetBoard pinned the card, and dropping the board clears only the board.
  EXPECT_TRUE(card.Pinned);  // dropping its board leaves it pinned
  EXPECT_EQ(card.Board, "");
  EXPECT_FALSE(s->Get(a, &card));
}

// Putting a card on a board pins it; unpinning takes it off the board, and pinning again does not
// put it back.
TEST_F(StoreTest, PinningAndBoards) {
  std::string id = add("a");
  Item card;
  s->SetBoard(id, "Work");
  s->Get(id, &card);
  EXPECT_TRUE(card.Pinned);
  EXPECT_EQ(card.Board, "Work");
  s->TogglePin(id);
  s->Get(id, &card);
  EXPECT_FALSE(card.Pinned);
  EXPECT_EQ(card.Board, "");
  s->TogglePin(id);
  s->Get(id, &card);
  EXPECT_TRUE(card.Pinned);
  EXPECT_EQ(card.Board, "");
}

TEST_F(StoreTest, RemovalsTakeTheBlobFiles) {
  Item pic;
  pic.Kind = "image";
  pic.Sig = Sig("image", "png bytes");
  std::string picId = s->Add({{"png", "png bytes"}}, pic)->ID;
  Item rich = text("rich");
  rich.Rich = {"rtf", "html"};
  now++;
  std::string richId = s->Add({{"rtf", "r"}, {"html", "h"}}, rich)->ID;
  ASSERT_TRUE(exists("blobs/" + picId + ".png"));

  EXPECT_TRUE(s->Delete(picId));
  EXPECT_FALSE(exists("blobs/" + picId + ".png"));
  // keep returns how many cards it removed: here only the rich card is left, so 1.
  EXPECT_EQ(s->keep([](const Item&, int) { return false; }), 1);
  EXPECT_FALSE(exists("blobs/" + richId + ".rtf"));
  EXPECT_FALSE(exists("blobs/" + richId + ".html"));
}

TEST_F(StoreTest, RemovingBlobsStaysInsideTheBlobsFolder) {
  // An id that climbs out of blobs must not lead removal to files beside history.json.
  write("history.json", R"([{"id":"../victim","kind":"image","rich":["rtf"],"ts":1,"sig":"s"}])");
  write("victim.png", "keep");
  write("victim.rtf", "keep");
  reopen();
  s->Clear(true);
  EXPECT_EQ(s->Count().first, 0);
  EXPECT_TRUE(exists("victim.png"));
  EXPECT_TRUE(exists("victim.rtf"));
}

TEST_F(StoreTest, ClearAndKeep) {
  add("a");
  add("b", true);
  add("c");
  add("d", true);
  std::vector<int> positions;
  // keep passes each card's position, front first, and removes those for which the predicate is
  // false.
  EXPECT_EQ(s->keep([&](const Item&, int i) {
    positions.push_back(i);
    return true;
  }),
            0);
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3}));
  // Count gives all cards and the pinned ones.
  EXPECT_EQ(s->Count(), std::make_pair(int64_t{4}, int64_t{2}));
  s->Clear(false);
  // Clear(false) removes only unpinned cards; Clear(true) removes all.
  EXPECT_EQ(texts(), (Strings{"d", "b"}));
  s->Clear(true);
  EXPECT_EQ(texts(), Strings{});
}

// Each case rebuilds the same four cards and prunes them. Pinned b always stays; maxItems counts
// only unpinned cards, so a limit of 2 keeps a and c, and zero or less means no limit; keepDays 1
// removes two-day-old d, and 0 means no age limit.
TEST_F(StoreTest, Prune) {
  struct Case {
    int64_t keepDays, maxItems;
    Strings kept;
  } cases[] = {
      // Cards, front first: a, b (pinned), c, d; d and b are two days old.
      {0, 2, {"a", "b", "c"}},
      {0, 0, {"a", "b", "c", "d"}},
      {0, -1, {"a", "b", "c", "d"}},
      {0, 1, {"a", "b"}},
      {1, 0, {"a", "b", "c"}},
      {3, 0, {"a", "b", "c", "d"}},
      {1, 1, {"a", "b"}},
      {INT64_MAX, 0, {"a", "b", "c", "d"}},  // too many days for the clock
      {INT64_MAX / kDay, 0, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    s->Clear(true);
    now = kNoon - 2 * kDay;
    add("d");
    now = kNoon;
    add("c");
    now = kNoon - 2 * kDay;
    add("b", true);
    now = kNoon;
    add("a");
    s->Prune(c.keepDays, c.maxItems);
    EXPECT_EQ(texts(), c.kept) << c.keepDays << " days, " << c.maxItems << " cards";
  }
}

TEST_F(StoreTest, TopAndApps) {
  EXPECT_TRUE(s->Top(5).empty());
  std::string a = add("a"), b = add("b"), c = add("c");
  add("d");
  for (const auto& [id, uses] : {std::pair{a, 2}, {b, 5}, {c, 2}})
    for (int i = 0; i < uses; i++) s->Note(1, id);
  // Front first: d, c, b, a.
  Strings top;
  for (const Item& card : s->Top(5)) top.push_back(card.Text);
  // Top orders by uses, most first; c and a both have 2 and c is nearer the front, so it comes
  // first. Unused d is left out.
  EXPECT_EQ(top, (Strings{"b", "c", "a"}));
  EXPECT_EQ(s->Top(1).size(), 1u);
  EXPECT_TRUE(s->Top(0).empty());
  EXPECT_TRUE(s->Top(-1).empty());

  EXPECT_TRUE(s->Apps().empty());
  s->Add({}, text("1", "Zed", "com.z"));
  s->Add({}, text("2", "Mail", "com.m"));
  // Each entry is bundle, tab, application name; cards without a bundle are left out.
  EXPECT_EQ(s->Apps(), (Strings{"com.m\tMail", "com.z\tZed"}));
  s->Add({}, text("3", "Zed", "com.z"));
  s->Add({}, text("4", "Nameless", ""));
  // com.z now has two cards and leads; the card with no bundle still adds nothing.
  EXPECT_EQ(s->Apps(), (Strings{"com.z\tZed", "com.m\tMail"}));
}

// Count, Top(5) and Apps, as the store gives them or as counted afresh from
// the whole list.
struct Summaries {
  std::pair<int64_t, int64_t> count;
  Strings top, apps;
};

Summaries summaries(Store& s) {
  Summaries out{s.Count(), {}, s.Apps()};
  for (const Item& c : s.Top(5)) out.top.push_back(c.ID);
  return out;
}

Summaries recounted(Store& s) {
  // An empty query with no filters returns every card, front first.
  std::vector<Item> cards = s.Search("", false, "", 0).items;
  Summaries out;
  out.count.first = static_cast<int64_t>(cards.size());
  std::vector<Item> used;
  std::map<std::string, int64_t> apps;
  for (const Item& c : cards) {
    out.count.second += c.Pinned;
    if (c.Uses > 0) used.push_back(c);
    // The key holds both bundle and name, so one bundle with two names gives two entries.
    if (!c.Bundle.empty()) apps[c.Bundle + "\t" + c.App]++;
  }
  // A stable sort keeps front order among equal uses, as Top does.
  std::stable_sort(used.begin(), used.end(), [](auto& a, auto& b) { return a.Uses > b.Uses; });
  for (size_t i = 0; i < used.size() && i < 5; i++) out.top.push_back(used[i].ID);
  std::vector<std::pair<std::string, int64_t>> byCount(apps.begin(), apps.end());
  std::sort(byCount.begin(), byCount.end(), [](auto& a, auto& b) {
    // Most cards first, then by the entry's text.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  for (auto& [app, n] : byCount) out.apps.push_back(app);
  return out;
}

// The summaries follow every way a card comes, goes, moves or changes.
TEST_F(StoreTest, SummariesMatchAFreshCountAfterEveryChange) {
  // A fixed seed makes any failing step repeat on the next run.
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // Few texts and applications, so that repeats and equal counts are common;
  // "Tool" has no bundle and one bundle has two names.
  const char* apps[][2] = {{"Mail", "com.m"}, {"Mail 2", "com.m"}, {"Zed", "com.z"},
                           {"Tool", ""},      {"", ""},            {"Ab", "com.a"}};
  auto anyId = [&] {
    std::vector<Item> cards = s->Search("", false, "", 0).items;
    // With no cards the id "none" sends the operation down its missing-card path.
    return cards.empty() ? std::string("none") : cards[pick(cards.size())].ID;
  };
  for (int step = 0; step < 3000; step++) {
    now++;
    // Three in twelve steps add a card and two note a paste; op 10 does something only one time in
    // seven.
    size_t op = pick(12);
    if (op < 3) {
      auto& app = apps[pick(6)];
      Item c = text("t" + std::to_string(pick(40)), app[0], app[1]);
      c.Pinned = pick(8) == 0;  // a new card keeps what the caller gave it
      // Some new cards arrive with uses already counted, not only through Note.
      c.Uses = pick(8) == 0 ? 3 : 0;
      s->Add({}, c);
    } else if (op < 5) {
      s->Note(1, anyId());
    } else if (op == 5) {
      s->TogglePin(anyId());
    } else if (op == 6) {
      s->SetBoard(anyId(), pick(2) ? "Work" : "Home");
    } else if (op == 7) {
      s->DropBoard("Work");
      s->SetOCR(anyId(), "words");
    } else if (op == 8) {
      s->Delete(anyId());
    } else if (op == 9) {
      s->keep([&](const Item&, int) { return pick(10) != 0; });
    } else if (op == 10) {
      size_t r = pick(20);
      if (r == 0) s->Clear(pick(2) == 0);
      // The limit may be 0, which removes nothing.
      if (r == 1) s->Prune(0, static_cast<int64_t>(pick(30)));
      if (r == 2) {
        // Reopening checks that the summaries rebuilt from the saved files match as well.
        ASSERT_EQ(s->Save(), "");
        reopen();
      }
    } else {
      s->Note(0, "");
    }
    // Checked after every step, so a failure names the first operation that put the summaries out
    // of step.
    Summaries got = summaries(*s), want = recounted(*s);
    ASSERT_EQ(got.count, want.count) << "step " << step << ", operation " << op;
    ASSERT_EQ(got.top, want.top) << "step " << step << ", operation " << op;
    ASSERT_EQ(got.apps, want.apps) << "step " << step << ", operation " << op;
  }
}

}  // namespace
}  // namespace store
