// The wrappers of the native half's operations: strings cross as
// NUL-terminated copies, and what comes back is copied into core values.
#include "app/plat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/test_support.h"
#include "bridge.h"
#include "shell/sim/sim.h"

namespace app {
namespace {

using PlatTest = CoreTest;

// Binary mode keeps the bytes exactly as given.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(PlatTest, TextsArriveCutAtTheirFirstNul) {
  // All 12 bytes are copied, but the native half reads only up to the embedded NUL.
  platWrite(CB_WRITE_TEXT, std::string("before\0after", 12), "", "", "", "");
  ASSERT_EQ(sim::writes().size(), 1u);
  EXPECT_EQ(sim::writes()[0].text, "before");
}

TEST_F(PlatTest, PictureFromFile) {
  // A 3 by 2 PNG.
  const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00"
      "\x00\x02\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
      "\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00\x41\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49"
      "\x45\x4e\x44\xae\x42\x60\x82",
      73);
  writeFile(dir + "/good.png", png);
  writeFile(dir + "/bad.png", "not a picture");

  Picture good = platPNGFromFile(dir + "/good.png");
  // Only the first eight bytes are compared, so a re-encoded picture with the same size also
  // passes.
  EXPECT_EQ(good.png.substr(0, 8), png.substr(0, 8));
  EXPECT_EQ(good.width, 3);
  EXPECT_EQ(good.height, 2);

  // Unreadable content, a missing file and a directory each give an empty picture with zero width
  // and height.
  for (const std::string& path : {dir + "/bad.png", dir + "/missing.png", dir}) {
    SCOPED_TRACE(path);
    Picture bad = platPNGFromFile(path);
    EXPECT_TRUE(bad.png.empty());
    EXPECT_EQ(bad.width, 0);
    EXPECT_EQ(bad.height, 0);
  }
}

TEST_F(PlatTest, FailedRecognitionComesBackWithItsMarker) {
  std::string words = platOCR(dir + "/missing.png");
  ASSERT_FALSE(words.empty());
  // Even a failed recognition returns text, and its first byte is the marker.
  EXPECT_EQ(words[0], '\x01');
}

}  // namespace
}  // namespace app
