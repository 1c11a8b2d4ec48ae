// The detail's QR picture: a 24-bit BMP of the code, stored top row first, each module a block
// of 8 x 8 pixels and no quiet zone (the layout frames the picture instead). The file is replaced
// whole, so that a link in its place is never written through and the kit knows it is new.

#include <qrencode.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "CGoodsPage.h"
#include "win32/FileReplace.h"
#include "win32/PathText.h"

namespace {

constexpr int kModulePixels = 8;
constexpr std::uint32_t kHeadersSize = 14 + 40;

struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The file header and the information header of a picture side x side, rows top first.
void FillHeaders(std::uint8_t* headers, std::uint32_t side, std::uint32_t pixelBytes) {
  headers[0] = 'B';
  headers[1] = 'M';
  Put32(headers + 2, kHeadersSize + pixelBytes);
  Put32(headers + 10, kHeadersSize);
  Put32(headers + 14, 40);
  Put32(headers + 18, side);
  Put32(headers + 22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(side)));
  Put16(headers + 26, 1);
  Put16(headers + 28, 24);
}

}  // namespace

bool CGoodsPage::SaveQrCodeBmp(std::string text, std::string path) {
  std::unique_ptr<QRcode, QrCodeFree> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
  if (!code) return false;
  const std::uint32_t width = static_cast<std::uint32_t>(code->width);
  const std::uint32_t side = width * kModulePixels;
  const std::uint32_t rowBytes = (side * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = rowBytes * side;

  std::vector<std::uint8_t> file;
  try {
    file.assign(kHeadersSize + pixelBytes, 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::fill(file.begin(), file.begin() + kHeadersSize, 0);
  FillHeaders(file.data(), side, pixelBytes);
  std::uint8_t* pixels = file.data() + kHeadersSize;
  for (std::uint32_t y = 0; y < width; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if ((code->data[y * width + x] & 1) == 0) continue;
      for (int row = 0; row < kModulePixels; ++row) {
        std::uint8_t* block = pixels + (y * kModulePixels + row) * rowBytes + x * kModulePixels * 3;
        std::fill(block, block + kModulePixels * 3, 0x00);
      }
    }
  }

  return ReplaceFileWhole(
      FileSystemPath(path.c_str()),
      std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}
