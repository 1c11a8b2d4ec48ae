#pragma once
// Pictures of one paint manager, cached by name. The skin's pictures are read from the archive
// and decoded by their content when first drawn, on the UI thread. Any other name is a file on
// disk: it is decoded on the kit's decoder thread (PictureDecoder), only when it is a PNG, a
// JPEG or a BMP within the bounds of pictures/PictureHeader.h, and the control draws nothing until
// it is ready; then the shown controls that draw it are invalidated. A small one whose header
// bounds its cost (PictureDecoder::DecodeIfSmall) is decoded at once. A decoded
// picture is copied once into a surface like the one being painted, which on a window lives on the
// X server: later redraws only composite. A name that gives no picture is remembered too, so it
// costs one failed look-up.
//
// The cache holds at most kByteBound bytes of pixels (its own and the X server's copies are the
// same surfaces, so both go together): past that, the pictures no shown control draws go, least
// recently used first. A picture shown at less than half its size is decoded at the size shown,
// and decoded again when it is later shown larger. A picture keeps stretched copies for its
// kStretchedKept latest sizes, and at most kFailedKept names without a picture are remembered.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PictureDecode.h"
#include "win32/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

class SkinArchive;
struct DiskPicture;

struct Picture {
  int width = 0;  // of the surface: the picture's own size unless decoded smaller
  int height = 0;
  cairo_surface_t* surface = nullptr;  // null when the name gave no picture (yet)
  bool opaque = false;                 // every pixel fully opaque
};

class PictureCache {
 public:
  // All 96 of the skin's pictures decode to 4.3 MiB and a page of goods to 0.3 MiB, so this
  // keeps every picture of a usual run, paging back and forth through dozens of pages; a run of
  // pictures that cannot be shown smaller (none is decoded larger than twice what it fills, at
  // most twice the window) still costs each of the two processes no more than this.
  static constexpr std::size_t kByteBound = 32 * 1024 * 1024;
  // A control is drawn at one size, a picture shared by a few controls at a few.
  static constexpr std::size_t kStretchedKept = 4;
  // Far more than a layout names; a server can name many more.
  static constexpr std::size_t kFailedKept = 64;

  struct Stats {
    size_t decodes = 0;    // pictures read and decoded
    size_t uploads = 0;    // copies into a drawing surface
    size_t evictions = 0;  // pictures let go to stay within the bound
    size_t checks = 0;     // files read again to see that a picture kept is their content
  };

  explicit PictureCache(const SkinArchive& archive) : m_archive(archive) {}
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Called on the UI thread with the name of each picture from disk once it has been decoded.
  void SetOnPictureReady(std::function<void(const std::string&)> ready) {
    m_onReady = std::move(ready);
  }

  // The picture ready to draw on cr's target at width x height; its surface is null when there
  // is none, or none yet.
  const Picture& Get(const std::string& name, cairo_t* cr, int width, int height);
  // A picture from disk about to be drawn at width x height starts decoding now rather than at
  // the frame that draws it, so that it can be ready for that frame. The skin's pictures are
  // left to the frame.
  void Prepare(const std::string& name, int width, int height);
  // Draws the picture stretched over dest (window coordinates); a stretched size is made once
  // and kept, so that a redraw only copies pixels.
  void Draw(cairo_t* cr, const std::string& name, const RECT& dest);
  void Remove(const std::string& name);
  void Clear();
  // Before a control is given name again: what is cached of a file on disk is dropped (true)
  // when the program has put a new file in its place since, or when the file shows another
  // inode, size or time. Otherwise the picture stays while the file's bytes are read again on
  // the decoder thread, and is decoded anew only when they differ from those it was decoded from.
  bool Revalidate(const std::string& name);
  // Past the bound, lets go of the least recently used pictures (and names without a picture)
  // that are not shown; shown() names the pictures the shown controls draw, and is asked only
  // then.
  void KeepWithinBound(const std::function<std::vector<std::string>()>& shown);
  // Pixel bytes held (pictures and their stretched copies).
  std::size_t Bytes() const { return m_bytes; }
  std::size_t Entries() const { return m_entries.size(); }
  std::size_t StretchedCopies(const std::string& name) const;
  const Stats& GetStats() const { return m_stats; }

 private:
  struct Stretched {
    int width = 0;
    int height = 0;
    cairo_surface_t* surface = nullptr;
    std::uint64_t lastUse = 0;
  };
  struct Entry {
    Picture picture;
    std::vector<Stretched> stretched;
    int targetType = -1;  // the cairo surface type the copy was made for
    int ownWidth = 0;     // the picture's size as its file gives it
    int ownHeight = 0;
    std::uint64_t lastUse = 0;
    bool failed = false;
    bool fromDisk = false;
    FileIdentity file;      // of the file decoded (or being decoded), for pictures from disk
    ContentDigest content;  // of the bytes decoded
    // Set while a decode (or a check of the content) is on its way; cleared to take it back.
    std::shared_ptr<std::atomic<bool>> pending;
    bool pendingCheck = false;
    int pendingWidth = 0;  // of the latest decode asked for
    int pendingHeight = 0;
  };
  Entry& Load(const std::string& name, int width, int height);
  void LoadFromSkin(Entry& entry, const std::string& bytes, int width, int height);
  void RequestDecode(const std::string& name, Entry& entry, int width, int height);
  // known: the content held, kept when the file's bytes are still those.
  void Submit(const std::string& name, Entry& entry, int width, int height,
              std::optional<ContentDigest> known);
  void OnDecoded(const std::string& name, DiskPicture decoded);
  // A decode's result becomes the entry's picture (or its failure).
  void Take(Entry& entry, DiskPicture decoded);
  void Adopt(Entry& entry, DecodedPicture decoded);
  void MakeDrawable(Entry& entry, cairo_t* cr);
  cairo_surface_t* Stretch(Entry& entry, int width, int height);
  static bool NeedsLargerDecode(const Entry& entry, int width, int height);
  void Release(Entry& entry);
  void Erase(std::map<std::string, Entry, std::less<>>::iterator it);

  const SkinArchive& m_archive;
  std::map<std::string, Entry, std::less<>> m_entries;
  std::function<void(const std::string&)> m_onReady;
  std::size_t m_bytes = 0;
  std::uint64_t m_useClock = 0;
  Stats m_stats;
};

}  // namespace DuiLib
