/*
 * Tests the codec for the history and the day counts. appendCard must escape texts exactly as
 * nlohmann::json does. decodeHistory must keep every card it can read, say whether the file was
 * whole, and agree with decodeHistoryLeniently on random, damaged and long files. Expected output
 * is built by encoding cards again with appendCard, so each comparison is byte for byte. The last
 * test opens a store over damaged stats.json files.
 */
#include <nlohmann/json.hpp>
#include <random>

#include "store/codec.h"
#include "store/test_fixture.h"

namespace store {
namespace {

// Cards are joined with no separators, so equal strings mean the same cards, in the same order and
// with the same encoding. An empty list gives an empty string.
std::string encode(const std::vector<Item>& cards) {
  std::string out;
  for (const Item& c : cards) appendCard(&out, c);
  return out;
}

// The history file as the store writes it.
std::string historyFile(const std::vector<Item>& cards) {
  std::string file = "[";
  for (const Item& c : cards) {
    // The comma goes before every card but the first: only after the first card is the string
    // longer than the opening bracket.
    if (file.size() > 1) file += ',';
    appendCard(&file, c);
  }
  return file + "]";
}

// A minimal card as written, with its id and text.
std::string card(const std::string& id, const std::string& text = "") {
  // The text goes in unescaped, so cases can put raw NUL or invalid bytes into a file. With ts 1
  // and sig "s", the result is also what appendCard writes for such a card, so it serves both as
  // input and as expected output.
  return R"({"id":")" + id + R"(","kind":"text")" +
         (text.empty() ? "" : R"(,"text":")" + text + "\"") + R"(,"ts":1,"sig":"s"})";
}

TEST(EncodeTest, TextsBecomeValidJSONStrings) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\/", R"("q\"b\\/")"},
      {"\b\f\n\r\t\x01\x1f\x7f", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"é€😀\xEF\xBF\xBF", "\"é€😀\xEF\xBF\xBF\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      // Each byte outside valid UTF-8: stray, cut short, surrogate, overlong.
      {"\xFF|\xC3|\xE2\x82|\xED\xA0\x80|\xC0\x80",
       "\"\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\""},
  };
  // Each text is encoded and checked against a card that leaves out every empty member except id,
  // kind, ts and sig. It is then read back and compared with what nlohmann parses from the
  // expected JSON, so invalid bytes come back as U+FFFD.
  for (const Case& c : cases) {
    Item card;
    card.Text = c.text;
    std::string out;
    appendCard(&out, card);
    std::string want = R"({"id":"","kind":"",)" +
                       std::string(c.text.empty() ? "" : "\"text\":" + c.json + ",") +
                       R"("ts":0,"sig":""})";
    EXPECT_EQ(out, want) << c.text;
    std::vector<Item> back = decodeHistory("[" + out + "]");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Text, nlohmann::json::parse(c.json).get<std::string>()) << c.text;
  }
}

// Texts of valid UTF-8 are written as nlohmann::json writes them, whatever
// stands where in the blocks the writer looks at.
TEST(EncodeTest, ValidTextsAreWrittenAsJSONWritesThem) {
  const char* pieces[] = {"a", "Z", " ", "\"", "\\", "\n", "\t", "\x01", "\x1f", "\x7f",
                          "é", "€", "😀", "中", "\xEF\xBF\xBF", "/", "0123456789abcdef"};
  // A fixed seed draws the same texts on every run. rng() % 40 gives 0 to 39 pieces, so the empty
  // text, which has no text member, is drawn too.
  std::mt19937 rng(4);
  for (int round = 0; round < 20000; round++) {
    std::string text;
    for (size_t i = 0, n = rng() % 40; i < n; i++) text += pieces[rng() % std::size(pieces)];
    Item card;
    card.Text = text;
    std::string out;
    appendCard(&out, card);
    std::string want = R"({"id":"","kind":"",)" +
                       std::string(text.empty() ? "" : "\"text\":" + nlohmann::json(text).dump() + ",") +
                       R"("ts":0,"sig":""})";
    ASSERT_EQ(out, want);
  }
}

