#include "PictureCache.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>

#include "SkinArchive.h"

namespace DuiLib {

namespace {

// The pixels in cairo's layout in one pass: RGB24 without an alpha channel, else premultiplied
// ARGB32.
cairo_surface_t* ToImageSurface(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  unsigned char* target = cairo_image_surface_get_data(surface);
  const int targetStride = cairo_image_surface_get_stride(surface);
  auto premultiply = [](unsigned value, unsigned a) { return (value * a + 127) / 255; };
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + y * sourceStride;
    auto* out = reinterpret_cast<std::uint32_t*>(target + y * targetStride);
    for (int x = 0; x < width; ++x, in += channels) {
      const unsigned a = alpha ? in[3] : 0xFF;
      out[x] = (a << 24) | (premultiply(in[0], a) << 16) | (premultiply(in[1], a) << 8) |
               premultiply(in[2], a);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Pictures also come from servers. The pop-up shows none larger than its window, and one whose
// header claims, say, 20000 x 20000 pixels would take seconds and gigabytes to decode: a picture
// of more pixels than this is refused as soon as its header tells its size.
constexpr std::int64_t kMaxPixels = 4096 * 4096;

bool WithinLimit(int width, int height) {
  return static_cast<std::int64_t>(width) * height <= kMaxPixels;
}

// Shown at less than half its length on an axis, a picture is decoded at the length shown there:
// a 4096 x 4096 thumbnail in a 110 x 110 cell would otherwise hold 64 MiB for 47 KiB of pixels.
// Nearer its own size it keeps it, so that the stretch draws as it always did.
int DecodedLength(int own, int shown) { return shown > 0 && shown * 2 <= own ? shown : own; }

struct DecodeRequest {
  int shownWidth = 0;
  int shownHeight = 0;
  int ownWidth = 0;  // as the header tells it
  int ownHeight = 0;
  bool refused = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* request = static_cast<DecodeRequest*>(data);
  request->ownWidth = width;
  request->ownHeight = height;
  if (!WithinLimit(width, height)) {
    request->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);  // the format's loader stops at a size of nothing
    return;
  }
  const int decodedWidth = DecodedLength(width, request->shownWidth);
  const int decodedHeight = DecodedLength(height, request->shownHeight);
  if (decodedWidth != width || decodedHeight != height)
    gdk_pixbuf_loader_set_size(loader, decodedWidth, decodedHeight);
}

// A loader for the format the bytes show. Given the format, the loader passes each write straight
// to the decoder; left to sniff it, it would hold back the first 4 KiB and decode them in one go,
// which for a refused picture is up to 4 MB of rows decoded for nothing.
GdkPixbufLoader* LoaderFor(const std::string& bytes) {
  gchar* type = g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(bytes.data()),
                                     bytes.size(), nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  GdkPixbufLoader* loader = mime ? gdk_pixbuf_loader_new_with_mime_type(mime, nullptr) : nullptr;
  g_free(mime);
  g_free(type);
  return loader ? loader : gdk_pixbuf_loader_new();
}

struct Decoded {
  cairo_surface_t* image = nullptr;  // null when the bytes gave no picture
  int ownWidth = 0;
  int ownHeight = 0;
};

// Decodes by content, whatever the name says, for a picture shown at shownWidth x shownHeight.
// The bytes go in pieces that start small and grow, so that a refused picture stops being read
// right after its header.
Decoded Decode(const std::string& bytes, int shownWidth, int shownHeight) {
  constexpr size_t kFirstPiece = 64;
  constexpr size_t kLargestPiece = 64 * 1024;
  GdkPixbufLoader* loader = LoaderFor(bytes);
  DecodeRequest request{shownWidth, shownHeight};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &request);
  bool ok = true;
  size_t piece = kFirstPiece;
  for (size_t at = 0; ok && !request.refused && at < bytes.size();
       at += piece, piece = std::min(piece * 2, kLargestPiece)) {
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()) + at,
                                 std::min(piece, bytes.size() - at), nullptr);
  }
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && !request.refused;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  Decoded decoded;
  if (pixbuf && request.ownWidth == 0) {
    // A format whose loader tells the size only after decoding is held to the same limit.
    request.ownWidth = gdk_pixbuf_get_width(pixbuf);
    request.ownHeight = gdk_pixbuf_get_height(pixbuf);
    if (!WithinLimit(request.ownWidth, request.ownHeight)) pixbuf = nullptr;
  }
  if (pixbuf) decoded = {ToImageSurface(pixbuf), request.ownWidth, request.ownHeight};
  g_object_unref(loader);
  return decoded;
}

std::size_t PixelBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool IsOpaque(cairo_surface_t* image) {
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24) return true;
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int width = cairo_image_surface_get_width(image);
  int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

}  // namespace

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Release(Entry& entry) {
  if (entry.picture.surface) {
    // On a window the surface is a pixmap of the X server: destroying it frees that copy too.
    cairo_surface_destroy(entry.picture.surface);
    m_bytes -= PixelBytes(entry.picture.width, entry.picture.height);
  }
  for (auto& [size, surface] : entry.stretched) {
    cairo_surface_destroy(surface);
    m_bytes -= PixelBytes(size.first, size.second);
  }
  entry.picture = {};
  entry.stretched.clear();
}

