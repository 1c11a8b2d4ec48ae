/*
 * Builds pictures that are small to send but costly to decode, selected by kind name, and keeps
 * each one once built. Makers maps each kind to its builder. IsHostilePictureKind and
 * HostilePictureKinds only read that map, while HostilePicture runs the builder under a mutex on
 * the first request. The GIF path has its own LZW coder on top of BitWriter, the JPEG paths
 * assemble length-prefixed segments, and the PNGs and the scan-heavy JPEG come from support
 * helpers.
 */
#include "HostilePictures.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "support/BlankPng.h"
#include "support/ScanHeavyJpeg.h"

namespace {

std::string Turbulence() {
  // The cost lies in the numOctaves value, while the text itself stays short.
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110">)"
         R"(<filter id="f"><feTurbulence baseFrequency="0.05" numOctaves="200000"/></filter>)"
         R"svg(<rect width="110" height="110" filter="url(#f)"/></svg>)svg";
}

std::string BlurredRectangles() {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110">)"
                    R"(<filter id="b"><feGaussianBlur stdDeviation="30"/></filter>)";
  // Each rectangle carries its own blur. x cycles through 0..99 and y rises by one every 200
  // rectangles, so all of them pile up inside the 110-pixel canvas. The fill is 100000 plus a
  // remainder, always six decimal digits, which are also valid hex digits.
  for (int i = 0; i < 20000; ++i)
    svg += "<rect x=\"" + std::to_string(i % 100) + "\" y=\"" + std::to_string(i / 200) +
           "\" width=\"60\" height=\"60\" fill=\"#" + std::to_string(100000 + i % 899999) +
           "\" filter=\"url(#b)\"/>";
  return svg + "</svg>";
}

std::string LittleEndian16(int value) {
  // Low byte first, as GIF header fields are stored.
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Packs codes least significant bit first, as GIF LZW needs, and moves whole bytes out as they
// fill. Fewer than 8 bits wait in m_pending between calls, so a code of up to 12 bits still fits
// in 32 bits.
class BitWriter {
 public:
  void Put(unsigned code, int size) {
    m_pending |= code << m_bits;
    m_bits += size;
    for (; m_bits >= 8; m_bits -= 8, m_pending >>= 8) m_bytes += static_cast<char>(m_pending);
  }
  std::string Finish() {
    // The last partial byte is padded with zero bits.
    if (m_bits > 0) m_bytes += static_cast<char>(m_pending);
    return m_bytes;
  }

 private:
  std::string m_bytes;
  std::uint32_t m_pending = 0;
  int m_bits = 0;
};

// GIF's LZW over a two-colour picture (code size 2), in sub-blocks of 255 bytes.
std::string GifImageData(std::size_t count, const std::function<int(std::size_t)>& pixel) {
  // With code size 2, codes 0..3 are colours, 4 clears and 5 ends, so new entries start at 6. 4095
  // is the largest 12-bit code.
  constexpr int kMinSize = 2, kClear = 4, kEnd = 5, kLargest = 4095;
  BitWriter bits;
  int size = kMinSize + 1, next = kEnd + 1;
  // table[prefix][c] is the code for the string prefix followed by colour c. Zero means absent,
  // which cannot clash because every entry is at least 6.
  std::vector<std::array<std::uint16_t, 4>> table(kLargest + 1);
  bits.Put(kClear, size);
  int prefix = pixel(0);
  for (std::size_t i = 1; i < count; ++i) {
    const int c = pixel(i);
    // The current string plus c is already known, so the match keeps growing.
    if (table[prefix][c]) {
      prefix = table[prefix][c];
      continue;
    }
    // Emits the longest known string, then records that string plus c as a new entry.
    bits.Put(prefix, size);
    if (next < kLargest) {
      table[prefix][c] = static_cast<std::uint16_t>(next++);
      // A decoder adds its entry one code later: it widens its codes one entry on.
      if (next == (1 << size) + 1 && size < 12) ++size;
    } else {
      // The table is full. A clear code is emitted at the current width, and the dictionary and
      // width restart, as a decoder does on reading it.
      bits.Put(kClear, size);
      table.assign(kLargest + 1, {});
      size = kMinSize + 1;
      next = kEnd + 1;
    }
    prefix = c;
  }
  bits.Put(prefix, size);
  bits.Put(kEnd, size);
  const std::string data = bits.Finish();
  // Image data is the minimum code size byte, then sub-blocks each preceded by its length, and
  // finally a zero-length block as terminator.
  std::string blocks(1, static_cast<char>(kMinSize));
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string piece = data.substr(at, 255);
    blocks += static_cast<char>(piece.size()) + piece;
  }
  return blocks + '\0';
}

// An endlessly looping animation of a black and a white frame.
std::string TwoFrameGif(int side) {
  // The fixed byte runs take explicit lengths, 9 and 19, because they contain zero bytes that
  // would otherwise end the string early.
  std::string gif = "GIF89a" + LittleEndian16(side) + LittleEndian16(side) +
                    std::string("\xF0\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9) +
                    std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (int colour = 0; colour < 2; ++colour) {
    // Each frame gets a graphic control extension with a delay of 10 (hundredths of a second in
    // GIF), then an image descriptor covering the whole screen.
    gif += std::string("\x21\xF9\x04\x00", 4) + LittleEndian16(10) + std::string("\x00\x00", 2);
    gif += "\x2C" + LittleEndian16(0) + LittleEndian16(0) + LittleEndian16(side) +
           LittleEndian16(side) + std::string(1, '\0');
    // Every pixel has one colour, so the LZW strings keep lengthening and the data stays small
    // even at 4096 x 4096.
    gif += GifImageData(static_cast<std::size_t>(side) * side,
                        [colour](std::size_t) { return colour; });
  }
  return gif + ';';
}

std::string BigEndian16(int value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string JpegSegment(unsigned char marker, const std::string& body) {
  // The length field counts its own two bytes plus the body, as JPEG requires.
  return std::string("\xFF") + static_cast<char>(marker) +
         BigEndian16(static_cast<int>(body.size()) + 2) + body;
}

// A grey baseline JPEG: one component, and Huffman tables of one one-bit code each, so that each
// 8 x 8 block is two zero bits (no DC difference, end of block).
std::string GreyJpeg(int width, int height) {
  const std::string oneCode = std::string("\x01", 1) + std::string(16, '\0');
  std::string jpeg = "\xFF\xD8";
  jpeg += JpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  jpeg += JpegSegment(
      0xC0, "\x08" + BigEndian16(height) + BigEndian16(width) + std::string("\x01\x01\x11\x00", 4));
  jpeg += JpegSegment(0xC4, std::string(1, '\x00') + oneCode);
  jpeg += JpegSegment(0xC4, std::string(1, '\x10') + oneCode);
  jpeg += JpegSegment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  // Two bits per 8 x 8 block. An 8000 x 8000 picture has 1000 x 1000 blocks, which gives 2,000,000
  // bits, or 250,000 bytes.
  const std::size_t bits = static_cast<std::size_t>((width + 7) / 8) * ((height + 7) / 8) * 2;
  std::string data((bits + 7) / 8, '\0');
  // Unused low bits of a partial last byte are set to one, as JPEG pads entropy data. For example,
  // 10 bits leave 6 unused bits, giving 63.
  if (bits % 8) data.back() = static_cast<char>((1 << (8 - bits % 8)) - 1);
  return jpeg + data + "\xFF\xD9";
}

// A progressive JPEG of exactly the program's at-once bound (1 MiB): one DC scan, then refinement
// scans to the end; an empty comment after the start marker fills the last four bytes.
std::string ScanHeavyMebibyte() {
  constexpr std::size_t kMebibyte = 1 << 20;
  const std::string emptyComment("\xFF\xFE\x00\x02", 4);
  // scanBytes is what one more scan adds to the file.
  const std::size_t scanBytes = ScanHeavyJpegSize(2) - ScanHeavyJpegSize(1);
  std::string jpeg =
      ScanHeavyJpeg(1 + (kMebibyte - emptyComment.size() - ScanHeavyJpegSize(1)) / scanBytes);
  jpeg.insert(2, emptyComment);
  return jpeg;
}

const std::map<std::string, std::function<std::string()>>& Makers() {
  // A function-local static, built on first use and fixed afterwards. Because it is a std::map,
  // HostilePictureKinds lists kinds in alphabetical order.
  static const std::map<std::string, std::function<std::string()>> makers = {
      {"svg-turbulence", Turbulence},
      {"svg-blur", BlurredRectangles},
      {"gif-4096", [] { return TwoFrameGif(4096); }},
      {"png-4096", [] { return BlankPng(4096, 4096); }},
      {"png-8192", [] { return BlankPng(8192, 8192); }},
      {"jpeg-8000", [] { return GreyJpeg(8000, 8000); }},
      {"jpeg-scans", ScanHeavyMebibyte},
  };
  return makers;
}

}  // namespace

bool IsHostilePictureKind(const std::string& kind) { return Makers().count(kind) > 0; }

std::string HostilePictureKinds() {
  std::string kinds;
  // A separator goes before every kind except the first.
  for (const auto& [kind, maker] : Makers()) kinds += (kinds.empty() ? "" : ", ") + kind;
  return kinds;
}

std::optional<std::string> HostilePicture(const std::string& kind) {
  static std::mutex mutex;
  // made holds each built picture. The lock is held while building, so concurrent first requests
  // wait and each kind is built only once.
  static std::map<std::string, std::string> made;
  const auto maker = Makers().find(kind);
  // Makers is read-only, so unknown kinds are turned away before taking the lock.
  if (maker == Makers().end()) return std::nullopt;
  std::lock_guard lock(mutex);
  auto [it, fresh] = made.try_emplace(kind);
  if (fresh) it->second = maker->second();
  // Returns a copy, so callers never touch the cached string.
  return it->second;
}
