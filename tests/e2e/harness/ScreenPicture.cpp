/*
 * Copies a rectangle of the screen, or a picture file converted by ImageMagick, into a flat
 * row-major array of RGB colours, and measures it. Tests compare a region against one colour,
 * against a drawn picture placed at an offset, or against another grab of the same region. Each
 * measure returns a share from 0 to 1, and 0 when nothing is counted.
 */
#include "ScreenPicture.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

ScreenPicture ScreenPicture::Grab(Display* display, const LayoutRect& onRoot) {
  ScreenPicture picture;
  // XGetImage fails and returns null when the rectangle is not wholly on the root window; the
  // picture then stays empty.
  XImage* image = XGetImage(display, DefaultRootWindow(display), onRoot.left, onRoot.top,
                            static_cast<unsigned>(onRoot.Width()),
                            static_cast<unsigned>(onRoot.Height()), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.m_width = onRoot.Width();
  picture.m_height = onRoot.Height();
  picture.m_pixels.reserve(static_cast<size_t>(picture.m_width * picture.m_height));
  for (int y = 0; y < picture.m_height; ++y) {
    for (int x = 0; x < picture.m_width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Takes red, green and blue from bits 16–23, 8–15 and 0–7 of the pixel value, the layout of
      // a 24-bit TrueColor screen such as the x24 one PrivateDisplay asks for.
      picture.m_pixels.push_back({static_cast<int>((pixel >> 16) & 0xFF),
                                  static_cast<int>((pixel >> 8) & 0xFF),
                                  static_cast<int>(pixel & 0xFF)});
    }
  }
  XDestroyImage(image);
  return picture;
}

ScreenPicture ScreenPicture::Load(const std::string& path) {
  ScreenPicture picture;
  // convert flattens any transparency onto white and writes binary PPM to the pipe, so only one
  // simple format has to be parsed here.
  FILE* converter = popen(
      ("convert '" + path + "' -background white -flatten -depth 8 ppm:- 2>/dev/null").c_str(),
      "r");
  if (!converter) return picture;
  int width = 0, height = 0, maximum = 0;
  // The P6 header ends with maximum 255, meaning one byte per channel; fgetc takes the single
  // whitespace byte between the header and the pixel data.
  if (std::fscanf(converter, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 &&
      std::fgetc(converter) != EOF) {
    // Width × height × 3 bytes; for example a 10×4 picture has 120 bytes, which make 40 colours.
    std::vector<unsigned char> bytes(static_cast<size_t>(width * height * 3));
    if (std::fread(bytes.data(), 1, bytes.size(), converter) == bytes.size()) {
      picture.m_width = width;
      picture.m_height = height;
      for (size_t i = 0; i < bytes.size(); i += 3)
        picture.m_pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    }
  }
  pclose(converter);
  return picture;
}

bool ScreenPicture::Near(Colour a, Colour b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

Colour ScreenPicture::At(int x, int y) const {
  // Outside the picture the colour is {-1,-1,-1}, which no real channel value equals.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {-1, -1, -1};
  return m_pixels[static_cast<size_t>(y * m_width + x)];
}

double ScreenPicture::ShareNear(const LayoutRect& region, Colour colour, int tolerance) const {
  int near = 0, all = 0;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      const Colour pixel = At(x, y);
      ++all;
      near += std::abs(pixel.r - colour.r) <= tolerance &&
              std::abs(pixel.g - colour.g) <= tolerance &&
              std::abs(pixel.b - colour.b) <= tolerance;
    }
  }
  // The region is walked in full; for example 30 matching pixels out of a 10×5 region give 0.6.
  return all ? static_cast<double>(near) / all : 0.0;
}

double ScreenPicture::ShareShowing(const ScreenPicture& picture, int left, int top, double shade,
                                   int tolerance) const {
  constexpr Colour kWhite = {255, 255, 255};
  int shown = 0, drawn = 0;
  for (int y = 0; y < picture.m_height; ++y) {
    for (int x = 0; x < picture.m_width; ++x) {
      const Colour pixel = picture.At(x, y);
      // White pixels, within 8 per channel, count as background and are neither drawn nor checked.
      if (Near(pixel, kWhite, 8)) continue;
      ++drawn;
      // The expected colour is the picture's colour scaled by shade; with shade 0.5, (200,100,50)
      // is expected as (100,50,25).
      const Colour expected = {static_cast<int>(pixel.r * shade), static_cast<int>(pixel.g * shade),
                               static_cast<int>(pixel.b * shade)};
      shown += Near(At(left + x, top + y), expected, tolerance);
    }
  }
  // Only drawn pixels count, so a picture that is all white gives 0.
  return drawn ? static_cast<double>(shown) / drawn : 0.0;
}

double ScreenPicture::ShareDiffering(const ScreenPicture& other, const LayoutRect& region) const {
  int differing = 0, all = 0;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      const Colour a = At(x, y), b = other.At(x, y);
      ++all;
      // Equality is exact here, with no tolerance.
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  }
  return all ? static_cast<double>(differing) / all : 0.0;
}

bool SaveScreenshot(const LayoutRect& onRoot, const std::string& path) {
  // For the host's rectangle {760,80,1160,380} this crops "400x300+760+80". +repage drops the crop
  // offset from the saved PNG.
  const std::string command = "import -window root -crop " + std::to_string(onRoot.Width()) + "x" +
                              std::to_string(onRoot.Height()) + "+" + std::to_string(onRoot.left) +
                              "+" + std::to_string(onRoot.top) + " +repage '" + path +
                              "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}