void PictureCache::Clear() {
  for (auto& [name, entry] : m_entries) Release(entry);
  m_entries.clear();
}

void PictureCache::Remove(const std::string& name) {
  auto it = m_entries.find(name);
  if (it == m_entries.end()) return;
  Release(it->second);
  m_entries.erase(it);
}

bool PictureCache::NeedsLargerDecode(const Entry& entry, int width, int height) {
  const Picture& picture = entry.picture;
  return picture.surface && ((width > picture.width && picture.width < entry.ownWidth) ||
                             (height > picture.height && picture.height < entry.ownHeight));
}

const Picture& PictureCache::Get(const std::string& name, cairo_t* cr, int width, int height) {
  Entry& entry = m_entries[name];
  entry.lastUse = ++m_useClock;
  int targetType = cairo_surface_get_type(cairo_get_target(cr));
  if (!entry.failed && (entry.targetType != targetType || NeedsLargerDecode(entry, width, height)))
    Load(name, entry, cr, std::max(width, entry.picture.width),
         std::max(height, entry.picture.height));
  return entry.picture;
}

void PictureCache::Load(const std::string& name, Entry& entry, cairo_t* cr, int width, int height) {
  Release(entry);
  auto bytes = LoadSkinFile(m_archive, name);
  Decoded decoded = bytes ? Decode(*bytes, width, height) : Decoded{};
  if (bytes) ++m_stats.decodes;
  cairo_surface_t* image = decoded.image;
  if (!image) {
    entry.failed = true;
    return;
  }
  int decodedWidth = cairo_image_surface_get_width(image);
  int decodedHeight = cairo_image_surface_get_height(image);
  bool opaque = IsOpaque(image);
  cairo_surface_t* copy = cairo_surface_create_similar(
      cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, decodedWidth, decodedHeight);
  cairo_t* upload = cairo_create(copy);
  cairo_set_source_surface(upload, image, 0, 0);
  cairo_set_operator(upload, CAIRO_OPERATOR_SOURCE);
  cairo_paint(upload);
  cairo_destroy(upload);
  cairo_surface_destroy(image);
  ++m_stats.uploads;
  entry.picture = {decodedWidth, decodedHeight, copy, opaque};
  entry.ownWidth = decoded.ownWidth;
  entry.ownHeight = decoded.ownHeight;
  entry.targetType = cairo_surface_get_type(cairo_get_target(cr));
  m_bytes += PixelBytes(decodedWidth, decodedHeight);
}

void PictureCache::Draw(cairo_t* cr, const std::string& name, const RECT& dest) {
  int width = dest.right - dest.left;
  int height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return;
  const Picture& picture = Get(name, cr, width, height);
  if (!picture.surface) return;
  cairo_surface_t* source = picture.surface;
  if (width != picture.width || height != picture.height) {
    Entry& entry = m_entries.find(name)->second;
    cairo_surface_t*& stretched = entry.stretched[{width, height}];
    if (!stretched) {
      stretched =
          cairo_surface_create_similar(picture.surface, CAIRO_CONTENT_COLOR_ALPHA, width, height);
      m_bytes += PixelBytes(width, height);
      cairo_t* scale = cairo_create(stretched);
      cairo_scale(scale, static_cast<double>(width) / picture.width,
                  static_cast<double>(height) / picture.height);
      cairo_set_source_surface(scale, picture.surface, 0, 0);
      // Padding keeps a stretched picture's edges from fading into the transparent outside.
      cairo_pattern_set_extend(cairo_get_source(scale), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(cairo_get_source(scale), CAIRO_FILTER_GOOD);
      cairo_set_operator(scale, CAIRO_OPERATOR_SOURCE);
      cairo_paint(scale);
      cairo_destroy(scale);
    }
    source = stretched;
  }
  cairo_save(cr);
  cairo_rectangle(cr, dest.left, dest.top, width, height);
  cairo_clip(cr);
  cairo_set_source_surface(cr, source, dest.left, dest.top);
  cairo_paint(cr);
  cairo_restore(cr);
}

void PictureCache::KeepWithinBound(const std::function<std::vector<std::string>()>& shown) {
  if (m_bytes <= kByteBound) return;
  const std::vector<std::string> names = shown();
  const std::set<std::string_view> kept(names.begin(), names.end());
  std::vector<decltype(m_entries)::iterator> unused;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->second.picture.surface && !kept.count(it->first)) unused.push_back(it);
  std::sort(unused.begin(), unused.end(),
            [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
  for (auto it : unused) {
    if (m_bytes <= kByteBound) break;
    Release(it->second);
    m_entries.erase(it);
    ++m_stats.evictions;
  }
}

}  // namespace DuiLib
