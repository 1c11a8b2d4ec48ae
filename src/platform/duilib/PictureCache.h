#pragma once
// Pictures of one paint manager, cached by name. A picture is read (skin archive first, then
// disk) and decoded by its content when it is first drawn, then copied once into a surface like
// the one being painted, which on a window lives on the X server: later redraws only composite.
// A name that cannot be read or decoded is remembered too, so it costs one failed look-up.

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "win32/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

class SkinArchive;

struct Picture {
  int width = 0;
  int height = 0;
  cairo_surface_t* surface = nullptr;  // null when the name gave no picture
  bool opaque = false;                 // every pixel fully opaque
};

class PictureCache {
 public:
  struct Stats {
    size_t decodes = 0;  // pictures read and decoded
    size_t uploads = 0;  // copies into a drawing surface
  };

  explicit PictureCache(const SkinArchive& archive) : m_archive(archive) {}
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The picture ready to draw on cr's target; its surface is null when there is none.
  const Picture& Get(const std::string& name, cairo_t* cr);
  // Draws the picture stretched over dest (window coordinates); a stretched size is made once
  // and kept, so that a redraw only copies pixels.
  void Draw(cairo_t* cr, const std::string& name, const RECT& dest);
  void Remove(const std::string& name);
  void Clear();
  const Stats& GetStats() const { return m_stats; }

 private:
  struct Entry {
    Picture picture;
    std::map<std::pair<int, int>, cairo_surface_t*> stretched;
    int targetType = -1;  // the cairo surface type the copy was made for
    bool failed = false;
  };
  void Load(const std::string& name, Entry& entry, cairo_t* cr);
  static void Release(Entry& entry);

  const SkinArchive& m_archive;
  std::map<std::string, Entry, std::less<>> m_entries;
  Stats m_stats;
};

}  // namespace DuiLib
