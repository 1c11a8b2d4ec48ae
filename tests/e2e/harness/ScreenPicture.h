#pragma once
// What the display shows in one rectangle of the root window, read back from the X server, and
// the few questions the tests ask of it: how much of a region has a colour, whether two looks of
// a region differ.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LayoutPoints.h"

struct Colour {
  int r = 0, g = 0, b = 0;
};

class ScreenPicture {
 public:
  // The rectangle of the root window, in root coordinates; empty when it cannot be read.
  static ScreenPicture Grab(Display* display, const LayoutRect& onRoot);
  // A picture file as it looks drawn on white; empty when ImageMagick cannot read it.
  static ScreenPicture Load(const std::string& path);

  bool Empty() const { return m_pixels.empty(); }
  Colour At(int x, int y) const;
  // The share (0..1) of the region's pixels within tolerance of colour in every channel; the
  // region is in the picture's own coordinates.
  double ShareNear(const LayoutRect& region, Colour colour, int tolerance = 24) const;
  // The share of the picture's drawn (not white) pixels that this one shows at (left, top), within
  // tolerance: how much of a skin picture is in view there. shade < 1 expects the picture darkened
  // so, as it looks under a veil.
  double ShareShowing(const ScreenPicture& picture, int left, int top, double shade = 1.0,
                      int tolerance = 24) const;
  // The share of the region's pixels that differ from the same pixels of other.
  double ShareDiffering(const ScreenPicture& other, const LayoutRect& region) const;

 private:
  static bool Near(Colour a, Colour b, int tolerance);

  int m_width = 0, m_height = 0;
  std::vector<Colour> m_pixels;
};

// Saves the rectangle of the root window as a PNG with ImageMagick's import; false on failure.
bool SaveScreenshot(const LayoutRect& onRoot, const std::string& path);