TEST(DecodeHistory, TakesWhatCanBeReadAndSaysWhetherItWasWhole) {
  const std::string a = card("a"), b = card("b");
  // A hundred thousand opening brackets: the reader must still return the card before them and say
  // that the file was not whole.
  const std::string deep(100000, '[');
  struct Case {
    const char* name;
    std::string file, want;
    bool whole;
  } cases[] = {
      {"null", "null", "", true},
      {"empty", "", "", false},
      {"blank", " \n", "", false},
      {"not JSON", "hello", "", false},
      {"an object", "{" + a.substr(1), "", false},
      {"a number", "7", "", false},
      {"whole", "[" + a + "," + b + "]", a + b, true},
      {"empty array", "[]", "", true},
      {"truncated in a card", "[" + a + "," + b.substr(0, 20), a, false},
      {"truncated after a card", "[" + a + ",", a, false},
      {"garbage after", "[" + a + "]x", a, false},
      {"not objects", "[1,\"x\",null,true,[" + b + "]," + a + "]", a, false},
      {"deep nesting", "[" + a + "," + deep, a, false},
      {"deep nesting inside a card", "[" + a + R"(,{"id":"b","x":)" + deep, a, false},
      {"letter case and unknown keys",
       R"([{"ID":"a","Kind":"text","TEXT":"t","Ts":1,"sIG":"s","more":{"id":"x","a":[1,{"b":2}]}}])",
       card("a", "t"), true},
      {"null members", R"([{"id":"a","kind":"text","text":null,"files":null,"ts":1,"sig":"s"}])",
       card("a"), true},
      {"members of the wrong type",
       R"([{"id":"a","kind":"text","text":5,"files":"f","w":1.5,"h":true,"rich":{"x":1},)"
       R"("shot":"yes","app":[],"bundle":null,"ts":1,"pinned":1,"board":{},"uses":"2","sig":"s"}])",
       card("a"), false},
      {"each member of the wrong type", R"([{"id":"a","kind":"text","ts":"1","sig":"s"}])",
       R"({"id":"a","kind":"text","ts":0,"sig":"s"})", false},
      {"lists skip what is not text",
       R"([{"id":"a","kind":"text","files":["p",1,["q"],{"r":"s"},null,"t"],"ts":1,"sig":"s"}])",
       R"({"id":"a","kind":"text","files":["p","t"],"ts":1,"sig":"s"})", false},
      {"a repeated key replaces",
       R"([{"id":"a","kind":"text","text":"x","files":["p"],"text":"y","files":["q"],"ts":1,"sig":"s"}])",
       R"({"id":"a","kind":"text","text":"y","files":["q"],"ts":1,"sig":"s"})", true},
      {"huge numbers",
       R"([{"id":"a","kind":"text","w":18446744073709551615,"h":99999999999999999999999,)"
       R"("uses":9223372036854775807,"ts":-9223372036854775808,"sig":"s"}])",
       R"({"id":"a","kind":"text","ts":-9223372036854775808,"uses":9223372036854775807,"sig":"s"})",
       false},
      {"a number too large for a double", "[" + a + R"(,{"id":"b","w":1e400}])", a, false},
      {"invalid UTF-8", "[" + card("a", "x\xFFy\xC3") + "," + b + "]",
       card("a", "x\xEF\xBF\xBDy\xEF\xBF\xBD") + b, false},
      // After damage, reading goes on at the next card's start.
      {"NUL byte in a card", "[" + a + "," + card("b", std::string("x\0y", 3)) + "," + card("c") + "]",
       a + card("c"), false},
      {"NUL byte between", "[" + a + std::string(1, '\0') + "," + b + "]", a + b, false},
      {"a quote lost", "[" + a + "," + R"({"id":"b,"kind":"text","ts":1,"sig":"s"},)" + card("c") + "]",
       a + card("c"), false},
      {"two faults", "[" + a + ",}," + b + ",{{," + card("c") + "]", a + b + card("c"), false},
      {"no array around", a + "," + b + "]", a + b, false},
  };
  for (const Case& c : cases) {
    // The flag starts at the opposite of the expected answer, so a decoder that never sets it
    // fails the second check.
    bool whole = !c.whole;
    // The 0 gives no room behind the file, as against the 64 passed further down.
    EXPECT_EQ(encode(decodeHistory(c.file, 0, &whole)), c.want) << c.name;
    EXPECT_EQ(whole, c.whole) << c.name;
  }
}

// Random history files of every shape the lenient rules speak of: keys in
// any letter case, unknown keys, members of the wrong type, odd numbers and
// strings, repeated keys, lists with other values among the texts.
class FileMaker {
 public:
  explicit FileMaker(uint32_t seed) : rng(seed) {}

  // A history of that many members, or of up to 11.
  std::string history(int members = -1) {
    std::string out = "[";
    for (int i = 0, n = members >= 0 ? members : static_cast<int>(pick(12)); i < n; i++) {
      // About one comma in twenty has spaces around it. One member in fifteen is a random value in
      // place of a card: a scalar, a list or an object with random keys.
      if (i > 0) out += pick(20) == 0 ? " , " : ",";
      out += pick(15) == 0 ? value(2) : card();
    }
    return out + "]";
  }

