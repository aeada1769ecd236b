// Decoding of API bodies, the reply's member order, cut and case folding.
#include <gtest/gtest.h>

#include "server/api.h"
#include "server/reply.h"
#include "server/request.h"
#include "server/state.h"

namespace server {
namespace {

// Each body must be refused. A row with an empty comment breaks the same rule as the row above it.
TEST(DecodeRequest, RefusesWhatIsNotOneObjectOfTheRightTypes) {
  const char* bad[] = {
      "",                         // empty body
      "   ",                      //
      "{",                        // not JSON
      "{} {}",                    // more than one value
      "[]",                       // not an object
      "\"do\"",                   //
      "{\"what\":1}",             // a text member holding a number
      "{\"id\":true}",            //
      "{\"pinned\":\"true\"}",    // a flag holding a text
      "{\"fill\":[]}",            // fill must be an object of texts
      "{\"fill\":{\"a\":1}}",     //
      "{\"ids\":\"x\"}",          // ids must be a list of texts
      "{\"ids\":[1]}",            //
      "{\"word\":{}}",            //
      "{\"q\":\"\xff\"}",         // not UTF-8
  };
  for (const char* body : bad) {
    apiRequest req;
    // Each body is decoded into a fresh record, and the body is streamed so that a failure names
    // its case.
    EXPECT_FALSE(decodeRequest(body, &req)) << body;
  }
}

TEST(DecodeRequest, ReadsEveryMemberAndIgnoresOthers) {
  apiRequest req;
  // Besides every known member, the body holds an unknown member with nested content and a
  // differently cased "What" that holds a number. Both are ignored rather than refused. The null
  // date in fill and the null entry in ids come back as empty texts.
  ASSERT_TRUE(decodeRequest(R"({"what":"paste","id":"i","q":"words","pinned":true,"board":"B",
      "fill":{"name":"Ann","date":null},"ids":["a",null,"c"],"key":"size",
      "value":{"k":[1,2]},"word":"w","name":"n","extra":[1,{"x":2}],"What":5})",
                             &req));
  EXPECT_EQ(req.What, "paste");
  EXPECT_EQ(req.ID, "i");
  EXPECT_EQ(req.Q, "words");
  EXPECT_TRUE(req.Pinned);
  EXPECT_EQ(req.Board, "B");
  ASSERT_TRUE(req.Fill.has_value());
  EXPECT_EQ(*req.Fill, (std::map<std::string, std::string>{{"name", "Ann"}, {"date", ""}}));
  EXPECT_EQ(req.IDs, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(req.Key, "size");
  // Value is kept whole and compared as parsed JSON, not as text.
  EXPECT_EQ(req.Value, nlohmann::json::parse(R"({"k":[1,2]})"));
  EXPECT_EQ(req.Word, "w");
  EXPECT_EQ(req.Name, "n");
}

TEST(DecodeRequest, AbsentAndNullMembersStayEmpty) {
  // Covers three bodies: an empty object, JSON null, and every member null. What is preset to
  // "stale" to show that decoding clears it.
  for (const char* body : {"{}", "null", R"({"what":null,"fill":null,"ids":null,"pinned":null})"}) {
    apiRequest req;
    req.What = "stale";
    ASSERT_TRUE(decodeRequest(body, &req)) << body;
    EXPECT_EQ(req.What, "");
    EXPECT_FALSE(req.Fill.has_value());
    EXPECT_TRUE(req.IDs.empty());
    EXPECT_FALSE(req.Pinned);
    EXPECT_TRUE(req.Value.is_null());
  }
}

TEST(DecodeRequest, BodyLimitAndNesting) {
  apiRequest req;
  // The eight bytes of {"q":""} around the letters make the body exactly kMaxBody long, which is
  // accepted. One trailing space, though valid JSON, puts the body one byte over, and it is
  // refused before parsing.
  std::string exact = "{\"q\":\"" + std::string(kMaxBody - 8, 'a') + "\"}";
  ASSERT_EQ(exact.size(), kMaxBody);
  EXPECT_TRUE(decodeRequest(exact, &req));
  EXPECT_FALSE(decodeRequest(exact + " ", &req));

  // A depth of 100000 is far past kMaxDepth, so tooDeep refuses the body before the parser could
  // recurse that deep.
  std::string deep = "{\"value\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(decodeRequest(deep, &req));
  // Brackets inside texts are not nesting.
  EXPECT_TRUE(decodeRequest("{\"q\":\"" + std::string(5000, '[') + "\\\"\"}", &req));
}

TEST(WriteReply, MembersInAlphabeticalOrderWithLineFeed) {
  // Members are set out of order and html is left unset; the expected text has them sorted, and
  // html is absent.
  Reply r;
  r.total = 2;
  r.text = "t";
  r.panel = 1;
  r.items = "[]";
  r.id = "x";
  ojson state = {{"app", "Vantory"}, {"version", "0.5.0"}};
  // The Outcome is built as notice, then failure; with no failure, ok is true and msg carries the
  // notice.
  EXPECT_EQ(writeReply(r, {"a notice", ""}, state),
            R"({"id":"x","items":[],"msg":"a notice","ok":true,"panel":1,)"
            R"("state":{"app":"Vantory","version":"0.5.0"},"text":"t","total":2})"
            "\n");
}

// Each case builds the Outcome as notice, then failure. A failure replaces the notice and makes ok
// false. An invalid byte in the message comes out as the three bytes of U+FFFD.
TEST(WriteReply, FailureWinsOverNoticeAndBadBytesAreReplaced) {
  struct Case {
    app::Outcome out;
    std::string want;
  } cases[] = {
      {{"", ""}, R"({"ok":true,"state":null})"},
      {{"Copied.", ""}, R"({"msg":"Copied.","ok":true,"state":null})"},
      {{"Copied.", "no"}, R"({"msg":"no","ok":false,"state":null})"},
      {{"", "bad \xff byte"}, "{\"msg\":\"bad \xef\xbf\xbd byte\",\"ok\":false,\"state\":null}"},
  };
  // An empty Reply with a null state leaves only msg, ok and state, with state written as null.
  for (const auto& c : cases) EXPECT_EQ(writeReply({}, c.out, nullptr), c.want + "\n");
}

// The cases require that cut keeps at most n bytes, backing off to the start of a character when n
// falls inside one. For example, "ab" and a 3-byte character with n 4 keeps "ab", and a 4-byte
// character followed by "z" with n 3 keeps nothing.
TEST(Cut, NeverSplitsACharacter) {
  const std::string e = "\xc3\xa9";           // é, 2 bytes
  const std::string euro = "\xe2\x82\xac";    // €, 3 bytes
  const std::string face = "\xf0\x9f\x98\x80";  // 4 bytes
  struct Case {
    std::string text;
    size_t n;
    std::string want;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abc", 5, "abc"},
      {"abcd", 3, "abc"},
      {"", 0, ""},
      {"ab" + euro, 5, "ab" + euro},
      {"ab" + euro + "x", 5, "ab" + euro},
      {"ab" + euro, 4, "ab"},
      {"ab" + euro, 3, "ab"},
      {"a" + e, 2, "a"},
      {face + "z", 3, ""},
      {face + "z", 4, face},
      {"a" + face, 4, "a"},
      {euro, 0, ""},
  };
  // Each failure names its text and n.
  for (const auto& c : cases) EXPECT_EQ(cut(c.text, c.n), c.want) << c.text << " " << c.n;
}

}  // namespace
}  // namespace server
