#pragma once
// Decoding a picture's bytes into cairo's pixel layout, reduced to the size it is shown at, and
// reading a picture file from disk with what identifies the file read. Pure functions, safe on
// any thread: the skin's pictures are decoded with them on the UI thread, pictures from disk on
// the kit's decoder thread.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "CairoSurface.h"

namespace DuiLib {

// What tells one state of a file from another without reading it. The program counts every file
// it writes (TimesPutInPlace), whatever the time stamps' resolution and however inode numbers are
// reused; a file changed by someone else mostly shows a new inode, size or time. One rewritten
// in place within the time stamps' resolution at the same size shows nothing: only its content
// tells (ContentDigest).
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t putInPlace = 0;  // read before the file
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path);

// The SHA-256 of the bytes read; nothing read is a content of its own.
struct ContentDigest {
  bool read = false;
  std::array<unsigned char, 32> sha256{};
  bool operator==(const ContentDigest&) const = default;
};

struct PictureFile {
  std::optional<std::string> bytes;  // none when the file cannot be read
  FileIdentity identity;             // of the file that was read
};

// Reads a file of at most maxBytes bytes; a larger one gives no bytes.
PictureFile ReadPictureFile(const std::string& path, std::size_t maxBytes);
// The SHA-256 of a file's bytes, apart from the read: a picture left to the decoder thread is
// not hashed on the UI thread for nothing.
ContentDigest DigestOf(const std::string& bytes);

struct DecodedPicture {
  CairoSurfacePtr image;  // an image surface; null: no picture
  int ownWidth = 0;       // the picture's size as its file gives it
  int ownHeight = 0;
  bool opaque = false;  // every pixel fully opaque
};

enum class DecodeAs { Content, Png, Jpeg, Bmp };

// Decodes for a picture shown at shownWidth x shownHeight: by the bytes' content with any of the
// loaders there are, or with the one loader of the format named. No picture of more than
// kMaxPicturePixels pixels is decoded.
DecodedPicture DecodePicture(const std::string& bytes, int shownWidth, int shownHeight,
                             DecodeAs as);

}  // namespace DuiLib
