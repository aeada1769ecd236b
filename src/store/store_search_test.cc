/*
 * Tests the text matching behind search and Store::Search itself. The helpers contains,
 * containsFolded and containsLower are checked against std::string::find and utf8::lower on
 * thousands of strings from a seeded generator. queryWords and kindWords are checked on fixed
 * cases. Search is checked for matching all words in any order across text, app, file paths, OCR
 * and kind words, for its pinned, board and limit filters, and for newest-first order on short and
 * long histories.
 */
#include <cstring>
#include <random>

#include "store/test_fixture.h"
#include "store/text.h"
#include "utf8/utf8.h"

namespace store {
namespace {

using Strings = std::vector<std::string>;

TEST(TextTest, ContainsAgreesWithFind) {
  std::mt19937 rng(1);
  auto random = [&](size_t n) {
    std::string s;
    // Each byte is a, b or a lone UTF-8 lead byte, so haystacks mix ASCII with broken sequences.
    for (size_t i = 0; i < n; i++) s += "ab\xC3"[rng() % 3];
    return s;
  };
  for (int round = 0; round < 20000; round++) {
    std::string hay = random(rng() % 80), needle = random(rng() % 6);
    ASSERT_EQ(contains(hay, needle), hay.find(needle) != std::string::npos)
        << "'" << hay << "' '" << needle << "'";
  }
  std::string big(1000, 'x');
  // wxyz fills bytes 983 to 986, leaving 13 x bytes after it, so these needles sit in the last
  // bytes of the string.
  big.replace(983, 4, "wxyz");
  EXPECT_TRUE(contains(big, "wxyz"));
  EXPECT_TRUE(contains(big, "xw"));
  EXPECT_FALSE(contains(big, "xwz"));
  EXPECT_TRUE(contains(big, "zxxxxxxxxxxxxx"));
}

// Words are lower-cased and split at multi-byte white space as well as ASCII space and form feed;
// a zero-width character stays inside a word and a byte that is not UTF-8 stays with its word.
TEST(TextTest, QueryWordsSplitAtUnicodeWhiteSpace) {
  struct Case {
    std::string query;
    Strings want;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"Foo  BAR", {"foo", "bar"}},
      {"a\xE3\x80\x80"
       "b\xC2\xA0"
       "c\xE2\x80\xA8"
       "d\xC2\x85"
       "e\ff",
       {"a", "b", "c", "d", "e", "f"}},
      {"zero\xE2\x80\x8Bwidth", {"zero\xE2\x80\x8Bwidth"}},  // not white space
      {"x\xFF y", {"x\xFF", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(queryWords(c.query), c.want) << c.query;
}

// The whole trimmed text must be one link or one address to get the extra words: a second link
// after a tab still counts but after a newline does not, ftp does not count, and an address needs
// a dot after the at sign.
TEST(TextTest, KindWords) {
  struct Case {
    std::string kind, text;
    bool shot;
    const char* want;
  } cases[] = {
      {"image", "", true, "screenshot image picture"},
      {"files", "", true, "screenshot image picture"},
      {"image", "", false, "image picture"},
      {"files", "", false, "file files"},
      {"text", "https://example.com/a?b", false, "text link links url web"},
      {"text", " \tHTTP://EXAMPLE.COM\n", false, "text link links url web"},
      {"text", "www.example.com", false, "text link links url web"},
      {"text", "https://example.com more", false, "text"},
      {"text", "https://a.com\nhttps://b.com", false, "text"},
      {"text", "https://a.com\thttps://b.com", false, "text link links url web"},
      {"text", "ftp://example.com", false, "text"},
      {"text", "jo@example.org", false, "text email e-mail address"},
      {"text", "\xE3\x80\x80jo@example.org\xC2\xA0", false, "text email e-mail address"},
      {"text", "jo@example", false, "text"},
      {"text", "mail jo@example.org", false, "text"},
      {"text", "", false, "text"},
  };
  for (const Case& c : cases) {
    Item card;
    card.Kind = c.kind;
    card.Text = c.text;
    card.Shot = c.shot;
    EXPECT_EQ(kindWords(card), c.want) << c.kind << " " << c.text;
  }
}

class SearchTest : public StoreTest {
 protected:
  // Nine cards, added oldest first, so search lists them from screenshot of a bug back to bar and
  // food.
  void SetUp() override {
    StoreTest::SetUp();
    // Added oldest first, so the list runs from "bug" back to "food".
    add(text("bar and food", "Notes", "com.notes"));
    add(text("https://example.com/page"));
    add(text("https://example.com more"));
    add(text("jo@example.org"));
    Item scan;
    scan.Kind = "image";
    scan.Text = "scan";
    scan.Files = {"/Users/me/Desktop/Scan.PNG"};
    scan.OCR = "Invoice TOTAL";
    add(scan);
    Item shot;
    shot.Kind = "image";
    shot.Text = "shot";
    shot.Shot = true;
    shot.App = "Screenshot";
    add(shot);
    Item files;
    files.Kind = "files";
    files.Text = "files";
    files.Files = {"/tmp/Report.pdf", "/tmp/b.txt"};
    add(files);
    std::string id = add(text("Crème brûlée"));
    // Only this card is returned by the pinned filter later, so giving it a board also pins it.
    s->SetBoard(id, "Food");
    add(text("screenshot of a bug"));
  }
  // Cards are told apart by Text; the signature keeps them apart.
  std::string add(Item card) {
    card.Sig = Sig(card.Kind, card.Text);
    // Each card gets a later time, so the list order is the reverse of the order added.
    now++;
    return s->Add({}, card)->ID;
  }
  Strings found(const std::string& query, bool pinned = false, const std::string& board = "") {
    SearchResult r = s->Search(query, pinned, board, 0);
    // With limit 0 the total must equal the number of cards returned.
    EXPECT_EQ(r.total, static_cast<int64_t>(r.items.size()));
    Strings out;
    for (const Item& c : r.items) out.push_back(c.Text);
    return out;
  }
};

// Query words are lower-cased and matched anywhere in text, app name, file paths, OCR and kind
// words; accented letters match only accented ones.
TEST_F(SearchTest, FindsAllWordsInAnyOrder) {
  struct Case {
    const char* query;
    Strings want;
  } cases[] = {
      {"Foo  BAR", {"bar and food"}},
      {"bar food", {"bar and food"}},
      {"fo foo food", {"bar and food"}},  // words may overlap
      {"bar nothing", {}},
      {"notes", {"bar and food"}},
      {"picture", {"shot", "scan"}},
      {"screenshot", {"screenshot of a bug", "shot"}},
      {"file", {"files"}},
      {"report.PDF", {"files"}},
      {"desktop/scan", {"scan"}},
      {"invoice total", {"scan"}},
      {"link", {"https://example.com/page"}},
      {"email", {"jo@example.org"}},
      {"example", {"jo@example.org", "https://example.com more", "https://example.com/page"}},
      {"BRÛLÉE", {"Crème brûlée"}},
      {"brulee", {}},  // accents count
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.query), c.want) << c.query;
}

// The board filter is case-sensitive, and a blank query matches everything.
TEST_F(SearchTest, FiltersAndLimit) {
  EXPECT_EQ(found("", true), Strings{"Crème brûlée"});
  EXPECT_EQ(found("  ", false, "Food"), Strings{"Crème brûlée"});
  EXPECT_EQ(found("", false, "food"), Strings{});
  EXPECT_EQ(found("bar", true), Strings{});

  // Limit 3 returns the three newest of the 9 matches and still reports total 9; limit -1 returns
  // all.
  SearchResult r = s->Search(" ", false, "", 3);
  EXPECT_EQ(r.total, 9);
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].Text, "screenshot of a bug");
  EXPECT_EQ(r.items[2].Text, "files");
  r = s->Search("example", false, "", 1);
  EXPECT_EQ(r.total, 3);
  EXPECT_EQ(r.items.size(), 1u);
  EXPECT_EQ(s->Search("", false, "", -1).items.size(), 9u);
}

// A new OCR text replaces the old one for search.
TEST_F(SearchTest, SeesChangedFields) {
  Strings scan{"scan"};
  Item card = s->Search("invoice", false, "", 0).items.at(0);
  s->SetOCR(card.ID, "Receipt");
  EXPECT_EQ(found("invoice"), Strings{});
  EXPECT_EQ(found("receipt"), scan);

  // A repeat from another application is found by that application's name.
  card.App = "Preview";
  card.Bundle = "com.apple.Preview";
  // Same signature as the scan, so the repeat adds no second card; the app name it brings stays
  // searchable even after a repeat with no app.
  s->Add({}, card);
  EXPECT_EQ(found("preview"), scan);
  card.App = "";
  s->Add({}, card);
  EXPECT_EQ(found("preview"), scan);
  EXPECT_EQ(found("notes"), Strings{"bar and food"});
}

// Search reads cards without a lower-cased copy; it must find exactly
// what lower-casing the searchable text and looking for each word finds,
// also with letters whose lower case is shorter or longer than they are.
TEST_F(StoreTest, SearchAgreesWithLowerCaseAndFind) {
  const char* pieces[] = {"a",  "B",  "k",  "K",          "i",          "\xC4\xB0" /* İ */,
                          "ß",  "ẞ",  "é",  "É",          "Ⱥ",          "ⱥ",
                          "\xE2\x84\xAA" /* Kelvin sign */,          " ",          "\n",
                          "\xFF", "中", "Σ", "σ",         "AB",         "ab"};
  std::mt19937 rng(5);
  auto random = [&](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; i++) t += pieces[rng() % std::size(pieces)];
    return t;
  };
  std::vector<Item> cards;
  for (int i = 0; i < 300; i++) {
    // The index makes every text differ; the second argument gives a random app name.
    Item c = text(random(rng() % 12) + std::to_string(i), random(rng() % 3));
    if (i % 4 == 0) c.OCR = random(rng() % 6);
    if (i % 5 == 0) c.Files = {random(rng() % 5), random(rng() % 5)};
    now++;
    // Inserted at the front so the expected list runs newest first, as Search returns.
    cards.insert(cards.begin(), *s->Add({}, c));
  }
  for (int round = 0; round < 2000; round++) {
    std::string query = random(1 + rng() % 4);
    std::vector<std::string> words = queryWords(query);
    Strings want;
    for (const Item& c : cards) {
      // The reference: lower-case searchText and require every query word by plain find.
      std::string hay = searchText(c);
      bool all = true;
      for (const std::string& w : words) all = all && hay.find(w) != std::string::npos;
      if (all) want.push_back(c.ID);
    }
    Strings got;
    for (const Item& c : s->Search(query, false, "", 0).items) got.push_back(c.ID);
    ASSERT_EQ(got, want) << query;
  }
}

