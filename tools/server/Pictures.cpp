#include "Pictures.h"

#include <qrencode.h>

#include "PictureColours.h"
#include "PngImage.h"
#include "support/BlankPng.h"

namespace {

Rgb ToRgb(PictureColour c) { return {c.r, c.g, c.b}; }

Rgb Lighter(Rgb c) {
  // Moves each channel halfway to white, so 231 becomes 243.
  return {static_cast<std::uint8_t>((c.r + 255) / 2), static_cast<std::uint8_t>((c.g + 255) / 2),
          static_cast<std::uint8_t>((c.b + 255) / 2)};
}

// A parcel: a light box with a ribbon cross on a coloured ground; `stripes` tells goods apart.
std::string Parcel(int size, Rgb colour, int stripes) {
  PngImage image(size, size, colour);
  // At size 160 the margin is 26, the ribbon bars are 16 wide and centred, and the stripes are 10
  // pixels wide at y 145, starting about 13 pixels apart.
  const int margin = size / 6;
  image.FillRect(margin, margin, size - 2 * margin, size - 2 * margin, Lighter(colour));
  image.FillRect(size / 2 - size / 20, margin, size / 10, size - 2 * margin, colour);
  image.FillRect(margin, size / 2 - size / 20, size - 2 * margin, size / 10, colour);
  for (int i = 0; i < stripes; ++i)
    image.FillRect(margin + i * size / 12, size - margin / 2 - 2, size / 16, 4, {255, 255, 255});
  return image.Encode();
}

std::string Head() {
  PngImage image(96, 96, ToRgb(kHeadGround));
  image.FillRect(32, 16, 32, 32, {255, 224, 189});
  image.FillRect(20, 56, 56, 40, {60, 90, 160});
  return image.Encode();
}

}  // namespace

std::optional<std::string> Pictures::Get(const std::string& kind, int number, int blankSize) {
  const bool known =
      ((kind == "goods" || kind == "prize" || kind == "icon") && number >= 0 && number < 1000) ||
      (kind == "head" && number == 0);
  if (!known) return std::nullopt;
  // Only goods thumbnails can be blank. Prize, icon and head pictures ignore blankSize.
  const bool blank = kind == "goods" && blankSize > 0;
  // Every blank thumbnail of one size is the same picture.
  const std::string key =
      blank ? "blank/" + std::to_string(blankSize) : kind + "/" + std::to_string(number);
  std::lock_guard lock(m_mutex);
  // The lock stays held through drawing, so a key is drawn once even under concurrent requests.
  if (const auto cached = m_cache.find(key); cached != m_cache.end()) return cached->second;
  // Goods get 1 to 6 stripes by index. Prize pictures get none when number % 8 is 7 and one
  // otherwise, and icons get none.
  std::string png = blank             ? BlankPng(blankSize, blankSize)
                    : kind == "goods" ? Parcel(160, ToRgb(GoodsGround(number)), 1 + number % 6)
                    : kind == "prize"
                        ? Parcel(72, ToRgb(PrizeGround(number)), number % 8 == 7 ? 0 : 1)
                    : kind == "icon" ? Parcel(48, ToRgb(PrizeGround(number)), 0)
                                     : Head();
  return m_cache[key] = std::move(png);
}

std::string Pictures::QrCode(const std::string& text) {
  // Version 0 lets libqrencode choose the smallest size that fits, with case-sensitive 8-bit
  // input. If encoding fails, a black 8 x 8 picture is returned instead.
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return PngImage(8, 8, {0, 0, 0}).Encode();
  constexpr int kModule = 6, kQuiet = 4;
  // A 25-module code gives (25 + 8) * 6 = 198 pixels a side.
  const int size = (code->width + 2 * kQuiet) * kModule;
  PngImage image(size, size, {255, 255, 255});
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        image.FillRect((x + kQuiet) * kModule, (y + kQuiet) * kModule, kModule, kModule, {0, 0, 0});
  QRcode_free(code);
  return image.Encode();
}
