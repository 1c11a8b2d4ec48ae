#pragma once
// Off-screen painting for the kit's tests: a paint manager without a window, a layout built into
// it, an image surface to paint on and its pixels; plus small picture files written on the fly.

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "duilib/PictureDecoder.h"
#include "duilib/UIlib.h"
#include "support/Reaper.h"

namespace kit_test {

using namespace DuiLib;

inline constexpr std::uint32_t kRed = 0xFFFF0000;
inline constexpr std::uint32_t kGreen = 0xFF00FF00;
inline constexpr std::uint32_t kBlue = 0xFF0000FF;
inline constexpr std::uint32_t kNone = 0x00000000;

// Runs the main context until the decoder has handed over every picture asked of it; false when
// none was asked. The reaper time-out only bounds a failure.
inline bool AwaitDecodes() {
  if (PictureDecoder::Pending() == 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (PictureDecoder::Pending() > 0 && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(PictureDecoder::Pending(), 0u) << "the decoder did not finish";
  return true;
}

// The skin archive of the build, held for the life of the test process.
inline void UseSkinArchive() {
  static const std::string bytes = [] {
    std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(const_cast<char*>(bytes.data()),
                                              static_cast<unsigned>(bytes.size())));
}

// A PNG of one colour (ARGB), or split in a left and a right colour.
inline void WritePng(const std::filesystem::path& path, int width, int height, std::uint32_t left,
                     std::uint32_t right) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  auto* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = x < width / 2 ? left : right;
  cairo_surface_mark_dirty(surface);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}
inline void WritePng(const std::filesystem::path& path, int width, int height,
                     std::uint32_t color) {
  WritePng(path, width, height, color, color);
}

class Canvas {
 public:
  Canvas(int width, int height)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        m_cr(cairo_create(m_surface)) {}
  ~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Hdc() const { return reinterpret_cast<HDC>(m_cr); }
  cairo_t* Cr() const { return m_cr; }
  // Paints, and again whenever the pictures from disk that painting asked for have been decoded.
  void Paint(CPaintManagerUI& manager) { Paint(manager, Whole()); }
  void Paint(CPaintManagerUI& manager, const RECT& rc) {
    PaintOnce(manager, rc);
    while (AwaitDecodes()) PaintOnce(manager, rc);
  }
  // One frame, as the window paints it: pictures from disk still on their way are not drawn.
  void PaintOnce(CPaintManagerUI& manager) { PaintOnce(manager, Whole()); }
  void PaintOnce(CPaintManagerUI& manager, const RECT& rc) { manager.Render(Hdc(), rc); }
  RECT Whole() const {
    return {0, 0, cairo_image_surface_get_width(m_surface),
            cairo_image_surface_get_height(m_surface)};
  }
  // Premultiplied ARGB; opaque colours read as written.
  std::uint32_t Pixel(int x, int y) const {
    cairo_surface_flush(m_surface);
    auto* data = cairo_image_surface_get_data(m_surface);
    return reinterpret_cast<const std::uint32_t*>(data +
                                                  y * cairo_image_surface_get_stride(m_surface))[x];
  }
  // Counts pixels in the rectangle that are not fully transparent and not the background.
  int CountNot(const RECT& rc, std::uint32_t background) const {
    int count = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        if (Pixel(x, y) != background) ++count;
    return count;
  }

 private:
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

// A window-less paint manager with a layout built from XML text.
class Layout {
 public:
  explicit Layout(const std::u16string& xml) {
    CDialogBuilder builder;
    m_root = builder.Create(xml.c_str(), nullptr, nullptr, &m_manager);
    if (m_root) m_manager.AttachDialog(m_root);
  }
  CPaintManagerUI& Manager() { return m_manager; }
  CControlUI* Root() const { return m_root; }
  template <typename T = CControlUI>
  T* Find(const char16_t* name) {
    return static_cast<T*>(m_manager.FindControl(name));
  }
  LRESULT Send(UINT msg, int x, int y) {
    LRESULT result = 0;
    m_manager.MessageHandler(msg, 0, MAKELPARAM(x, y), result);
    return result;
  }
  void Click(int x, int y) {
    Send(WM_MOUSEMOVE, x, y);
    Send(WM_LBUTTONDOWN, x, y);
    Send(WM_LBUTTONUP, x, y);
  }

 private:
  CPaintManagerUI m_manager;
  CControlUI* m_root = nullptr;
};

// Records the notifications a manager sends.
class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { events.push_back({msg.sType, msg.pSender}); }
  struct Event {
    CDuiString type;
    CControlUI* sender;
  };
  std::vector<Event> events;
  std::vector<CControlUI*> Clicks() const {
    std::vector<CControlUI*> out;
    for (const Event& e : events)
      if (e.type == DUI_MSGTYPE_CLICK) out.push_back(e.sender);
    return out;
  }
};

// A fresh folder that is the current directory while the object lives.
class ScopedFolder {
 public:
  ScopedFolder() {
    m_previous = std::filesystem::current_path();
    char name[] = "/tmp/kit-test-XXXXXX";
    m_path = mkdtemp(name);
    std::filesystem::current_path(m_path);
  }
  ~ScopedFolder() {
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_previous;
  std::filesystem::path m_path;
};

}  // namespace kit_test