// A long history is searched in shares at once; the matches still come in
// list order, with the filters and the limit as for a short one.
TEST_F(StoreTest, LongHistoriesGiveMatchesInListOrder) {
  Strings all, pinned;  // the expected matches, front first
  for (int i = 0; i < 9000; i++) {
    now++;
    // Every seventh card holds the needle and every eleventh is pinned, giving 1286 matches for i
    // from 0 to 8988.
    std::string id = add("card " + std::to_string(i) + (i % 7 == 0 ? " with a NeEdle" : ""), i % 11 == 0);
    if (i % 7 != 0) continue;
    all.insert(all.begin(), id);
    if (i % 11 == 0) pinned.insert(pinned.begin(), id);
  }
  auto ids = [](const SearchResult& r) {
    Strings out;
    for (const Item& c : r.items) out.push_back(c.ID);
    return out;
  };
  SearchResult r = s->Search("needle", false, "", 0);
  EXPECT_EQ(ids(r), all);
  // CARD is lower-cased like any word; the total counts all 1286 matches though only 300 come
  // back.
  r = s->Search("needle CARD", false, "", 300);
  EXPECT_EQ(r.total, static_cast<int64_t>(all.size()));
  EXPECT_EQ(ids(r), Strings(all.begin(), all.begin() + 300));
  EXPECT_EQ(ids(s->Search("needle", true, "", 0)), pinned);
}

