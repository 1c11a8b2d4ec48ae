#pragma once
// What a picture's first bytes say it is: a PNG (signature, then the IHDR chunk), a JPEG (SOI,
// then the segments up to the first frame header) or a BMP (the file and info headers), and its
// size in pixels. A server's pictures are shown only when they are PNGs or JPEGs that fit
// kMaxPicturePixels, so that no other decoder ever sees a server's bytes and no picture costs
// more than the bound to decode; BMP is the program's own QR picture. Pure C++; reads nothing
// past the bytes given.

#include <cstdint>
#include <optional>
#include <string_view>

enum class PictureFormat { Png, Jpeg, Bmp };

struct PictureHeader {
  PictureFormat format;
  std::uint32_t width;
  std::uint32_t height;
};

// The pop-up shows nothing larger than its window; 4096 x 4096 leaves room for any picture a
// server means to send and costs 64 MiB at most while it decodes.
inline constexpr std::uint64_t kMaxPicturePixels = 4096ull * 4096ull;

// The format and size, or nothing when the bytes are no PNG, JPEG or BMP whose header is whole.
std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes);

// At least one and at most kMaxPicturePixels pixels.
bool IsWithinPictureBound(const PictureHeader& header);

// What a server may send: a PNG or a JPEG within the bound.
bool IsShowablePicture(std::string_view bytes);
