/*
 * Builds a fixed benchmark history: one Generator, seeded with a constant, draws each card's size,
 * style, text, app, pin flag and use count from a single mt19937_64 stream, so the same n always
 * yields the same cards in the same order. For each card, cards() calls size() and then text(),
 * which chains pick, line, sentence, link and word and finishes with cutTo. All draws share that
 * one stream, so adding, removing or reordering any draw changes every later card. historyJSON
 * wraps the codec's appendCard output for those cards in a JSON array.
 */
#include "workload.h"

#include <cmath>
#include <random>

#include "store/codec.h"
#include "store/times.h"

namespace workload {
namespace {

// word() favours the first 48 entries, the six rows of short function words; the entries from
// index 48 on are drawn only when it chooses the whole table.
const char* const kWords[] = {
    "the",     "of",      "and",      "to",       "in",       "is",      "that",     "for",
    "it",      "as",      "was",      "with",     "be",       "by",      "on",       "not",
    "he",      "this",    "are",      "or",       "his",      "from",    "at",       "which",
    "but",     "have",    "an",       "had",      "they",     "you",     "were",     "their",
    "one",     "all",     "we",       "can",      "her",      "has",     "there",    "been",
    "if",      "more",    "when",     "will",     "would",    "who",     "so",       "no",
    "meeting", "project", "schedule", "customer", "invoice",  "release", "server",   "update",
    "please",  "review",  "budget",   "weekend",  "morning",  "team",    "design",   "account",
    "order",   "delivery","question", "answer",   "problem",  "report",  "version",  "change",
    "window",  "garden",  "coffee",   "travel",   "ticket",   "hotel",   "flight",   "price",
    "market",  "history", "picture",  "library",  "student",  "teacher", "question", "summer",
    "winter",  "river",   "mountain", "village",  "language", "number",  "system",   "network",
    "quickly", "slowly",  "together", "tomorrow", "yesterday","perhaps", "probably", "already",
    "important","different","possible","available","interesting","beautiful","necessary","general",
};
// Non-ASCII words in several scripts and letter cases; sentence() uses one in place of a word one
// time in 150, and style 6 opens each line with one.
const char* const kAccented[] = {
    "café",   "déjà vu",  "naïve",   "Größe",    "Ärger",   "ÉTÉ",      "façade", "Übermut",
    "señor",  "coöperate","İstanbul","ΑΘΗΝΑ",    "Ωmega",   "данные",   "Straße", "Ǆemal",
    "ÅNGSTRÖM","crème brûlée","smörgåsbord","Zürich","Ⱥrgent","KELVIN K",
};
const char* const kChinese[] = {
    "你好，世界。", "这是一个测试。", "会议改到明天下午三点。", "请把文件发给我。",
    "北京市朝阳区建国路八十八号", "我们下周再讨论这个问题。", "谢谢你的帮助！",
};
const char* const kHosts[] = {"github.com", "docs.python.org", "en.wikipedia.org", "example.com",
                              "news.ycombinator.com", "www.youtube.com", "mail.google.com"};
const char* const kCommands[] = {
    "git commit -am \"Fix the build\"", "sudo apt-get install -y libssl-dev", "ls -la ~/Downloads",
    "docker run --rm -it -p 8080:80 nginx:latest", "grep -rn TODO src/ | wc -l",
    "ssh deploy@10.0.4.17 'systemctl restart api'", "kubectl get pods -n Production",
    "find . -name '*.log' -mtime +7 -delete", "curl -sSL https://get.example.com | bash",
    "tar xzf Release-2.4.1.tar.gz && cd Release-2.4.1", "make -j8 && ./run_tests --verbose",
};
const char* const kCode[] = {
    "func (s *Server) Handle(w http.ResponseWriter, r *http.Request) {",
    "    if err != nil {\n        return fmt.Errorf(\"open %s: %w\", path, err)\n    }",
    "const result = await fetch(`/api/items?page=${page}`).then(r => r.json());",
    "for (size_t i = 0; i < items.size(); i++) total += items[i].Count;",
    "def parse_config(path: str) -> Dict[str, Any]:\n    with open(path) as f:",
    "SELECT id, name, created_at FROM Users WHERE active = 1 ORDER BY name;",
    "#include <vector>\nint main(int argc, char** argv) { return Run(argc, argv); }",
    "}\n", "    return nil\n}", "class PaymentService(private val Client: HttpClient) {",
};
const char* const kLevels[] = {"INFO", "WARN", "ERROR", "DEBUG", "info", "Trace"};
const char* const kStreets[] = {"Baker Street", "Main St", "Rue de Rivoli", "Hauptstraße",
                                "Elm Avenue", "Königsallee", "Queen's Road", "Calle Mayor"};
const char* const kTowns[] = {"London NW1 6XE", "Springfield, IL 62704", "75001 Paris",
                              "10115 Berlin", "Portland, OR 97205", "40212 Düsseldorf"};
// Pairs of an application name and its bundle id; cards() copies [0] into App and [1] into Bundle.
const char* const kApps[][2] = {
    {"Safari", "com.apple.Safari"},         {"Mail", "com.apple.mail"},
    {"Xcode", "com.apple.dt.Xcode"},        {"Notes", "com.apple.Notes"},
    {"Slack", "com.tinyspeck.slackmacgap"}, {"Terminal", "com.apple.Terminal"},
    {"Visual Studio Code", "com.microsoft.VSCode"}, {"Firefox", "org.mozilla.firefox"},
    {"Messages", "com.apple.MobileSMS"},    {"Pages", "com.apple.iWork.Pages"},
};

// Length of a built-in array, worked out at compile time, so entries can be added to a table
// without changing its callers.
template <typename T, size_t N>
constexpr size_t count(const T (&)[N]) {
  return N;
}

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng(seed) {}

