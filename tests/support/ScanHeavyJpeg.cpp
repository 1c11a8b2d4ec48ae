#include "support/ScanHeavyJpeg.h"

#include <cstdint>

namespace {

constexpr std::uint32_t kSide = 512;
constexpr std::size_t kBlocks = (kSide / 8) * (kSide / 8);

std::string BigEndian16(std::uint32_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Segment(unsigned char marker, const std::string& payload) {
  return std::string("\xFF") + static_cast<char>(marker) +
         BigEndian16(static_cast<std::uint32_t>(payload.size() + 2)) + payload;
}

// One Huffman table of a single one-bit code (0) for `symbol`.
std::string OneCodeTable(unsigned char classAndId, unsigned char symbol) {
  // The class and id, the counts of codes of each length (one of length 1), the symbol.
  std::string table(18, '\0');
  table[0] = static_cast<char>(classAndId);
  table[1] = 1;
  table[17] = static_cast<char>(symbol);
  return table;
}

std::string Header() {
  const std::string quantisation = std::string(1, '\0') + std::string(64, '\x01');
  const std::string frame =
      "\x08" + BigEndian16(kSide) + BigEndian16(kSide) + std::string("\x01\x01\x11\x00", 4);
  // DC: every difference of category 0; AC: an end-of-band run of 2^12 blocks (symbol 0xC0).
  const std::string tables = OneCodeTable(0x00, 0x00) + OneCodeTable(0x10, 0xC0);
  return "\xFF\xD8" + Segment(0xDB, quantisation) + Segment(0xC2, frame) + Segment(0xC4, tables);
}

std::string DcScan() {
  // Component 1 with tables 0, spectral selection 0..0, no approximation.
  const std::string scan = Segment(0xDA, std::string("\x01\x01\x00\x00\x00\x00", 6));
  // A one-bit code of zero for every block: the bits of 4096 zeros.
  return scan + std::string(kBlocks / 8, '\0');
}

std::string RefinementScan() {
  // Spectral selection 1..63, approximation high 1, low 0.
  const std::string scan = Segment(0xDA, std::string("\x01\x01\x00\x01\x3F\x10", 6));
  // The code 0 (EOB run of 2^12), twelve zero bits of its run length, then one bits to the byte.
  static_assert(kBlocks == 1u << 12);
  return scan + std::string("\x00\x07", 2);
}

}  // namespace

std::string ScanHeavyJpeg(std::size_t scans) {
  std::string jpeg = Header() + DcScan();
  const std::string refinement = RefinementScan();
  jpeg.reserve(ScanHeavyJpegSize(scans));
  for (std::size_t i = 1; i < scans; ++i) jpeg += refinement;
  return jpeg + "\xFF\xD9";
}

std::size_t ScanHeavyJpegSize(std::size_t scans) {
  return Header().size() + DcScan().size() + RefinementScan().size() * (scans - 1) + 2;
}
