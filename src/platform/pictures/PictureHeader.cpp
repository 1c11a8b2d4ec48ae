#include "PictureHeader.h"

namespace {

std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A PNG's decode grows only with its bytes and its pixels (inflating, unfiltering and
// de-interlacing are each one pass), so its size is all the bound needs.
std::optional<PictureHeader> ReadPng(std::string_view bytes) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // The signature, then IHDR first: its length (13), its type, the width and the height.
  constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 4 + 4;
  if (bytes.size() < kHeaderEnd || !bytes.starts_with(kSignature)) return std::nullopt;
  if (BigEndian(bytes, 8, 4) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return PictureHeader{PictureFormat::Png, BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

unsigned char Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The frame headers: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Huffman coded, one frame: baseline (SOF0), extended (SOF1) and progressive (SOF2).
bool IsHuffmanFrame(unsigned char marker) { return marker <= 0xC2; }

bool IsRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Markers that stand alone, without a length: TEM and the restart markers.
bool StandsAlone(unsigned char marker) { return marker == 0x01 || IsRestart(marker); }

constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kDnl = 0xDC;
constexpr unsigned char kExp = 0xDF;

// Where the entropy-coded data that starts at `at` ends: at the fill bytes before the next
// marker, or at the end of the bytes. Stuffed zeros and restart markers are part of the data.
std::size_t EndOfScanData(std::string_view bytes, std::size_t at) {
  for (;;) {
    at = bytes.find('\xFF', at);
    if (at == std::string_view::npos) return bytes.size();
    std::size_t next = at;
    while (next < bytes.size() && Byte(bytes, next) == 0xFF) ++next;
    if (next == bytes.size()) return bytes.size();
    if (Byte(bytes, next) != 0x00 && !IsRestart(Byte(bytes, next))) return at;
    at = next + 1;
  }
}

// The size and components from a frame header's payload; nothing when it is too short to say.
std::optional<PictureHeader> ReadFrame(unsigned char marker, std::string_view payload) {
  // The precision, the height, the width and the number of components, then three bytes each.
  if (payload.size() < 1 + 2 + 2) return std::nullopt;
  PictureHeader header{PictureFormat::Jpeg, BigEndian(payload, 3, 2), BigEndian(payload, 1, 2), 0};
  const std::size_t components = payload.size() > 5 ? Byte(payload, 5) : 0;
  header.costBounded = IsHuffmanFrame(marker) && header.height > 0 && components >= 1 &&
                       components <= 4 && payload.size() == 6 + 3 * components;
  return header;
}

// The segments from SOI to EOI. Before the frame header, anything out of place means the bytes
// are no JPEG this reader can size; after it, anything the walk cannot follow as a decoder would
// leaves the cost unbounded, and the end of the bytes ends the walk.
std::optional<PictureHeader> ReadJpeg(std::string_view bytes) {
  if (!bytes.starts_with("\xFF\xD8")) return std::nullopt;
  std::optional<PictureHeader> header;
  auto unbounded = [&header] {
    header->costBounded = false;
    return header;
  };
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (Byte(bytes, at) != 0xFF) return header ? unbounded() : std::nullopt;
    // Any number of fill bytes may come before a marker.
    while (at < bytes.size() && Byte(bytes, at) == 0xFF) ++at;
    if (at >= bytes.size()) return header;
    const unsigned char marker = Byte(bytes, at++);
    if (StandsAlone(marker)) continue;
    if (marker == kEoi) return header;
    if (!header && marker == kSos) return std::nullopt;
    if (marker == kSoi || marker == 0x00 || marker == kDnl || marker == kExp)
      return header ? unbounded() : std::nullopt;
    if (bytes.size() - at < 2) return header;
    const std::uint32_t length = BigEndian(bytes, at, 2);
    if (length < 2) return header ? unbounded() : std::nullopt;
    if (bytes.size() - at < length) return header;
    const std::string_view payload = bytes.substr(at + 2, length - 2);
    at += length;
    if (IsFrameHeader(marker)) {
      if (header) return unbounded();
      header = ReadFrame(marker, payload);
      if (!header) return std::nullopt;
    } else if (marker == kSos) {
      ++header->scans;
      at = EndOfScanData(bytes, at);
    }
  }
  return header;
}

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The file header (14 bytes), then the info header: the old core header of 12 bytes with 16-bit
// sizes, or one of 40 bytes or more with 32-bit signed sizes (a negative height: top row first).
std::optional<PictureHeader> ReadBmp(std::string_view bytes) {
  constexpr std::size_t kInfoAt = 14;
  if (bytes.size() < kInfoAt + 12 || !bytes.starts_with("BM")) return std::nullopt;
  const std::uint32_t infoSize = LittleEndian(bytes, kInfoAt, 4);
  if (infoSize == 12)
    return PictureHeader{PictureFormat::Bmp, LittleEndian(bytes, kInfoAt + 4, 2),
                         LittleEndian(bytes, kInfoAt + 6, 2)};
  if (infoSize < 40 || bytes.size() < kInfoAt + 12) return std::nullopt;
  const auto width = static_cast<std::int32_t>(LittleEndian(bytes, kInfoAt + 4, 4));
  const auto height = static_cast<std::int32_t>(LittleEndian(bytes, kInfoAt + 8, 4));
  if (width < 0) return std::nullopt;
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
  if (rows > UINT32_MAX) return std::nullopt;
  return PictureHeader{PictureFormat::Bmp, static_cast<std::uint32_t>(width),
                       static_cast<std::uint32_t>(rows)};
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes) {
  if (auto png = ReadPng(bytes)) return png;
  if (auto bmp = ReadBmp(bytes)) return bmp;
  return ReadJpeg(bytes);
}

std::uint64_t ScanPixels(const PictureHeader& header) {
  return std::uint64_t{header.width} * header.height * header.scans;
}

bool IsWithinPictureBound(const PictureHeader& header) {
  return header.width > 0 && header.height > 0 &&
         std::uint64_t{header.width} * header.height <= kMaxPicturePixels && header.costBounded &&
         header.scans <= kMaxJpegScans && ScanPixels(header) <= kMaxPictureScanPixels;
}

bool IsShowablePicture(std::string_view bytes) {
  const auto header = ReadPictureHeader(bytes);
  return header && header->format != PictureFormat::Bmp && IsWithinPictureBound(*header);
}
