/*
 * Tests picture decoding and text recognition through cbPNGFromFile, cbOCR and pngFromBytes. Each
 * test gets a fresh temporary folder from the PictureTest fixture, writes its inputs there with
 * file, and has the folder removed afterwards. Helpers build the inputs: patched overwrites size
 * fields, withOrientation splices an EXIF orientation into a JPEG, and cornerPix draws a marked
 * picture whose mark redCorner then locates, so turning and mirroring can be checked on the
 * decoded PNG.
 */
#include "shell/picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bridge.h"
#include "shell/testdata/text_picture.h"

namespace shell {
namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantory-picture-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns tmpl, which dir copies before tmpl goes out
    // of scope.
    dir = mkdtemp(tmpl);
  }
  // remove_all deletes the folder with every file and the named pipe a test left in it.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ocr(const std::string& path) {
    // cbOCR returns a malloc'd string, copied and then freed here; a null result shows as "(null)"
    // so a test can still compare it.
    char* raw = cbOCR(path.c_str());
    std::string text = raw ? raw : "(null)";
    std::free(raw);
    return text;
  }
  std::string dir;
};

// The bytes with a little-endian or big-endian number written over them.
std::string patched(std::string bytes, size_t at, uint32_t value, int width, bool big) {
  // Input too short for the field is returned unchanged rather than written past its end.
  if (bytes.size() < at + width) return bytes;
  for (int i = 0; i < width; i++) {
    // Big-endian puts the highest byte first: value 20000 with width 4 gives the bytes 00 00 4E
    // 20.
    int shift = big ? 8 * (width - 1 - i) : 8 * i;
    bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
  }
  return bytes;
}

TEST_F(PictureTest, EveryCommonFormatBecomesPNG) {
  Pix* pix = testdata::textPix({"Hi"}, 300, 200);
  // The gif case is encoded from this 8-bit grey copy instead of pix.
  Pix* grey = pixConvertTo8(pix, 0);
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"png", testdata::encoded(pix, IFF_PNG)},
      {"jpeg", testdata::encoded(pix, IFF_JFIF_JPEG)},
      {"gif", testdata::encoded(grey, IFF_GIF)},
      {"tiff", testdata::encoded(pix, IFF_TIFF_LZW)},
      {"bmp", testdata::encoded(pix, IFF_BMP)},
      {"webp", testdata::encoded(pix, IFF_WEBP)},
      {"pnm", testdata::encoded(pix, IFF_PNM)},
  };
  pixDestroy(&grey);
  pixDestroy(&pix);
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    std::string path = file("picture." + c.name, c.bytes);
    void* data = nullptr;
    int32_t w = 0, h = 0;
    // Returns the PNG's byte count and sets data to a malloc'd buffer that the test frees.
    int32_t n = cbPNGFromFile(path.c_str(), &data, &w, &h);
    ASSERT_GT(n, 0) << c.name;
    std::string png(static_cast<char*>(data), static_cast<size_t>(n));
    std::free(data);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.name;
    EXPECT_EQ(w, 300) << c.name;
    EXPECT_EQ(h, 200) << c.name;
    Pix* back = pixReadMem(reinterpret_cast<const l_uint8*>(png.data()), png.size());
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(pixGetWidth(back), 300) << c.name;
    pixDestroy(&back);
  }
}

// A white 64×32 picture with a red 16×16 square in its top left corner.
Pix* cornerPix() {
  Pix* pix = pixCreate(64, 32, 32);
  pixSetAll(pix);
  Box* box = boxCreate(0, 0, 16, 16);
  pixSetInRectArbitrary(pix, box, 0xff000000);
  boxDestroy(&box);
  return pix;
}

