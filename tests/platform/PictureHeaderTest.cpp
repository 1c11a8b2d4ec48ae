// The picture-header reader on a table of headers: what it tells of PNGs, JPEGs and BMPs, what it
// refuses, where the pixel bound falls, and that a server's picture is never a BMP. Then a JPEG's
// walk to its end: the scans it counts, the structures it leaves unbounded, and where the scan
// bounds fall.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "pictures/PictureHeader.h"
#include "support/ScanHeavyJpeg.h"

namespace {

// Writes the low `bytes` bytes of value, most significant first; BigEndian(13, 4) gives 00 00 00
// 0D.
std::string BigEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A PNG's signature and its IHDR chunk (8-bit RGBA, a dummy CRC).
std::string Png(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13, 4) + "IHDR" + BigEndian(width, 4) +
         BigEndian(height, 4) + std::string("\x08\x06\x00\x00\x00", 5) + "CRC!";
}

// A segment of a JPEG: marker, length (counting itself) and payload.
std::string Segment(unsigned char marker, const std::string& payload) {
  // The length field counts its own two bytes, so a 14-byte payload is written with a length of
  // 16.
  return std::string("\xFF") + static_cast<char>(marker) +
         BigEndian(static_cast<std::uint32_t>(payload.size() + 2), 2) + payload;
}

// A frame segment under the given marker: sample precision 8, height written before width, then a
// single component.
std::string Frame(unsigned char marker, std::uint32_t width, std::uint32_t height) {
  return Segment(marker, "\x08" + BigEndian(height, 2) + BigEndian(width, 2) +
                             std::string("\x01\x01\x11\x00", 4));
}

// A BMP's file header and an info header of infoSize bytes (12: the old core header).
std::string Bmp(std::uint32_t infoSize, std::int32_t width, std::int32_t height) {
  // Writes little-endian, least significant byte first, unlike BigEndian.
  std::string little;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) little += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  little = "BM";
  // The file size and reserved field are left zero, the pixel data offset points just past both
  // headers, and then comes the info header's own size.
  put(0, 4), put(0, 4), put(14 + infoSize, 4), put(infoSize, 4);
  // The 12-byte core header stores width and height in 2 bytes each; the longer headers use 4.
  const int sizeBytes = infoSize == 12 ? 2 : 4;
  put(static_cast<std::uint32_t>(width), sizeBytes),
      put(static_cast<std::uint32_t>(height), sizeBytes);
  // Pads the info header to its stated size with zeros.
  little.resize(14 + infoSize, '\0');
  return little;
}

const std::string kSoi = "\xFF\xD8";
const std::string kApp0 = Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const std::string kHuffman = Segment(0xC4, std::string(20, '\x01'));
const std::string kScan = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

// The defaults let an unrecognised case give only what, bytes and known; the default withinBound
// of false also makes IsShowablePicture expected to be false.
struct Case {
  const char* what;
  std::string bytes;
  bool known;
  PictureFormat format = PictureFormat::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool withinBound = false;
};