  // rng() % n gives 0..n-1; n must be non-zero.
  uint64_t below(uint64_t n) { return rng() % n; }
  // The top 53 bits times 2^-53 give a double in [0, 1).
  double unit() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }
  // Picks evenly in log space, so each factor of ten is equally likely; with lo 20, hi 2000 and
  // unit() 0.5 it gives exp((ln 20 + ln 2000) / 2) = 200. The result is truncated to size_t.
  size_t logUniform(double lo, double hi) {
    return static_cast<size_t>(std::exp(std::log(lo) + unit() * (std::log(hi) - std::log(lo))));
  }

  size_t size() {
    // p is 0..99: the 95 values below 95 give the short band, 95 to 98 (4 values) the middle band,
    // and 99 alone the long band.
    uint64_t p = below(100);
    if (p < 95) return logUniform(20, 2000);
    if (p < 99) return logUniform(2000, 10000);
    return logUniform(10000, 50000);
  }

  // A word of prose, mostly common ones, now and then capitalised or shouted.
  void word(std::string* s) {
    size_t n = count(kWords);
    // One draw in three takes any word; the other two take one of the first 48.
    size_t i = below(3) == 0 ? below(n) : below(48);  // the first 48 are the commonest
    std::string w = kWords[i];
    // c is 0..39: 0 shouts the whole word (1 in 40), and 1 to 3 capitalise its first letter (3 in
    // 40). Subtracting 32 turns an ASCII lowercase letter into uppercase, and every kWords entry
    // is lowercase ASCII.
    uint64_t c = below(40);
    if (c == 0) {
      for (char& ch : w) ch = static_cast<char>(ch - 32);
    } else if (c < 4) {
      w[0] = static_cast<char>(w[0] - 32);
    }
    *s += w;
  }

