/*
 * Keeps decoded pictures by name and tracks their pixel bytes in m_bytes, which every surface made
 * or destroyed changes. Get and Draw go through Load, which decodes skin pictures from the archive
 * at once and sends other names to the decoder through Submit; OnDecoded and Take install the
 * result. MakeDrawable copies a picture to the paint target's kind of surface once, Stretch keeps
 * a few resized copies, and KeepWithinBound erases unshown entries, least recently used first.
 */
#include "PictureCache.h"

#include <cairo.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "PictureDecoder.h"
#include "SkinArchive.h"

namespace DuiLib {

namespace {

// Four bytes per pixel, counted in size_t so that large sizes do not overflow int: 40000 x 40000
// gives 6.4e9.
std::size_t PixelBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

PictureCache::~PictureCache() { Clear(); }

// Gives back an entry's surfaces and subtracts their bytes, leaving the entry in the map; failed
// and the file state stay as they are.
void PictureCache::Release(Entry& entry) {
  if (entry.picture.surface) {
    // On a window the surface is a pixmap of the X server: destroying it frees that copy too.
    cairo_surface_destroy(entry.picture.surface);
    m_bytes -= PixelBytes(entry.picture.width, entry.picture.height);
  }
  for (const Stretched& copy : entry.stretched) {
    cairo_surface_destroy(copy.surface);
    m_bytes -= PixelBytes(copy.width, copy.height);
  }
  entry.picture = {};
  entry.stretched.clear();
}

// Clear, Remove, Revalidate and KeepWithinBound all remove through here, so each removal takes
// back a pending decode and gives back its bytes.
void PictureCache::Erase(std::map<std::string, Entry, std::less<>>::iterator it) {
  if (it->second.pending) it->second.pending->store(false);
  Release(it->second);
  m_entries.erase(it);
}

void PictureCache::Clear() {
  while (!m_entries.empty()) Erase(m_entries.begin());
}

void PictureCache::Remove(const std::string& name) {
  if (auto it = m_entries.find(name); it != m_entries.end()) Erase(it);
}

// Only entries from disk are checked. A changed identity erases the entry and returns true;
// otherwise the picture stays and a request goes out at pendingWidth x pendingHeight, the latest
// size asked for.
bool PictureCache::Revalidate(const std::string& name) {
  auto it = m_entries.find(name);
  if (it == m_entries.end() || !it->second.fromDisk) return false;
  Entry& entry = it->second;
  if (IdentityOf(name) != entry.file) {
    Erase(it);
    return true;
  }
  // A decode on its way may have read the file before it changed: it is asked again.
  if (entry.pending && !entry.pendingCheck) {
    Submit(name, entry, entry.pendingWidth, entry.pendingHeight, std::nullopt);
    return false;
  }
  // Passing the held content lets the decoder report the file unchanged instead of decoding it
  // again.
  ++m_stats.checks;
  Submit(name, entry, entry.pendingWidth, entry.pendingHeight, entry.content);
  return false;
}

std::size_t PictureCache::StretchedCopies(const std::string& name) const {
  auto it = m_entries.find(name);
  return it == m_entries.end() ? 0 : it->second.stretched.size();
}

// A picture already decoded at the file's own size never needs more: a 1000-wide file decoded at
// 300 and asked at 500 gives true; decoded at 1000, false.
bool PictureCache::NeedsLargerDecode(const Entry& entry, int width, int height) {
  const Picture& picture = entry.picture;
  return picture.surface && ((width > picture.width && picture.width < entry.ownWidth) ||
                             (height > picture.height && picture.height < entry.ownHeight));
}

const Picture& PictureCache::Get(const std::string& name, cairo_t* cr, int width, int height) {
  Entry& entry = Load(name, width, height);
  MakeDrawable(entry, cr);
  return entry.picture;
}

void PictureCache::Prepare(const std::string& name, int width, int height) {
  if (width <= 0 || height <= 0) return;
  auto it = m_entries.find(name);
  const bool fromDisk = it != m_entries.end() ? it->second.fromDisk : !m_archive.Holds(name);
  if (fromDisk) Load(name, width, height);
}

// operator[] creates an empty entry on first use; lastUse is bumped on every call, so eviction
// follows use.
PictureCache::Entry& PictureCache::Load(const std::string& name, int width, int height) {
  Entry& entry = m_entries[name];
  entry.lastUse = ++m_useClock;
  if (!entry.failed && (!entry.picture.surface || NeedsLargerDecode(entry, width, height))) {
    // The wanted size never falls below the surface held: held 300x200, asked 100x400, the decode
    // asks for 300x400.
    const int wantedWidth = std::max(width, entry.picture.width);
    const int wantedHeight = std::max(height, entry.picture.height);
    // An entry known to be from disk skips the archive; a name the archive does not return is
    // treated as a disk file from then on.
    std::optional<std::string> skin = entry.fromDisk ? std::nullopt : m_archive.Read(name);
    if (skin) {
      LoadFromSkin(entry, *skin, wantedWidth, wantedHeight);
    } else {
      entry.fromDisk = true;
      RequestDecode(name, entry, wantedWidth, wantedHeight);
    }
  }
  return entry;
}

// Takes ownership of the image, and targetType -1 makes the next MakeDrawable copy it for the
// target.
void PictureCache::Adopt(Entry& entry, DecodedPicture decoded) {
  cairo_surface_t* image = decoded.image.release();
  entry.picture = {cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
                   image, decoded.opaque};
  entry.ownWidth = decoded.ownWidth;
  entry.ownHeight = decoded.ownHeight;
  entry.targetType = -1;
  m_bytes += PixelBytes(entry.picture.width, entry.picture.height);
}

// Old surfaces go only after decoding; a failed decode marks the entry failed, so Load does not
// try it again.
void PictureCache::LoadFromSkin(Entry& entry, const std::string& bytes, int width, int height) {
  DecodedPicture decoded = DecodePicture(bytes, width, height, DecodeAs::Content);
  ++m_stats.decodes;
  Release(entry);
  if (decoded.image)
    Adopt(entry, std::move(decoded));
  else
    entry.failed = true;
}

// A non-check decode already on its way, at least as large, is kept; a pending check or a smaller
// decode is replaced.
void PictureCache::RequestDecode(const std::string& name, Entry& entry, int width, int height) {
  // A check decodes only a changed file, at the size of the decode it checks.
  if (entry.pending && !entry.pendingCheck && entry.pendingWidth >= width &&
      entry.pendingHeight >= height)
    return;
  Submit(name, entry, width, height, std::nullopt);
}

void PictureCache::Submit(const std::string& name, Entry& entry, int width, int height,
                          std::optional<ContentDigest> known) {
  // Any earlier request is taken back first, so at most one request per entry is pending.
  if (entry.pending) entry.pending->store(false);
  entry.pending.reset();
  // A check of a picture decoded at once decodes a changed file at the same size.
  entry.pendingWidth = width;
  entry.pendingHeight = height;
  // The caller draws a small picture itself, so it needs no ready call.
  if (!known) {
    if (std::optional<DiskPicture> small = PictureDecoder::DecodeIfSmall(name, width, height)) {
      Take(entry, std::move(*small));
      return;
    }
  }
  entry.pending = std::make_shared<std::atomic<bool>>(true);
  entry.pendingCheck = known.has_value();
  entry.file = IdentityOf(name);
  // The flag is cleared before the entry goes, and the cache goes only with its entries.
  PictureDecoder::Submit(
      name, width, height, entry.pending,
      [this, name](DiskPicture decoded) { OnDecoded(name, std::move(decoded)); }, std::move(known));
}

// A check that found the file unchanged only refreshes its identity, so no ready call is made.
void PictureCache::OnDecoded(const std::string& name, DiskPicture decoded) {
  Entry& entry = m_entries.find(name)->second;
  entry.pending.reset();
  const bool unchanged = decoded.unchanged;
  Take(entry, std::move(decoded));
  if (!unchanged && m_onReady) m_onReady(name);
}

void PictureCache::Take(Entry& entry, DiskPicture decoded) {
  entry.file = decoded.identity;
  // The picture, content and counts stay as they are.
  if (decoded.unchanged) return;
  entry.content = decoded.content;
  if (decoded.identity.exists) ++m_stats.decodes;
  Release(entry);
  // A file that gave no picture may give one once it has been written again.
  entry.failed = !decoded.picture.image;
  if (!entry.failed) Adopt(entry, std::move(decoded.picture));
}

// The decoded pixels, or a copy of another kind of surface, become a surface like the target's,
// once: on a window that is the one upload to the X server.
void PictureCache::MakeDrawable(Entry& entry, cairo_t* cr) {
  const int targetType = cairo_surface_get_type(cairo_get_target(cr));
  if (!entry.picture.surface || entry.targetType == targetType) return;
  Picture& picture = entry.picture;
  cairo_surface_t* copy = cairo_surface_create_similar(
      cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, picture.width, picture.height);
  cairo_t* upload = cairo_create(copy);
  cairo_set_source_surface(upload, picture.surface, 0, 0);
  // SOURCE copies the alpha as it is instead of blending onto the new surface.
  cairo_set_operator(upload, CAIRO_OPERATOR_SOURCE);
  cairo_paint(upload);
  cairo_destroy(upload);
  // The stretched copies were made for the other kind of surface.
  const Picture kept = picture;
  // Detached so that Release drops only the stretched copies and their bytes; the picture's own
  // bytes carry over to the copy, which has the same size.
  picture.surface = nullptr;
  Release(entry);
  cairo_surface_destroy(kept.surface);
  picture = {kept.width, kept.height, copy, kept.opaque};
  entry.targetType = targetType;
  ++m_stats.uploads;
}

// Reuses a copy of the exact size. At kStretchedKept copies, the least recently used goes first:
// with copies 100x50, 200x100, 50x25 and 80x40, asking 120x60 replaces the one used longest ago.
cairo_surface_t* PictureCache::Stretch(Entry& entry, int width, int height) {
  for (Stretched& copy : entry.stretched) {
    if (copy.width == width && copy.height == height) {
      copy.lastUse = ++m_useClock;
      return copy.surface;
    }
  }
  if (entry.stretched.size() >= kStretchedKept) {
    auto oldest =
        std::min_element(entry.stretched.begin(), entry.stretched.end(),
                         [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
    cairo_surface_destroy(oldest->surface);
    m_bytes -= PixelBytes(oldest->width, oldest->height);
    entry.stretched.erase(oldest);
  }
  const Picture& picture = entry.picture;
  cairo_surface_t* stretched =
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
  entry.stretched.push_back({width, height, stretched, ++m_useClock});
  return stretched;
}

void PictureCache::Draw(cairo_t* cr, const std::string& name, const RECT& dest) {
  int width = dest.right - dest.left;
  int height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return;
  const Picture& picture = Get(name, cr, width, height);
  if (!picture.surface) return;
  cairo_surface_t* source = picture.surface;
  // A picture drawn at its surface's own size is used directly; any other size goes through a
  // cached stretched copy.
  if (width != picture.width || height != picture.height)
    source = Stretch(m_entries.find(name)->second, width, height);
  cairo_save(cr);
  cairo_rectangle(cr, dest.left, dest.top, width, height);
  cairo_clip(cr);
  cairo_set_source_surface(cr, source, dest.left, dest.top);
  cairo_paint(cr);
  cairo_restore(cr);
}

void PictureCache::KeepWithinBound(const std::function<std::vector<std::string>()>& shown) {
  std::size_t failed = 0;
  for (const auto& [name, entry] : m_entries) failed += entry.failed ? 1 : 0;
  if (m_bytes <= kByteBound && failed <= kFailedKept) return;
  // Shown names stay: a shown picture let go would be read again at the next frame.
  const std::vector<std::string> names = shown();
  const std::set<std::string_view> kept(names.begin(), names.end());
  // Only entries holding a surface or a failure are candidates, so an entry whose decode is still
  // pending stays.
  std::vector<decltype(m_entries)::iterator> unused;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if ((it->second.picture.surface || it->second.failed) && !kept.count(it->first))
      unused.push_back(it);
  // Oldest use first. Failed names go until kFailedKept remain, and pictures go until m_bytes is
  // back within kByteBound; each kind stops on its own.
  std::sort(unused.begin(), unused.end(),
            [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
  for (auto it : unused) {
    if (it->second.failed) {
      if (failed <= kFailedKept) continue;
      --failed;
    } else {
      if (m_bytes <= kByteBound) continue;
      ++m_stats.evictions;
    }
    Erase(it);
  }
}

}  // namespace DuiLib
