#pragma once
// A screenshot read back from its PNG file, for checking pixels of the real window.

#include <cairo.h>

#include <cstdint>

struct Shot {
  cairo_surface_t* surface = nullptr;
  Shot() = default;
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;
  ~Shot() {
    if (surface) cairo_surface_destroy(surface);
  }
  // 0xRRGGBB at a point of the picture.
  std::uint32_t Pixel(int x, int y) const {
    auto* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<const std::uint32_t*>(data +
                                                  y * cairo_image_surface_get_stride(surface))[x] &
           0xFFFFFF;
  }
};