// The corner of a decoded picture that holds the red square, "" when none
// or more than one does.
std::string redCorner(const std::string& png) {
  Pix* pix = pixReadMem(reinterpret_cast<const l_uint8*>(png.data()), png.size());
  if (!pix) return "";
  int w = pixGetWidth(pix), h = pixGetHeight(pix);
  // Each corner is sampled 8 pixels in from its edges, inside the 16-pixel square wherever it
  // lands; in a 64×32 picture the top right sample is (55, 8).
  const struct {
    const char* name;
    int x, y;
  } corners[] = {{"top left", 8, 8}, {"top right", w - 9, 8}, {"bottom right", w - 9, h - 9},
                 {"bottom left", 8, h - 9}};
  std::string found;
  int count = 0;
  for (const auto& c : corners) {
    l_int32 r = 0, g = 0, b = 0;
    pixGetRGBPixel(pix, c.x, c.y, &r, &g, &b);
    // Red means a high red value with low green and blue, leaving room for the colour drift of
    // JPEG.
    if (r > 200 && g < 80 && b < 80) {
      found = c.name;
      ++count;
    }
  }
  pixDestroy(&pix);
  // No red corner, or more than one, gives "" so that it matches no corner name.
  return count == 1 ? found : "";
}

// A JPEG with an EXIF block that holds nothing but the orientation, put
// right after the start marker or after the JFIF block.
std::string withOrientation(const std::string& jpeg, int orientation, bool bigEndian, bool afterJfif) {
  // The TIFF header in the chosen byte order: the byte-order mark, the magic number and the offset
  // 8 of the first directory.
  std::string tiff = bigEndian ? std::string("MM\0\x2a\0\0\0\x08", 8) : std::string("II\x2a\0\x08\0\0\0", 8);
  auto number = [&](uint32_t value, int width) {
    for (int i = 0; i < width; i++) {
      int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
      tiff.push_back(static_cast<char>((value >> shift) & 0xff));
    }
  };
  number(1, 2);            // one entry
  number(0x0112, 2);       // the orientation
  number(3, 2);            // of the type SHORT
  number(1, 4);            // one value
  number(orientation, 2);  // held in the entry itself
  number(0, 2);
  number(0, 4);  // no further directory
  std::string block = std::string("Exif\0\0", 6) + tiff;
  // The segment length counts its own two bytes but not the marker: the block is 6 + 8 + 18 = 32
  // bytes, so length is 34.
  size_t length = block.size() + 2;
  // The APP1 marker, the segment that holds EXIF, then the length with its high byte first.
  std::string segment = "\xFF\xE1";
  segment.push_back(static_cast<char>(length >> 8));
  segment.push_back(static_cast<char>(length & 0xff));
  size_t at = 2;
  // Bytes 4 and 5 are the JFIF segment's big-endian length, which counts itself, so at moves past
  // its 2-byte marker and that length.
  if (afterJfif) at += 2 + (uint8_t(jpeg[4]) << 8 | uint8_t(jpeg[5]));
  return jpeg.substr(0, at) + segment + block + jpeg.substr(at);
}

TEST_F(PictureTest, JpegIsTurnedAsItsOrientationSays) {
  Pix* pix = cornerPix();
  std::string jpeg = testdata::encoded(pix, IFF_JFIF_JPEG);
  pixDestroy(&pix);
  // The afterJfif cases need a JFIF segment right after the start marker; this checks that the
  // encoder wrote one.
  ASSERT_EQ(jpeg.substr(2, 2), "\xFF\xE0");  // a JFIF block first
  struct Case {
    int orientation;
    bool bigEndian, afterJfif;
    int width, height;
    const char* corner;
  } cases[] = {
      {1, true, false, 64, 32, "top left"},      {2, true, false, 64, 32, "top right"},
      {3, true, false, 64, 32, "bottom right"},  {4, true, false, 64, 32, "bottom left"},
      {5, true, false, 32, 64, "top left"},      {6, true, false, 32, 64, "top right"},
      {7, true, false, 32, 64, "bottom right"},  {8, true, false, 32, 64, "bottom left"},
      {6, false, false, 32, 64, "top right"},    {8, false, true, 32, 64, "bottom left"},
      {9, true, false, 64, 32, "top left"},      {0, false, true, 64, 32, "top left"},
  };
  // Orientations 5 to 8 swap width and height; 9 and 0 lie outside 1 to 8 and must leave the
  // picture as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (c.bigEndian ? " MM" : " II")
                                    << (c.afterJfif ? " after JFIF" : ""));
    std::string png;
    int w = 0, h = 0;
    ASSERT_TRUE(pngFromBytes(withOrientation(jpeg, c.orientation, c.bigEndian, c.afterJfif), &png, &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(redCorner(png), c.corner);
  }
  std::string png;
  int w = 0, h = 0;
  ASSERT_TRUE(pngFromBytes(jpeg, &png, &w, &h));
  EXPECT_EQ(redCorner(png), "top left");
}

