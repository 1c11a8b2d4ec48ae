// The kit on real windows (needs DISPLAY): a CWindowWnd with its paint manager, its size from the
// layout, clicks and repaints through the window's own messages, painting ahead of the first
// frame, the end of the window, and the browser control hosted in it.

#include <gdk/gdk.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KitCanvas.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/WebKitUnderAsan.h"

namespace kit_test {
namespace {

class TestWindow : public CWindowWnd, public INotifyUI {
 public:
  explicit TestWindow(std::u16string layout) : m_layout(std::move(layout)) {}

  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_CLICK) clicks.push_back(msg.pSender);
  }

  CPaintManagerUI pm;
  std::vector<CControlUI*> clicks;
  bool built = false;
  bool finalMessage = false;
  HWND finalHandle = 0;
  int paints = 0;
  RECT invalidAtPaint{};

 protected:
  LPCTSTR GetWindowClassName() const override { return u"KitTestWindow"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilder builder;
      CControlUI* root = builder.Create(m_layout.c_str(), nullptr, nullptr, &pm);
      built = root && pm.AttachDialog(root);
      pm.AddNotifier(this);
    } else if (msg == WM_PAINT) {
      ++paints;
      invalidAtPaint = pm.GetInvalidRect();
    }
    LRESULT result = 0;
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  void OnFinalMessage(HWND hwnd) override {
    finalMessage = true;
    finalHandle = hwnd;
  }

 private:
  std::u16string m_layout;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display"; }
  static bool SizeIs(HWND hwnd, int cx, int cy) {
    RECT rc{};
    return GetClientRect(hwnd, &rc) && rc.right - rc.left == cx && rc.bottom - rc.top == cy;
  }
  void Post(HWND hwnd, UINT msg, int x, int y) { PostMessageW(hwnd, msg, 0, MAKELPARAM(x, y)); }
};

const char16_t kLayout[] =
    uR"(<Window size="200,100" mininfo="200,100" maxinfo="200,100">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Button name="ok" float="true" pos="10,10,60,40" text="确定" />
    <Label name="status" float="true" pos="100,10,190,40" text="0" />
  </VerticalLayout></Window>)";

TEST_F(WindowTest, TheLayoutSizesTheWindowAndItsMessagesDriveTheTree) {
  TestWindow window(kLayout);
  HWND hwnd = window.Create(0, u"kit", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 50, 50);
  ASSERT_NE(hwnd, 0u);
  ASSERT_TRUE(window.built);
  EXPECT_EQ(CPaintManagerUI::FromWindow(hwnd), &window.pm);
  window.ShowWindow(true, false);
  // The layout's minimum and maximum hold the size, whatever the window is asked for.
  MoveWindow(hwnd, 10, 10, 120, 60, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return SizeIs(hwnd, 200, 100) && window.paints > 0; }));

  Post(hwnd, WM_MOUSEMOVE, 20, 20);
  Post(hwnd, WM_LBUTTONDOWN, 20, 20);
  Post(hwnd, WM_LBUTTONUP, 20, 20);
  EXPECT_TRUE(PumpUntil([&] { return !window.clicks.empty(); }));
  EXPECT_EQ(window.clicks, (std::vector<CControlUI*>{window.pm.FindControl(u"ok")}));

  // A change repaints the control's rectangle only.
  ASSERT_TRUE(PumpUntilIdle([&] { return window.pm.GetInvalidRect().right == 0; }));
  int paints = window.paints;
  window.pm.FindControl(u"status")->SetText(u"1");
  EXPECT_TRUE(PumpUntil([&] { return window.paints > paints; }));
  EXPECT_EQ(window.invalidAtPaint.left, 100);
  EXPECT_EQ(window.invalidAtPaint.right, 190);
  EXPECT_EQ(window.pm.GetInvalidRect().right, 0) << "the paint cleared it";

  window.Close(1);
  EXPECT_TRUE(PumpUntil([&] { return window.finalMessage; }));
  EXPECT_EQ(window.finalHandle, hwnd);
  EXPECT_EQ(window.GetHWND(), 0u);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The window's pixels as the server holds them, 0xRRGGBB.
std::vector<std::uint32_t> Grab(HWND hwnd) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kit-grab-" + std::to_string(hwnd) + ".png"))
          .string();
  const std::string command = "import -window " + std::to_string(hwnd) + " " + path;
  std::vector<std::uint32_t> pixels;
  if (std::system(command.c_str()) != 0) return pixels;
  Shot shot;
  shot.surface = cairo_image_surface_create_from_png(path.c_str());
  std::filesystem::remove(path);
  if (cairo_surface_status(shot.surface) != CAIRO_STATUS_SUCCESS) return pixels;
  for (int y = 0; y < cairo_image_surface_get_height(shot.surface); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(shot.surface); ++x)
      pixels.push_back(shot.Pixel(x, y));
  return pixels;
}

// The window's pixels once nothing waits to be painted, the server has taken every request sent
// and shows the same frame twice in a row.
std::vector<std::uint32_t> SettledGrab(HWND hwnd) {
  const auto settle = [hwnd] {
    const CPaintManagerUI* manager = CPaintManagerUI::FromWindow(hwnd);
    EXPECT_TRUE(PumpUntilIdle([&] { return manager->GetInvalidRect().right == 0; }));
    gdk_display_sync(gdk_display_get_default());
  };
  settle();
  std::vector<std::uint32_t> last = Grab(hwnd);
  for (int attempt = 0; attempt < 20; ++attempt) {
    settle();
    std::vector<std::uint32_t> next = Grab(hwnd);
    if (!next.empty() && next == last) return next;
    last = std::move(next);
  }
  return last;
}

