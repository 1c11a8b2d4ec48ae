#include "PictureDecode.h"

#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pictures/PictureHeader.h"
#include "win32/DataFile.h"
#include "win32/FileReplace.h"

namespace DuiLib {

namespace {

FileIdentity IdentityOfStat(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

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

bool WithinLimit(int width, int height) {
  return width > 0 && height > 0 &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
             kMaxPicturePixels;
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

// The header's size, before any row is decoded: a picture past the bound stops here.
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
GdkPixbufLoader* LoaderFor(const std::string& bytes, DecodeAs as) {
  if (as == DecodeAs::Png) return gdk_pixbuf_loader_new_with_mime_type("image/png", nullptr);
  if (as == DecodeAs::Jpeg) return gdk_pixbuf_loader_new_with_mime_type("image/jpeg", nullptr);
  if (as == DecodeAs::Bmp) return gdk_pixbuf_loader_new_with_mime_type("image/bmp", nullptr);
  gchar* type = g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(bytes.data()),
                                     bytes.size(), nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  GdkPixbufLoader* loader = mime ? gdk_pixbuf_loader_new_with_mime_type(mime, nullptr) : nullptr;
  g_free(mime);
  g_free(type);
  return loader ? loader : gdk_pixbuf_loader_new();
}

}  // namespace

ContentDigest DigestOf(const std::string& bytes) {
  ContentDigest digest{true, {}};
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  gsize length = digest.sha256.size();
  g_checksum_get_digest(checksum, digest.sha256.data(), &length);
  g_checksum_free(checksum);
  return digest;
}

FileIdentity IdentityOf(const std::string& path) {
  // The count first: a file put in place after it shows a new count next time.
  const std::uint64_t putInPlace = TimesPutInPlace(path);
  struct stat info {};
  FileIdentity identity = stat(path.c_str(), &info) == 0 ? IdentityOfStat(info) : FileIdentity{};
  identity.putInPlace = putInPlace;
  return identity;
}

PictureFile ReadPictureFile(const std::string& path, std::size_t maxBytes) {
  PictureFile file;
  // The count before the file is opened: a file put in place later shows a new count.
  const std::uint64_t putInPlace = TimesPutInPlace(path);
  file.identity.putInPlace = putInPlace;
  // Never waiting on a FIFO: a small picture is read on the UI thread.
  struct stat info {};
  const int fd = OpenDataFile(path, O_RDONLY, &info);
  if (fd < 0) return file;
  file.identity = IdentityOfStat(info);
  file.identity.putInPlace = putInPlace;
  if (static_cast<std::uint64_t>(info.st_size) <= maxBytes) {
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + at, bytes.size() - at);
      if (got <= 0) break;
      at += static_cast<std::size_t>(got);
    }
    if (at == bytes.size()) file.bytes = std::move(bytes);
  }
  close(fd);
  return file;
}

// The bytes go in pieces that start small and grow, so that a refused picture stops being read
// right after its header.
DecodedPicture DecodePicture(const std::string& bytes, int shownWidth, int shownHeight,
                             DecodeAs as) {
  constexpr size_t kFirstPiece = 64;
  constexpr size_t kLargestPiece = 64 * 1024;
  GdkPixbufLoader* loader = LoaderFor(bytes, as);
  if (!loader) return {};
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
  DecodedPicture decoded;
  if (pixbuf && request.ownWidth == 0) {
    // A format whose loader tells the size only after decoding is held to the same limit.
    request.ownWidth = gdk_pixbuf_get_width(pixbuf);
    request.ownHeight = gdk_pixbuf_get_height(pixbuf);
    if (!WithinLimit(request.ownWidth, request.ownHeight)) pixbuf = nullptr;
  }
  if (pixbuf) {
    decoded.image.reset(ToImageSurface(pixbuf));
    decoded.ownWidth = request.ownWidth;
    decoded.ownHeight = request.ownHeight;
    decoded.opaque = decoded.image && IsOpaque(decoded.image.get());
  }
  g_object_unref(loader);
  return decoded;
}

}  // namespace DuiLib
