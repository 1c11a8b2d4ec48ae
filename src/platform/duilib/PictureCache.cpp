#include "PictureCache.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include "SkinArchive.h"

namespace DuiLib {

namespace {

// Decodes by content: the loader sniffs the format, whatever the name says.
cairo_surface_t* Decode(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = nullptr;
  if (pixbuf) {
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  g_object_unref(loader);
  return surface;
}

}  // namespace

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Clear() {
  for (auto& [name, entry] : m_entries)
    if (entry.picture.surface) cairo_surface_destroy(entry.picture.surface);
  m_entries.clear();
}

void PictureCache::Remove(const std::string& name) {
  auto it = m_entries.find(name);
  if (it == m_entries.end()) return;
  if (it->second.picture.surface) cairo_surface_destroy(it->second.picture.surface);
  m_entries.erase(it);
}

const Picture& PictureCache::Get(const std::string& name, cairo_t* cr) {
  Entry& entry = m_entries[name];
  int targetType = cairo_surface_get_type(cairo_get_target(cr));
  if (!entry.failed && entry.targetType != targetType) Load(name, entry, cr);
  return entry.picture;
}

void PictureCache::Load(const std::string& name, Entry& entry, cairo_t* cr) {
  if (entry.picture.surface) cairo_surface_destroy(entry.picture.surface);
  entry.picture = {};
  auto bytes = LoadSkinFile(m_archive, name);
  cairo_surface_t* image = bytes ? Decode(*bytes) : nullptr;
  if (bytes) ++m_stats.decodes;
  if (!image) {
    entry.failed = true;
    return;
  }
  int width = cairo_image_surface_get_width(image);
  int height = cairo_image_surface_get_height(image);
  cairo_surface_t* copy =
      cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, width, height);
  cairo_t* upload = cairo_create(copy);
  cairo_set_source_surface(upload, image, 0, 0);
  cairo_set_operator(upload, CAIRO_OPERATOR_SOURCE);
  cairo_paint(upload);
  cairo_destroy(upload);
  cairo_surface_destroy(image);
  ++m_stats.uploads;
  entry.picture = {width, height, copy};
  entry.targetType = cairo_surface_get_type(cairo_get_target(cr));
}

void DrawPicture(cairo_t* cr, const Picture& picture, const RECT& dest) {
  int width = dest.right - dest.left;
  int height = dest.bottom - dest.top;
  if (!picture.surface || width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, dest.left, dest.top, width, height);
  cairo_clip(cr);
  cairo_translate(cr, dest.left, dest.top);
  if (width != picture.width || height != picture.height)
    cairo_scale(cr, static_cast<double>(width) / picture.width,
                static_cast<double>(height) / picture.height);
  cairo_set_source_surface(cr, picture.surface, 0, 0);
  // Padding keeps a stretched picture's edges from fading into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace DuiLib
