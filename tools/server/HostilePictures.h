#pragma once
// Thumbnails a hostile server might send, small on the wire and costly to decode: two SVGs (an
// endless turbulence, 20,000 blurred rectangles), a two-frame 4096 x 4096 GIF, PNGs of 4096 and
// 8192 pixels a side, and an 8000 x 8000 JPEG. Each is made once.

#include <optional>
#include <string>

// kind: svg-turbulence, svg-blur, gif-4096, png-4096, png-8192 or jpeg-8000; nullopt for any
// other.
std::optional<std::string> HostilePicture(const std::string& kind);

bool IsHostilePictureKind(const std::string& kind);