TEST(TextTest, ContainsFoldedAgreesWithLowerCaseAndFind) {
  std::mt19937 rng(2);
  auto random = [&](const char* alphabet, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += alphabet[rng() % strlen(alphabet)];
    return s;
  };
  for (int round = 0; round < 20000; round++) {
    // Picking single bytes splits the two-byte é, so its bytes also appear alone; the bytes next
    // to each ASCII letter range check the edges of case folding.
    std::string hay = random("abAB@`[{\xC3\xA9", rng() % 80);
    // The needle is lower-cased first, as containsFolded expects.
    std::string needle = utf8::lower(random("abAB@`[{\xC3", rng() % 6));
    ASSERT_EQ(containsFolded(hay, needle), utf8::lower(hay).find(needle) != std::string::npos)
        << "'" << hay << "' '" << needle << "'";
  }
}

// The same agreement for words looked up in texts that are not lower-cased:
// letters whose lower case is shorter or longer, capitals beyond ASCII of
// ASCII letters, broken UTF-8 in the text and in the word, and texts long
// enough for the scan's blocks.
TEST(TextTest, ContainsLowerAgreesWithLowerCaseAndFind) {
  const char* pieces[] = {"a", "B", "k", "K", "i", "I", "\xC4\xB0" /* İ */, "\xE2\x84\xAA" /* Kelvin */,
                          "é", "É", "Ⱥ", "ⱥ", "Ω", "\xE2\x84\xA6" /* Ohm */, "ω", "ß", "ẞ",
                          "\xFF", "\xC3", "\xE2\x84", "中", " ", "x"};
  std::mt19937 rng(9);
  auto random = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += pieces[rng() % std::size(pieces)];
    return s;
  };
  for (int round = 0; round < 30000; round++) {
    // Every tenth round the haystack may run to 120 pieces, long enough to reach the scan's
    // blocks.
    std::string hay = random(rng() % (round % 10 == 0 ? 120 : 30));
    std::string word = utf8::lower(random(1 + rng() % 3));
    // readyWord prepares the lower-cased word for containsLower; the answer must equal finding it
    // in the lower-cased haystack.
    ASSERT_EQ(containsLower(hay, readyWord(word)), utf8::lower(hay).find(word) != std::string::npos)
        << "'" << hay << "' '" << word << "'";
  }
}

}  // namespace
}  // namespace store
