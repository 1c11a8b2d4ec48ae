// The picture-header reader on arbitrary bytes: it never reads past them, and what it calls
// showable is a PNG or a JPEG of one to kMaxPicturePixels pixels whose first bytes say so and
// whose structure bounds its decode; no scan is counted without the bytes of its header.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pictures/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto header = ReadPictureHeader(bytes);
  // The smallest scan: a marker and a length of two.
  if (header && header->format == PictureFormat::Jpeg && header->scans > size / 4) std::abort();
  if (!IsShowablePicture(bytes)) return 0;
  if (!header || header->width == 0 || header->height == 0 ||
      std::uint64_t{header->width} * header->height > kMaxPicturePixels)
    std::abort();
  if (!header->costBounded || header->scans > kMaxJpegScans ||
      ScanPixels(*header) > kMaxPictureScanPixels)
    std::abort();
  const bool png = bytes.starts_with("\x89PNG");
  const bool jpeg = bytes.starts_with("\xFF\xD8");
  if (png != (header->format == PictureFormat::Png) || (!png && !jpeg)) std::abort();
  return 0;
}
