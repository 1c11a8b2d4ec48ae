#pragma once
// A progressive JPEG that is small in bytes and pixels but costly to decode: 512 x 512 grey
// pixels, one DC scan, then AC refinement scans of two bytes of data each (one end-of-band run
// over every block). Each refinement scan costs the decoder a pass over the whole picture; each
// adds 12 bytes to the file, so about 87,000 scans fill a mebibyte.

#include <cstddef>
#include <string>

// A whole file of `scans` scans in all (at least one: the DC scan), up to its end marker.
std::string ScanHeavyJpeg(std::size_t scans);

// The size in bytes of ScanHeavyJpeg(scans).
std::size_t ScanHeavyJpegSize(std::size_t scans);