std::string heicFixture() {
  std::string bytes;
  // The fixture is read from the source tree named by VANTORY_SOURCE, else from the working
  // folder; a failed read gives empty bytes, which the ftyp check in the test then catches.
  const char* root = std::getenv("VANTORY_SOURCE");
  readWhole(std::string(root ? root : ".") + "/src/shell/testdata/corner.heic", &bytes);
  return bytes;
}

TEST_F(PictureTest, HeicBecomesPNG) {
  std::string heic = heicFixture();
  // Bytes 4 to 11 of an HEIF file hold the ftyp box type and its brand.
  ASSERT_EQ(heic.substr(4, 8), "ftypheic");
  std::string path = file("Screenshot 2026-01-05.heic", heic);
  void* data = nullptr;
  int32_t w = 0, h = 0;
  int32_t n = cbPNGFromFile(path.c_str(), &data, &w, &h);
  ASSERT_GT(n, 0);
  std::string png(static_cast<char*>(data), static_cast<size_t>(n));
  std::free(data);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(redCorner(png), "top left");
}

TEST_F(PictureTest, TransparencyIsKept) {
  Pix* pix = pixCreate(4, 4, 32);
  // Four samples per pixel make alpha part of the picture, so the encoded PNG carries it.
  pixSetSpp(pix, 4);
  pixSetAllArbitrary(pix, 0xff000080);  // half-transparent red
  std::string bytes = testdata::encoded(pix, IFF_PNG), png;
  pixDestroy(&pix);
  int w = 0, h = 0;
  ASSERT_TRUE(pngFromBytes(bytes, &png, &w, &h));
  Pix* back = pixReadMem(reinterpret_cast<const l_uint8*>(png.data()), png.size());
  ASSERT_NE(back, nullptr);
  l_uint32 value = 0;
  pixGetPixel(back, 1, 1, &value);
  EXPECT_EQ(pixGetSpp(back), 4);
  // The exact value coming back shows that neither the colour nor the alpha changed on the way
  // through.
  EXPECT_EQ(value, 0xff000080u);
  pixDestroy(&back);
}