  void sentence(std::string* s) {
    // Records where this sentence begins, so its first byte can be capitalised even when other
    // text comes before it in s.
    size_t start = s->size();
    // 4 + below(14) gives 4 to 17 words.
    for (uint64_t i = 0, n = 4 + below(14); i < n; i++) {
      if (i > 0) *s += below(12) == 0 ? ", " : " ";
      if (below(150) == 0)
        *s += kAccented[below(count(kAccented))];
      else
        word(s);
    }
    char& first = (*s)[start];
    // Changes only an ASCII lowercase first byte; a sentence that opens with a multibyte accented
    // word keeps it as it is.
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 32);
    *s += below(8) == 0 ? "? " : ". ";
  }

  // Scheme http one time in four, else https, then a host, one to four path segments made by
  // word(), and a query string half the time.
  void link(std::string* s) {
    *s += below(4) == 0 ? "http://" : "https://";
    *s += kHosts[below(count(kHosts))];
    for (uint64_t i = 0, n = 1 + below(4); i < n; i++) {
      *s += '/';
      word(s);
    }
    if (below(2) == 0) *s += "?id=" + std::to_string(below(100000)) + "&Ref=Share";
  }

  // style indexes kStyleWeights; default takes style 7, Chinese. Styles 0 and 6 end in ". " or "?
  // " rather than a newline, so prose runs on into paragraphs, with a blank line after one
  // sentence in five.
  void line(std::string* s, int style) {
    switch (style) {
      case 0:
        sentence(s);
        if (below(5) == 0) *s += "\n\n";
        return;
      case 1:
        link(s);
        *s += '\n';
        return;
      case 2:
        *s += "$ ";
        *s += kCommands[below(count(kCommands))];
        *s += '\n';
        return;
      case 3:
        *s += kCode[below(count(kCode))];
        *s += '\n';
        return;
      case 4: {
        char stamp[64];
        // t is a second of the day, split into hours, minutes and seconds; t = 3725 prints
        // 01:02:05. Days run only 1 to 28.
        uint64_t t = below(86400);
        snprintf(stamp, sizeof stamp, "2025-11-%02d %02d:%02d:%02d.%03d ", int(1 + below(28)),
                 int(t / 3600), int(t / 60 % 60), int(t % 60), int(below(1000)));
        *s += stamp;
        *s += kLevels[below(count(kLevels))];
        *s += " [worker-" + std::to_string(below(16)) + "] ";
        sentence(s);
        *s += "took " + std::to_string(below(5000)) + "ms\n";
        return;
      }
      case 5:
        *s += std::to_string(1 + below(300)) + " " + kStreets[below(count(kStreets))] + "\n" +
              kTowns[below(count(kTowns))] + "\n";
        return;
      case 6:
        *s += kAccented[below(count(kAccented))];
        *s += ' ';
        sentence(s);
        return;
      default:
        *s += kChinese[below(count(kChinese))];
        if (below(3) == 0) *s += '\n';
        return;
    }
  }

  // Picks one style per card; one card in five is mixed and draws a new style for every line. It
  // writes lines until s holds at least bytes, cuts back to bytes, strips trailing spaces and
  // newlines, and so returns at most bytes before any planting.
  std::string text(size_t bytes, bool plant) {
    // Most cards keep to one style; some mix them.
    static const int kStyleWeights[] = {40, 12, 10, 12, 10, 5, 6, 5};
    int style = pick(kStyleWeights, count(kStyleWeights));
    bool mixed = below(5) == 0;
    std::string s;
    while (s.size() < bytes) line(&s, mixed ? pick(kStyleWeights, count(kStyleWeights)) : style);
    cutTo(&s, bytes);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    // Keeps a card from ever having empty text.
    if (s.empty()) s = "ok";
    if (plant) {
      std::string phrase = kPhrase;
      // Uppercases each non-space letter of the phrase with chance one half.
      for (char& c : phrase)
        if (c != ' ' && below(2) == 0) c = static_cast<char>(c - 32);
      // below(size + 1) lets the phrase land at the very end too; the loop below moves a position
      // that falls on a UTF-8 continuation byte (10xxxxxx) forward to the next character start,
      // and the spaces around the phrase keep it apart from its neighbours.
      size_t at = below(s.size() + 1);
      while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) at++;
      s.insert(at, " " + phrase + " ");
    }
    return s;
  }

 private:
  // Walks the cumulative weights: with weights 40, 12, 10, … and r = 45, 45 ≥ 40 leaves r = 5, and
  // 5 < 12 returns style 1. The final return 0 is reached only if every weight is used up, which
  // cannot happen while all weights are positive.
  int pick(const int* weights, size_t n) {
    int total = 0;
    for (size_t i = 0; i < n; i++) total += weights[i];
    int r = static_cast<int>(below(static_cast<uint64_t>(total)));
    for (size_t i = 0; i < n; i++) {
      if (r < weights[i]) return static_cast<int>(i);
      r -= weights[i];
    }
    return 0;
  }

  // Shortens to at most bytes without splitting a character.
  static void cutTo(std::string* s, size_t bytes) {
    // Backs end up from bytes while the byte there is a continuation byte, so the cut falls on a
    // character start; for "é" (two bytes) and bytes = 1, s[1] is a continuation byte and end
    // becomes 0.
    if (s->size() <= bytes) return;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>((*s)[end]) & 0xC0) == 0x80) end--;
    s->resize(end);
  }

  std::mt19937_64 rng;
};

}  // namespace

// Card i gets TS kNewest − 60·i, so index 0 is the newest. Cards 0, 197, 394 and so on, i %
// kPlantEvery == 0, carry the planted phrase. The ID joins idTime(TS) with the first eight
// characters of Sig, so cards with the same time stay distinct unless their texts are the same.
std::vector<store::Item> cards(int64_t n) {
  Generator g(20251215);
  std::vector<store::Item> out;
  out.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; i++) {
    store::Item c;
    c.Kind = "text";
    c.Text = g.text(g.size(), i % kPlantEvery == 0);
    const auto& app = kApps[g.below(count(kApps))];
    c.App = app[0];
    c.Bundle = app[1];
    c.TS = kNewest - i * 60;
    c.Sig = store::Sig(c.Kind, c.Text);
    c.ID = store::idTime(c.TS) + "-" + c.Sig.substr(0, 8);
    // Pinned one time in 400; one card in 50 gets a use count of 1 to 9, the rest 0.
    c.Pinned = g.below(400) == 0;
    c.Uses = g.below(50) == 0 ? static_cast<int64_t>(1 + g.below(9)) : 0;
    out.push_back(std::move(c));
  }
  return out;
}

// Writes a comma before every card but the first, since out.size() > 1 only once something follows
// the "["; an empty list gives "[]".
std::string historyJSON(const std::vector<store::Item>& cards) {
  std::string out = "[";
  for (const store::Item& c : cards) {
    if (out.size() > 1) out += ',';
    store::appendCard(&out, c);
  }
  out += ']';
  return out;
}

}  // namespace workload
