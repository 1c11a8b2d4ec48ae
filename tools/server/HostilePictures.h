#pragma once
// Pictures a hostile server might send, small on the wire and costly to decode: two SVGs (an
// endless turbulence, 20,000 blurred rectangles), a two-frame 4096 x 4096 GIF, PNGs of 4096 and
// 8192 pixels a side, an 8000 x 8000 JPEG, and a progressive 512 x 512 JPEG of 1 MiB whose 87,000
// refinement scans each make the decoder pass over the whole picture. Each is made once.

#include <optional>
#include <string>

// kind: svg-turbulence, svg-blur, gif-4096, png-4096, png-8192, jpeg-8000 or jpeg-scans; nullopt
// for any other.
std::optional<std::string> HostilePicture(const std::string& kind);

bool IsHostilePictureKind(const std::string& kind);
// The kinds, joined by ", ".
std::string HostilePictureKinds();
