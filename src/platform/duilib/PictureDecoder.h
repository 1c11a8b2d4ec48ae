#pragma once
// The kit's decoder thread: pictures from disk (downloads, whatever a server sent, and the
// program's own QR bitmap) are read, checked by their header (a PNG, JPEG or BMP within the
// bounds of pictures/PictureHeader.h, in pixels and in scans) and decoded, reduced to the size they
// are shown at, away from the UI thread, so that no frame waits on a server's picture; only a small
// one whose header bounds its cost is decoded at once on the UI thread (DecodeIfSmall). One thread,
// so that at most one large picture is held while it decodes. Results come back on the UI thread
// through the GLib main context.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PictureDecode.h"

namespace DuiLib {

struct DiskPicture {
  DecodedPicture picture;  // no image when the file is no PNG, JPEG or BMP within the bound
  FileIdentity identity;   // of the file that was read
  ContentDigest content;   // of the bytes read
  bool unchanged = false;  // the bytes were those known already: nothing was decoded
};

class PictureDecoder {
 public:
  // Files larger than this are no picture a server could have sent.
  static constexpr std::size_t kMaxFileBytes = 32 * 1024 * 1024;

  // Runs on the UI thread once the picture is decoded. The UI
  // thread clears wanted to take the request back: the work is then skipped if it has not
  // started, and delivered is never called. Given the content known, a file whose bytes are
  // still those is not decoded again.
  using Delivery = std::function<void(DiskPicture)>;
  static void Submit(const std::string& path, int shownWidth, int shownHeight,
                     std::shared_ptr<std::atomic<bool>> wanted, Delivery delivered,
                     std::optional<ContentDigest> known = std::nullopt);

  // Requests whose delivery has not run (or been dropped) on the UI thread yet: how tests know
  // that the decoder is idle.
  static std::size_t Pending();

  // Decodes on the calling thread: a PNG, JPEG or BMP within the bounds, else nothing;
  // nothing either, and unchanged, when the bytes read are the content known.
  static DiskPicture Decode(const std::string& path, int shownWidth, int shownHeight,
                            const std::optional<ContentDigest>& known = std::nullopt);

  // A picture this small (a QR code, a thumbnail of the size it is shown at) decodes in a
  // millisecond or two: on the UI thread it is drawn in the frame that shows it, where a round
  // trip through the decoder thread mostly comes after that frame, and the picture a frame
  // period later.
  static constexpr std::size_t kAtOnceBytes = 1024 * 1024;
  static constexpr std::uint64_t kAtOncePixels = 512 * 512;
  // A JPEG's scans each pass over its pixels: at 512 x 512, the 10 of a progressive colour
  // picture take under 10 ms, 12 scans of full refinement about 13.
  static constexpr std::uint64_t kAtOnceScanPixels = 12 * kAtOncePixels;
  // Decode on the calling thread when the file and its header are within those bounds; nothing
  // when they are not (or the file cannot be read, or is no picture within the bounds of
  // pictures/PictureHeader.h), leaving it to Submit.
  static std::optional<DiskPicture> DecodeIfSmall(const std::string& path, int shownWidth,
                                                  int shownHeight);
};

}  // namespace DuiLib
