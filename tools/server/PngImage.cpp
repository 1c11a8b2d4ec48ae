/*
 * Keeps an RGB raster in memory and encodes it as a PNG without compression. Encode puts filter
 * byte 0 before each row and wraps the rows in a zlib stream of stored deflate blocks ending with
 * Adler-32. It then writes IHDR, IDAT and IEND chunks, each closed by a CRC-32 over its type and
 * data.
 */
#include "PngImage.h"

#include <algorithm>
#include <array>

namespace {

std::uint32_t Crc32(const std::string& data, std::size_t from) {
  // The table for the reflected CRC-32 is built once, on first call.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  // Starts at `from` so that PutChunk can leave the length field out.
  for (std::size_t i = from; i < data.size(); ++i)
    crc = table[(crc ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and data but not the length, hence this offset.
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  PutBigEndian(out, Crc32(out, typeAt));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  // A do-while, so empty input still gets one final empty block. Stored blocks hold at most 65535
  // bytes each, so 100,000 bytes become blocks of 65535 and 34465.
  do {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    // Bit 0 marks the last block, and the zero type bits mean stored.
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    // LEN is followed by its one's complement NLEN, both little-endian.
    out.push_back(static_cast<char>(~length & 0xFF));
    out.push_back(static_cast<char>((~length >> 8) & 0xFF));
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  // Adler-32 sums modulo 65521, written big-endian after the blocks.
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

PngImage::PngImage(int width, int height, Rgb fill)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * 3) {
  FillRect(0, 0, width, height, fill);
}

void PngImage::FillRect(int x, int y, int width, int height, Rgb colour) {
  // Clips to the picture. A rectangle that is empty, of negative size or wholly outside paints
  // nothing.
  const int left = std::max(0, x), right = std::min(m_width, x + width);
  const int top = std::max(0, y), bottom = std::min(m_height, y + height);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(row) * m_width + column) * 3];
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
    }
  }
}

std::string PngImage::Encode() const {
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(m_width));
  PutBigEndian(header, static_cast<std::uint32_t>(m_height));
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

  std::string raw;
  const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
  raw.reserve((rowBytes + 1) * m_height);
  for (int row = 0; row < m_height; ++row) {
    // Filter type 0 needs no work on the pixels, and the decoder expects one such byte per row.
    raw.push_back(0);  // filter type none
    raw.append(reinterpret_cast<const char*>(&m_pixels[row * rowBytes]), rowBytes);
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  return png;
}