TEST(PictureHeaderTest, TellsTheFormatAndSizeOfPngAndJpegAndNothingElse) {
  // The pixel bound is on the pixel count: 4096 × 4096 = 16777216, so 16777216 × 1 is within it
  // while 4096 × 4097 = 16781312 is not. A BMP height of INT32_MIN is read as top row first with
  // 2147483648 rows.
  const Case cases[] = {
      {"PNG thumbnail", Png(110, 80), true, PictureFormat::Png, 110, 80, true},
      {"PNG at the bound", Png(4096, 4096), true, PictureFormat::Png, 4096, 4096, true},
      {"PNG long and thin within the bound", Png(16777216, 1), true, PictureFormat::Png, 16777216,
       1, true},
      {"PNG one row past the bound", Png(4096, 4097), true, PictureFormat::Png, 4096, 4097},
      {"PNG 8192 square", Png(8192, 8192), true, PictureFormat::Png, 8192, 8192},
      {"PNG 30000 square", Png(30000, 30000), true, PictureFormat::Png, 30000, 30000},
      {"PNG whose sizes overflow 32 bits", Png(0xFFFFFFFF, 0xFFFFFFFF), true, PictureFormat::Png,
       0xFFFFFFFF, 0xFFFFFFFF},
      {"PNG of no width", Png(0, 10), true, PictureFormat::Png, 0, 10},
      {"PNG cut inside IHDR", Png(110, 110).substr(0, 22), false},
      {"PNG whose first chunk is not IHDR",
       std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13, 4) + "tEXt" + std::string(17, 'x'),
       false},
      {"JPEG with JFIF", kSoi + kApp0 + Frame(0xC0, 640, 480) + kHuffman + kScan, true,
       PictureFormat::Jpeg, 640, 480, true},
      {"JPEG progressive after its tables", kSoi + kHuffman + Frame(0xC2, 300, 200) + kScan, true,
       PictureFormat::Jpeg, 300, 200, true},
      {"JPEG with fill bytes before a marker", kSoi + "\xFF\xFF\xFF" + Frame(0xC1, 8, 8).substr(1),
       true, PictureFormat::Jpeg, 8, 8, true},
      {"JPEG with a restart marker", kSoi + "\xFF\xD0" + Frame(0xC0, 8, 8), true,
       PictureFormat::Jpeg, 8, 8, true},
      {"JPEG 8000 square", kSoi + Frame(0xC0, 8000, 8000), true, PictureFormat::Jpeg, 8000, 8000},
      {"JPEG whose height comes later (DNL)", kSoi + Frame(0xC0, 640, 0), true, PictureFormat::Jpeg,
       640, 0},
      {"JPEG whose data starts before any frame", kSoi + kApp0 + kScan + Frame(0xC0, 8, 8), false},
      {"JPEG that ends before any frame", kSoi + "\xFF\xD9", false},
      {"JPEG whose segment runs past the end", kSoi + Segment(0xE1, "xx").substr(0, 4) + "\x40",
       false},
      {"JPEG whose segment length is below two", kSoi + std::string("\xFF\xE0\x00\x01", 4), false},
      {"JPEG with a byte where a marker belongs", kSoi + "x" + Frame(0xC0, 8, 8), false},
      {"JPEG frame header cut short", kSoi + Segment(0xC0, "\x08\x00"), false},
      {"JPEG of fill bytes only", kSoi + "\xFF\xFF", false},
      {"BMP bottom row first", Bmp(40, 300, 200), true, PictureFormat::Bmp, 300, 200, true},
      {"BMP top row first", Bmp(40, 456, -456), true, PictureFormat::Bmp, 456, 456, true},
      {"BMP with the core header", Bmp(12, 64, 32), true, PictureFormat::Bmp, 64, 32, true},
      {"BMP of a negative width", Bmp(40, -5, 5), false},
      {"BMP of the lowest height", Bmp(40, 1, INT32_MIN), true, PictureFormat::Bmp, 1, 2147483648u},
      {"BMP of an unknown info header", Bmp(20, 8, 8), false},
      {"BMP cut in its info header", Bmp(40, 8, 8).substr(0, 20), false},
      {"GIF", "GIF89a\x00\x10\x00\x10\xF0\x00\x00", false},
      {"SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110"/>)", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto header = ReadPictureHeader(c.bytes);
    ASSERT_EQ(header.has_value(), c.known);
    if (header) {
      EXPECT_EQ(header->format, c.format);
      EXPECT_EQ(header->width, c.width);
      EXPECT_EQ(header->height, c.height);
      EXPECT_EQ(IsWithinPictureBound(*header), c.withinBound);
    }
    // What a server may send is never a BMP.
    EXPECT_EQ(IsShowablePicture(c.bytes), c.withinBound && c.format != PictureFormat::Bmp);
  }
}

