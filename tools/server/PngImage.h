#pragma once
// A small RGB raster and its PNG encoding (stored deflate blocks: the pictures are small and
// served from memory, so compression would buy nothing here).

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  std::uint8_t r, g, b;
};

class PngImage {
 public:
  PngImage(int width, int height, Rgb fill);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Paints the rectangle, clipped to the picture.
  void FillRect(int x, int y, int width, int height, Rgb colour);
  std::string Encode() const;

 private:
  int m_width;
  int m_height;
  std::vector<std::uint8_t> m_pixels;  // rows of RGB triples, top row first
};