  // The file damaged in one of several ways.
  std::string damaged(std::string f) {
    size_t at = f.empty() ? 0 : pick(f.size());
    // Five damages, equally likely: cut off at at, one byte overwritten with any of 256 values, a
    // high byte inserted, a quote or opening brace inserted, or an x or a closing bracket
    // appended.
    switch (pick(5)) {
      case 0:
        return f.substr(0, at);
      case 1:
        f[at] = static_cast<char>(pick(256));
        return f;
      case 2:
        return f.insert(at, pick(2) ? "\xFF" : "\xC3");
      case 3:
        return f.insert(at, pick(2) ? "\"" : "{");
      default:
        return f + (pick(2) ? "x" : "]");
    }
  }

  size_t pick(size_t n) { return rng() % n; }

 private:
  std::string key() {
    static const char* keys[] = {"id", "ID", "kind", "Kind", "text", "TEXT", "files", "Files",
                                 "w",  "H",  "rich", "ocr",  "shot", "app",  "bundle", "ts",
                                 "pinned", "board", "uses", "sig", "more", "x", "Te\u0078t"};
    // Keys are drawn with replacement from a list that holds letter-case variants and unknown
    // names, so cards get repeated and unknown keys.
    return std::string("\"") + keys[pick(std::size(keys))] + "\"";
  }

  std::string value(int depth) {
    static const char* scalars[] = {
        "\"plain\"", "\"Caf\u00e9 \\n \\\" \\u00e9 \\ud83d\\ude00\"", "\"中文 ÄÖ\"", "\"\"",
        "\"a\\u0000b\"", "0", "7", "-12", "9223372036854775807", "9223372036854775808",
        "18446744073709551615", "-9223372036854775808", "true", "false", "null",
    };
    // Rarer, as each sends a whole file to the lenient reader: fractions,
    // exponents, -0, numbers beyond 64 bits, lone surrogates.
    static const char* odd[] = {
        "-0", "1.5", "-0.0", "1e3", "2E-2", "1e400", "18446744073709551616",
        "-9223372036854775809", "\"\\ud800\"", "\"\\udc00x\"",
    };
    // A k below 6 makes a scalar, 6 a list and 7 an object. At depth 0 only scalars are drawn, so
    // value(2) nests containers at most two deep.
    size_t k = pick(depth > 0 ? 8 : 6);
    if (k < 6 && pick(60) == 0) return odd[pick(std::size(odd))];
    if (k < 6) return scalars[pick(std::size(scalars))];
    std::string out;
    bool list = k == 6;
    out += list ? "[" : "{";
    for (int i = 0, n = pick(4); i < n; i++) {
      if (i > 0) out += ",";
      if (!list) out += key() + ":";
      out += value(depth - 1);
    }
    return out + (list ? "]" : "}");
  }

  std::string card() {
    std::string out = "{";
    for (int i = 0, n = pick(10); i < n; i++) {
      if (i > 0) out += ",";
      out += key() + ":" + value(2);
    }
    return out + "}";
  }

  std::mt19937 rng;
};

TEST(DecodeHistory, FastReaderAgreesWithLenientReader) {
  FileMaker maker(13);
  for (int round = 0; round < 4000; round++) {
    std::string file = maker.history();
    // Even rounds read a well-formed file and odd rounds a damaged one.
    if (round % 2 == 1) file = maker.damaged(file);
    // The flags start apart, so the check fails if neither reader sets its own.
    bool fast = false, lenient = true;
    ASSERT_EQ(encode(decodeHistory(file, 0, &fast)), encode(decodeHistoryLeniently(file, &lenient)))
        << file;
    ASSERT_EQ(fast, lenient) << file;
  }
  // A file of the store's own writing, read with and without room behind
  // it.
  std::vector<Item> cards;
  for (int i = 0; i < 50; i++) {
    Item c;
    // Ids repeat every ten cards. The cards read back must still equal all 50 that were written,
    // duplicates included.
    c.ID = "2025013109451" + std::to_string(i % 10) + "-abcdef0" + std::to_string(i % 10);
    c.Kind = i % 3 == 0 ? "image" : "text";
    // The text needs escapes for quotes, a line feed, a tab and a control byte, and it holds
    // multi-byte characters.
    c.Text = "Card \"" + std::to_string(i) + "\"\n\tCafé 中文 \x01";
    if (i % 3 == 0) c.Files = {"/a/b " + std::to_string(i), "/c"};
    c.W = i;
    c.Rich = {"rtf", "html"};
    c.Shot = i % 2 == 0;
    c.App = "App";
    c.TS = -i;
    c.Pinned = i % 5 == 0;
    // Negative stamps, and uses up to 49 trillion, check that signed and large integers survive
    // the round trip.
    c.Uses = i * 1000000000000LL;
    c.Sig = Sig(c.Kind, c.Text);
    cards.push_back(c);
  }
  std::string file = historyFile(cards);
  EXPECT_EQ(encode(decodeHistory(file)), encode(cards));
  // 64 spaces stand behind the view, and the 64 passed says that this room may be read. The cards
  // must come out the same as without it.
  std::string roomy = file + std::string(64, ' ');
  EXPECT_EQ(encode(decodeHistory(std::string_view(roomy).substr(0, file.size()), 64)),
            encode(cards));
  EXPECT_EQ(encode(decodeHistoryLeniently(file)), encode(cards));
}

