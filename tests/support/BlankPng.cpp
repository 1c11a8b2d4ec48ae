/*
 * Builds the bytes BlankPng returns: the PNG signature, an IHDR chunk for a 1-bit grey image, one
 * IDAT chunk of deflated rows and an empty IEND chunk. PutChunk writes each chunk as a length, a
 * type, the data and a CRC over the type and data.
 */
#include "support/BlankPng.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
  // Most significant byte first: 500 becomes 00 00 01 F4.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBigEndian(out, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// The rows (a filter byte and the packed bits each), deflated one row at a time.
std::string DeflatedRows(unsigned width, unsigned height) {
  // One filter byte of 0, then the row's pixels at eight to a byte, rounded up: a width of 9 needs
  // 1 + 2 = 3 bytes, all zero.
  std::vector<Bytef> row(1 + (width + 7) / 8, 0);
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::string out;
  Bytef buffer[65536];
  // Runs height + 1 times: the extra pass gives no input and ends the stream with Z_FINISH.
  for (unsigned y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = last ? nullptr : row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    // A full buffer means deflate may hold more output, so the loop repeats until a call leaves
    // room.
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string BlankPng(unsigned width, unsigned height) {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header +=
      std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", DeflatedRows(width, height));
  PutChunk(png, "IEND", "");
  return png;
}
