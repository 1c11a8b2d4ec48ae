#pragma once
// A cairo surface held by one owner, which destroys it.

#include <cairo.h>

#include <memory>

namespace DuiLib {

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;

}  // namespace DuiLib
