#include "PictureHeader.h"

namespace {

std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<PictureHeader> ReadPng(std::string_view bytes) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // The signature, then IHDR first: its length (13), its type, the width and the height.
  constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 4 + 4;
  if (bytes.size() < kHeaderEnd || !bytes.starts_with(kSignature)) return std::nullopt;
  if (BigEndian(bytes, 8, 4) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return PictureHeader{PictureFormat::Png, BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

// The frame headers: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool StandsAlone(unsigned char marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::optional<PictureHeader> ReadJpeg(std::string_view bytes) {
  if (!bytes.starts_with("\xFF\xD8")) return std::nullopt;
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    // Any number of fill bytes may come before a marker.
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;
    if (at >= bytes.size()) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at++]);
    if (StandsAlone(marker)) continue;
    // The picture's data (SOS) or its end (EOI) before any frame header: no size to be had.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) return std::nullopt;
    if (bytes.size() - at < 2) return std::nullopt;
    const std::uint32_t length = BigEndian(bytes, at, 2);
    if (length < 2 || bytes.size() - at < length) return std::nullopt;
    if (IsFrameHeader(marker)) {
      // The precision, then the height and the width.
      if (length < 2 + 1 + 2 + 2) return std::nullopt;
      return PictureHeader{PictureFormat::Jpeg, BigEndian(bytes, at + 5, 2),
                           BigEndian(bytes, at + 3, 2)};
    }
    at += length;
  }
  return std::nullopt;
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

bool IsWithinPictureBound(const PictureHeader& header) {
  return header.width > 0 && header.height > 0 &&
         std::uint64_t{header.width} * header.height <= kMaxPicturePixels;
}

bool IsShowablePicture(std::string_view bytes) {
  const auto header = ReadPictureHeader(bytes);
  return header && header->format != PictureFormat::Bmp && IsWithinPictureBound(*header);
}