// A long history is read a slice of cards at a time; wherever the slices
// fall (between cards, between objects nested in a card, in damage) it
// gives what the lenient reader gives.
TEST(DecodeHistory, LongHistoriesAgreeWhereverTheSlicesFall) {
  FileMaker maker(29);
  for (int round = 0; round < 6; round++) {
    // 30000 members make a file of over 2 MiB, which is checked before comparing. Odd rounds
    // damage it in one place.
    std::string file = maker.history(30000);
    ASSERT_GT(file.size(), size_t(2) << 20);
    if (round % 2 == 1) file = maker.damaged(file);
    ASSERT_EQ(encode(decodeHistory(file)), encode(decodeHistoryLeniently(file))) << round;
  }
  // Of the store's own writing, with texts that hold what ends a slice.
  std::vector<Item> cards;
  for (int i = 0; i < 3000; i++) {
    Item c;
    c.ID = "id" + std::to_string(i);
    c.Kind = "text";
    // Each text begins with the bytes that end one card and open another, so the file holds such
    // bytes inside strings, followed by 1000 copies of one letter.
    c.Text = "},{\"id\":\"x" + std::to_string(i) + "\"}, {\"" + std::string(1000, 'a' + i % 26);
    c.TS = i;
    c.Sig = Sig(c.Kind, c.Text);
    cards.push_back(c);
  }
  std::string file = historyFile(cards);
  EXPECT_EQ(encode(decodeHistory(file)), encode(cards));
}

TEST(DecodeDays, TakesWhatCanBeRead) {
  struct Case {
    const char* name;
    std::string file, want;
  } cases[] = {
      {"null", "null", "{}"},
      {"an array", "[[1,2]]", "{}"},
      {"whole", R"({"2025-01-31":[3,4],"2025-01-30":[1,2]})",
       R"({"2025-01-30":[1,2],"2025-01-31":[3,4]})"},
      {"odd values",
       R"({"a":[1],"b":[1,2,3],"c":"x","d":[1.5,2],"e":[[9],7],"f":{"x":[1,2]},"g":null,)"
       R"("h":[18446744073709551615,-5],"i":[{"x":1},6]})",
       R"({"a":[1,0],"b":[1,2],"d":[0,2],"e":[0,7],"h":[0,-5],"i":[0,6]})"},
      {"truncated", R"({"a":[1,2],"b":[3,)", R"({"a":[1,2]})"},
      {"invalid UTF-8", "{\"a\xFF\":[1,2],\"b\":[3,4]}", "{\"a\xEF\xBF\xBD\":[1,2],\"b\":[3,4]}"},
  };
  // Days are decoded and encoded again, which sorts them by key. Of the odd values, [1] becomes
  // [1,0] and [1,2,3] keeps [1,2]. A fraction or a nested value counts 0, and an unsigned number
  // above int64 counts 0 beside the kept -5. A value that is not an array drops its day.
  for (const Case& c : cases) EXPECT_EQ(encodeDays(decodeDays(c.file)), c.want) << c.name;
}

TEST_F(StoreTest, DamagedCountsStillOpen) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    int64_t copies;
  } cases[] = {
      {"missing", [] {}, 0},
      {"a folder in place of the file", [&] { std::filesystem::create_directories(path("stats.json")); }, 0},
      {"truncated", [&] { write("stats.json", R"({"2025-01-31":[4,0],"2025-01-30":)"); }, 4},
  };
  // Each case clears stats.json, damages it and reopens the store, then expects the copies that
  // can still be read. A folder in place of the file counts nothing, and the truncated file keeps
  // the 4 of its first, complete day.
  for (const Case& c : cases) {
    std::filesystem::remove_all(path("stats.json"));
    c.damage();
    reopen();
    EXPECT_EQ(s->Stats().CopiedAll, c.copies) << c.name;
    EXPECT_FALSE(changed()) << c.name;
  }
}

}  // namespace
}  // namespace store