std::string ReadFixture(const char* name) {
  // A missing fixture yields an empty string, which ReadPictureHeader refuses, so that case fails
  // instead of passing.
  std::ifstream file(std::string(TRADELARK_PLATFORM_TESTS_DIR "/") + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

const std::string kEoi = "\xFF\xD9";

// A scan header and two bytes of its data, `count` times.
std::string Scans(std::size_t count) {
  std::string scans;
  // Two bytes of scan data follow each header, so the reader has to pass entropy data to find the
  // next scan.
  for (std::size_t i = 0; i < count; ++i) scans += kScan + "\x12\x34";
  return scans;
}

// A progressive frame of side × side pixels with the given number of scans, closed by an
// end-of-image marker.
std::string Progressive(std::uint32_t side, std::size_t scans) {
  return kSoi + kHuffman + Frame(0xC2, side, side) + Scans(scans) + kEoi;
}

// The expected results of walking one JPEG: the scans counted, whether costBounded is set, and
// whether it is within the bound.
struct Structure {
  const char* what;
  std::string bytes;
  std::uint32_t scans;
  bool costBounded;
  bool withinBound;
};

TEST(PictureHeaderTest, WalksAJpegToItsEndAndBoundsItsScans) {
  // 87000 scans still fit in a mebibyte, so byte size alone does not bound the scan count.
  const std::string scanHeavy = ScanHeavyJpeg(87000);
  ASSERT_LE(scanHeavy.size(), 1024u * 1024) << "within the bytes a small picture may have";
  // Takes an 11-scan file's reported size, less two, plus five bytes of what follows. The cut
  // lands inside the twelfth scan header, which is not counted.
  const std::string cutAfterEleven = ScanHeavyJpeg(100).substr(0, ScanHeavyJpegSize(11) - 2 + 5);
  // At 4096 square the scan allowance ends at 12, while the scan bound alone allows kMaxJpegScans.
  // Here, arithmetic, lossless and hierarchical frames, a second frame, DNL and malformed
  // structure after the frame all clear costBounded and are not within the bound. Scans after the
  // end-of-image marker are not counted.
  const Structure cases[] = {
      {"libjpeg's progressive script for grey", ReadFixture("progressive-grey.jpg"), 6, true, true},
      {"baseline", kSoi + kApp0 + Frame(0xC0, 640, 480) + kHuffman + Scans(1) + kEoi, 1, true,
       true},
      {"baseline, a scan a component",
       kSoi +
           Segment(0xC0, "\x08" + BigEndian(8, 2) + BigEndian(8, 2) + "\x03" +
                             std::string("\x01\x11\x00\x02\x11\x00\x03\x11\x00", 9)) +
           Scans(3) + kEoi,
       3, true, true},
      {"scan-heavy at the scan bound", ScanHeavyJpeg(kMaxJpegScans), kMaxJpegScans, true, true},
      {"scan-heavy one scan past it", ScanHeavyJpeg(kMaxJpegScans + 1), kMaxJpegScans + 1, true,
       false},
      {"scan-heavy of a mebibyte", scanHeavy, 87000, true, false},
      {"at the pixel bound with 12 scans", Progressive(4096, 12), 12, true, true},
      {"at the pixel bound with 13 scans", Progressive(4096, 13), 13, true, false},
      {"cut inside its twelfth scan header", cutAfterEleven, 11, true, true},
      {"cut after its frame header", kSoi + Frame(0xC2, 8, 8), 0, true, true},
      {"stuffed bytes, restart markers and fill bytes in its data",
       kSoi + Frame(0xC2, 8, 8) + kScan + "\x01\xFF\x00\xDA\xFF\xD3\x02\xFF\xFF\x00\xFF\xD7" +
           "\xFF\xFF" + kScan.substr(1) + "\xFF\x00" + kEoi,
       2, true, true},
      {"data that ends in fill bytes", kSoi + Frame(0xC2, 8, 8) + kScan + "\x01\xFF\xFF", 1, true,
       true},
      {"scans after its end", ScanHeavyJpeg(3) + ScanHeavyJpeg(100), 3, true, true},
      {"tables and restart interval between scans",
       kSoi + Frame(0xC2, 8, 8) + Scans(1) + kHuffman + Segment(0xDD, "\x00\x04") + Scans(1) + kEoi,
       2, true, true},
      {"arithmetic coding", kSoi + Frame(0xC9, 8, 8) + Scans(1) + kEoi, 1, false, false},
      {"arithmetic progressive", kSoi + Frame(0xCA, 8, 8) + Scans(1) + kEoi, 1, false, false},
      {"lossless", kSoi + Frame(0xC3, 8, 8) + Scans(1) + kEoi, 1, false, false},
      {"hierarchical", kSoi + Segment(0xDE, "\x08") + Frame(0xC5, 8, 8) + Scans(1) + kEoi, 1, false,
       false},
      {"a second frame", kSoi + Frame(0xC0, 8, 8) + Scans(1) + Frame(0xC0, 8, 8), 1, false, false},
      {"a height set by DNL", kSoi + Frame(0xC0, 8, 8) + Scans(1) + Segment(0xDC, "\x00\x08"), 1,
       false, false},
      {"five components",
       kSoi + Segment(0xC0, "\x08" + BigEndian(8, 2) + BigEndian(8, 2) + "\x05" +
                                std::string(15, '\x11')),
       0, false, false},
      {"a frame header longer than its components",
       kSoi + Segment(0xC2,
                      "\x08" + BigEndian(8, 2) + BigEndian(8, 2) + "\x01" + std::string(6, '\x11')),
       0, false, false},
      {"a byte where a marker belongs after its frame", kSoi + Frame(0xC2, 8, 8) + "x" + Scans(1),
       0, false, false},
      {"a second start of image", kSoi + Frame(0xC2, 8, 8) + kSoi + Scans(1), 0, false, false},
  };
  // Every case is a JPEG, so IsShowablePicture must agree with the bound alone.
  for (const Structure& c : cases) {
    SCOPED_TRACE(c.what);
    const auto header = ReadPictureHeader(c.bytes);
    // Even structures the walk cannot bound still yield a header; only costBounded and the bound
    // reflect them.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, PictureFormat::Jpeg);
    EXPECT_EQ(header->scans, c.scans);
    EXPECT_EQ(header->costBounded, c.costBounded);
    EXPECT_EQ(IsWithinPictureBound(*header), c.withinBound);
    EXPECT_EQ(IsShowablePicture(c.bytes), c.withinBound);
  }
}

}  // namespace