// The main layout's first frame, painted ahead from an idle moment while the window is hidden or
// not: the same pixels either way. Painting ahead neither shows the window nor paints it nor
// takes away what is marked for its first paint; it uploads the pictures, which that first paint
// then only uses; and once the window has painted there is nothing left to paint ahead.
TEST_F(WindowTest, PaintingAheadLeavesTheFirstFrameAsItWouldBe) {
  UseSkinArchive();
  struct FirstFrame {
    std::vector<std::uint32_t> pixels;
    size_t uploadsAhead = 0;
    size_t uploadsShown = 0;
  };
  auto firstFrame = [](bool paintAhead) {
    FirstFrame frame;
    TestWindow window(u"TradeLarkMain.xml");
    HWND hwnd = window.Create(0, u"kit", WS_POPUP, WS_EX_TOOLWINDOW, 40, 40, 384, 480);
    EXPECT_TRUE(hwnd != 0 && window.built);
    if (!hwnd) return frame;
    const PictureCache::Stats& stats = window.pm.GetPictures().GetStats();
    if (paintAhead) {
      const RECT marked = window.pm.GetInvalidRect();
      EXPECT_GE(marked.right, 384);
      window.pm.PaintAheadWhenIdle();
      window.pm.PaintAheadWhenIdle();  // one is pending already
      EXPECT_TRUE(PumpUntil([&] { return stats.uploads > 0; }));
      EXPECT_TRUE(PumpUntilIdle());
      EXPECT_FALSE(IsWindowVisible(hwnd));
      EXPECT_EQ(window.paints, 0);
      const RECT invalid = window.pm.GetInvalidRect();
      EXPECT_TRUE(invalid.left == marked.left && invalid.top == marked.top &&
                  invalid.right == marked.right && invalid.bottom == marked.bottom);
    }
    frame.uploadsAhead = stats.uploads;
    window.ShowWindow(true, false);
    EXPECT_TRUE(
        PumpUntil([&] { return window.paints > 0 && window.pm.GetInvalidRect().right == 0; }));
    EXPECT_TRUE(PumpUntilIdle());
    frame.uploadsShown = stats.uploads;
    EXPECT_FALSE(window.pm.PaintAhead());
    frame.pixels = SettledGrab(hwnd);
    DestroyWindow(hwnd);
    return frame;
  };
  const FirstFrame plain = firstFrame(false);
  const FirstFrame ahead = firstFrame(true);
  EXPECT_GT(ahead.uploadsAhead, 0u);
  EXPECT_EQ(ahead.uploadsShown, ahead.uploadsAhead) << "the first paint uploads nothing more";
  EXPECT_EQ(plain.uploadsShown, ahead.uploadsShown);
  ASSERT_EQ(plain.pixels.size(), 384u * 480u);
  ASSERT_EQ(ahead.pixels.size(), plain.pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) differing += plain.pixels[i] != ahead.pixels[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(WindowTest, AManagerThatGoesBeforeItsPaintAheadCancelsIt) {
  UseSkinArchive();
  {
    TestWindow window(u"TradeLarkMain.xml");
    HWND hwnd = window.Create(0, u"kit", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 384, 480);
    ASSERT_NE(hwnd, 0u);
    window.pm.PaintAheadWhenIdle();
    DestroyWindow(hwnd);
  }
  EXPECT_TRUE(PumpUntilIdle());  // the idle moment comes with the manager gone
}

TEST_F(WindowTest, TheBrowserControlHostsABrowserThatNavigates) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  TestWindow window(
      uR"(<Window size="300,200"><VerticalLayout>
      <ActiveX name="ie" float="true" pos="10,20,290,190" delaycreate="false"
               clsid="{8856F961-340A-11D0-A96B-00C04FD705A2}" />
    </VerticalLayout></Window>)");
  HWND hwnd = window.Create(0, u"web", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 300, 200);
  ASSERT_NE(hwnd, 0u);
  auto* control = static_cast<CActiveXUI*>(window.pm.FindControl(u"ie")->GetInterface(u"ActiveX"));
  ASSERT_NE(control, nullptr);
  IWebBrowser2* browser = nullptr;
  ASSERT_TRUE(control->GetControl(IID_IWebBrowser2, reinterpret_cast<LPVOID*>(&browser)));
  ASSERT_NE(browser, nullptr);
  void* other = nullptr;
  EXPECT_FALSE(control->GetControl(CLSID_WebBrowser, &other)) << "not an interface it has";

  BSTR url = SysAllocString(u"data:text/html,<p>hello</p>");
  EXPECT_EQ(browser->Navigate(url, nullptr, nullptr, nullptr, nullptr), 0);
  SysFreeString(url);
  EXPECT_EQ(browser->Navigate(nullptr, nullptr, nullptr, nullptr, nullptr) < 0, true);
  EXPECT_EQ(browser->GoBack(), 0);
  EXPECT_EQ(browser->Refresh(), 0);
  browser->Release();
  window.ShowWindow(true, false);
  EXPECT_TRUE(PumpUntilIdle());
  DestroyWindow(hwnd);
  EXPECT_TRUE(window.finalMessage);
}

}  // namespace
}  // namespace kit_test
