#pragma once
// What a picture's bytes say it is: a PNG (signature, then the IHDR chunk), a JPEG (its segments
// and scans up to its end) or a BMP (the file and info headers), its size in pixels and what its
// structure says of the cost of decoding it. A server's pictures are shown only when they are
// PNGs or JPEGs within the bounds below, so that no other decoder ever sees a server's bytes and
// no picture costs more than the bounds to decode; BMP is the program's own QR picture. Pure
// C++; reads each byte given at most once and nothing past them.

#include <cstdint>
#include <optional>
#include <string_view>

enum class PictureFormat { Png, Jpeg, Bmp };

struct PictureHeader {
  PictureFormat format;
  std::uint32_t width;
  std::uint32_t height;
  // A JPEG's scans up to its end or the end of its bytes, each of which may pass over every block
  // of the picture; one for a PNG or a BMP, which are decoded in one pass over their rows.
  std::uint32_t scans = 1;
  // False for a JPEG whose structure does not bound its decode: coded other than by Huffman
  // (baseline, extended or progressive), more than one frame, a height set by a later segment,
  // more than four components, or bytes where a marker belongs.
  bool costBounded = true;
};

// The pop-up shows nothing larger than its window; 4096 x 4096 leaves room for any picture a
// server means to send and costs 64 MiB at most while it decodes.
inline constexpr std::uint64_t kMaxPicturePixels = 4096ull * 4096ull;
// libjpeg's progressive scripts write 6 scans for grey, 10 for colour and 18 for CMYK; no real
// encoder comes near 64. The bound keeps a tiny picture's scans from costing by their number.
inline constexpr std::uint32_t kMaxJpegScans = 64;
// Pixels times scans: a progressive colour picture of 10 scans at the pixel bound, with room; a
// decode within it takes well under a second.
inline constexpr std::uint64_t kMaxPictureScanPixels = 12 * kMaxPicturePixels;

// The format, size and structure, or nothing when the bytes are no PNG, JPEG or BMP whose header
// is whole. A JPEG cut after its frame header is read up to the cut: its decoder sees no more.
std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes);

// What the picture's decode passes over: its pixels times its scans.
std::uint64_t ScanPixels(const PictureHeader& header);

// At least one and at most kMaxPicturePixels pixels, and a structure that bounds the decode
// within kMaxJpegScans and kMaxPictureScanPixels.
bool IsWithinPictureBound(const PictureHeader& header);

// What a server may send: a PNG or a JPEG within the bound.
bool IsShowablePicture(std::string_view bytes);