TEST_F(PictureTest, BadFilesGiveNothingAndLeaveTheOutputsAlone) {
  Pix* pix = testdata::textPix({"Hi"}, 300, 200);
  Pix* grey = pixConvertTo8(pix, 0);
  std::string png = testdata::encoded(pix, IFF_PNG);
  std::string jpeg = testdata::encoded(pix, IFF_JFIF_JPEG);
  std::string gif = testdata::encoded(grey, IFF_GIF);
  std::string bmp = testdata::encoded(pix, IFF_BMP);
  std::string tiff = testdata::encoded(pix, IFF_TIFF_LZW);
  std::string webp = testdata::encoded(pix, IFF_WEBP);
  std::string heic = heicFixture();
  std::string hugeHeic = heic;  // every declared width and height made 20000 by 10000
  // After the "ispe" name come 4 bytes of version and flags, so the width sits 8 bytes from the
  // name and the height 12, both big-endian.
  for (size_t at = hugeHeic.find("ispe"); at != std::string::npos; at = hugeHeic.find("ispe", at + 1))
    hugeHeic = patched(patched(hugeHeic, at + 8, 20000, 4, true), at + 12, 10000, 4, true);
  ASSERT_NE(hugeHeic, heic);
  pixDestroy(&grey);
  pixDestroy(&pix);
  std::string fifo = dir + "/Screenshot pipe.png";
  // A named pipe with no writer; the non-blocking open in readWhole keeps the test from hanging on
  // it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The huge cases write 20000 by 10000 into the size fields, 200 million pixels, and the GIF gets
  // its largest 2-byte value, 65535, for both sides.
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"missing", dir + "/missing.png"},
      {"folder", dir},
      {"named pipe", fifo},
      {"empty", file("empty.png", "")},
      {"text", file("notes.png", "just some words, no picture here at all")},
      {"png cut short", file("cut.png", png.substr(0, png.size() - 20))},
      {"png half", file("half.png", png.substr(0, png.size() / 2))},
      {"jpeg cut short", file("cut.jpg", jpeg.substr(0, jpeg.size() * 9 / 10))},
      {"gif half", file("half.gif", gif.substr(0, gif.size() / 2))},
      {"bmp half", file("half.bmp", bmp.substr(0, bmp.size() / 2))},
      {"tiff half", file("half.tiff", tiff.substr(0, tiff.size() / 2))},
      {"webp half", file("half.webp", webp.substr(0, webp.size() / 2))},
      {"png 200 megapixels", file("huge.png", patched(patched(png, 16, 20000, 4, true), 20, 10000, 4, true))},
      {"png zero wide", file("zero.png", patched(png, 16, 0, 4, true))},
      {"gif 65535 square", file("huge.gif", patched(patched(gif, 6, 65535, 2, false), 8, 65535, 2, false))},
      {"bmp 200 megapixels", file("huge.bmp", patched(patched(bmp, 18, 20000, 4, false), 22, 10000, 4, false))},
      {"heic half", file("half.heic", heic.substr(0, heic.size() / 2))},
      {"heic without its last bytes", file("cut.heic", heic.substr(0, heic.size() - 40))},
      {"heic 200 megapixels", file("huge.heic", hugeHeic)},
  };
  for (const auto& c : cases) {
    // The outputs start at sentinel values so that the test can see a failure leave them
    // untouched.
    void* data = reinterpret_cast<void*>(0x1);
    int32_t w = 7, h = 9;
    EXPECT_EQ(cbPNGFromFile(c.path.c_str(), &data, &w, &h), 0) << c.name;
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1)) << c.name;
    EXPECT_EQ(w, 7) << c.name;
    EXPECT_EQ(h, 9) << c.name;
    // cbOCR must report failure with a leading 0x01 byte for every bad input.
    EXPECT_EQ(ocr(c.path)[0], '\x01') << c.name;
  }
  // A null path returns 0 before any output pointer is touched, so null outputs are allowed.
  EXPECT_EQ(cbPNGFromFile(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(PictureTest, RecognisesLinesInReadingOrder) {
  std::string text = file("text.png", testdata::textPicture({"Quarterly report", "Invoice 4821",
                                                               "Shipping address"}));
  std::string blank = file("blank.png", testdata::textPicture({}));
  // Lines come back joined by newlines with no trailing one; a picture without text gives the
  // empty string.
  EXPECT_EQ(ocr(text), "Quarterly report\nInvoice 4821\nShipping address");
  EXPECT_EQ(ocr(blank), "");

  // Several recognitions at once each get their own engine.
  std::vector<std::string> results(3);
  std::vector<std::thread> threads;
  // Each thread writes only its own result slot, so the results need no lock.
  for (auto& r : results) threads.emplace_back([&r, &text] { r = ocr(text); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "Quarterly report\nInvoice 4821\nShipping address");
}

}  // namespace
}  // namespace shell
