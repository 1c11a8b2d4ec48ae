/*
 * Drives the Win32 window layer against a real X server: windows of one test class are made,
 * moved, shown, painted, clicked and destroyed. Each step is checked both through the Win32 calls
 * and through XClient's view of the server. TestProc records every message it does not paint into
 * g_seen, which tests clear before the step they check and then search with Saw. Server state lags
 * behind the calls, so checks on it poll: with PumpUntil, which dispatches messages, or with
 * Eventually for windows made outside the layer. SetUp resets the shared globals, and TearDown
 * destroys whatever is still listed in created.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/MessagePump.h"
#include "support/XClient.h"
#include "win32/Window.h"

namespace {

// One dispatched message as TestProc received it.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Seen> g_seen;
std::vector<RECT> g_paintRects;
// The red and blue of the next paint; tests change them to tell newly painted pixels from old
// ones.
double g_paintRed = 1, g_paintBlue = 0;
// The creation data of the last WM_NCCREATE, copied out so it can be checked after CreateWindowExW
// returns.
CREATESTRUCTW g_create{};

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) g_create = *reinterpret_cast<CREATESTRUCTW*>(lParam);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps{};
    if (HDC hdc = BeginPaint(hwnd, &ps)) {
      // The HDC from BeginPaint is used directly as a cairo context.
      auto* cr = reinterpret_cast<cairo_t*>(hdc);
      cairo_set_source_rgb(cr, g_paintRed, 0, g_paintBlue);
      cairo_paint(cr);  // the whole window: the clip keeps it to what was invalidated
      // A rectangle is recorded only when BeginPaint gave a context to paint on.
      g_paintRects.push_back(ps.rcPaint);
      EndPaint(hwnd, &ps);
    }
    // WM_PAINT is handled here entirely: it is neither recorded in g_seen nor passed to
    // DefWindowProcW.
    return 0;
  }
  // Every other message is recorded, in the order it arrives, before the default handling.
  g_seen.push_back({msg, wParam, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Saw(UINT msg) {
  for (const Seen& s : g_seen) {
    if (s.msg == msg) return true;
  }
  return false;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_DISPLAY(x);
    // Static, so the class description outlives SetUp for each test that registers it.
    static const WNDCLASSW wc{CS_DBLCLKS, &TestProc, nullptr, nullptr, u"WindowTest"};
    RegisterClassW(&wc);
    // The globals are shared across tests, so each test starts with no messages, no paints, and
    // red as the paint colour.
    g_seen.clear();
    g_paintRects.clear();
    g_paintRed = 1;
    g_paintBlue = 0;
  }
  void TearDown() override {
    // Tests that destroy windows themselves clear or replace created, so that no handle is
    // destroyed twice.
    for (HWND hwnd : created) DestroyWindow(hwnd);
  }
  HWND Create(int x0, int y0, int width, int height, HWND owner = 0, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExW(exStyle, u"WindowTest", u"Test window", 0, x0, y0, width, height,
                                owner, nullptr, nullptr, reinterpret_cast<LPVOID>(0x5eed));
    // Only handles that exist are kept for TearDown.
    if (hwnd) created.push_back(hwnd);
    return hwnd;
  }
  // Waits until the X server shows our window where we asked.
  bool ServerShows(HWND hwnd, int wantX, int wantY) {
    // On each poll, XSync flushes the requests and waits for the server, so the state read is
    // current. Both the mapping and the position must match before this returns true.
    return PumpUntil([&] {
      XSync(x.display, False);
      int gx = 0, gy = 0;
      unsigned gw = 0, gh = 0;
      return x.Viewable(hwnd) && x.Geometry(hwnd, &gx, &gy, &gw, &gh) && gx == wantX && gy == wantY;
    });
  }

  XClient x;
  std::vector<HWND> created;
};

TEST_F(WindowTest, CreationSendsNcCreateThenCreateAndGivesTheX11Id) {
  HWND hwnd = Create(10, 20, 300, 200);
  ASSERT_NE(hwnd, 0u);
  // There must be at least two messages, and the first two must be WM_NCCREATE and then WM_CREATE.
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].msg, WM_NCCREATE);
  EXPECT_EQ(g_seen[1].msg, WM_CREATE);
  EXPECT_EQ(g_create.lpCreateParams, reinterpret_cast<LPVOID>(0x5eed));
  EXPECT_EQ(g_create.cx, 300);
  EXPECT_TRUE(IsWindow(hwnd));
  // Style 0 carries no WS_VISIBLE, so the window starts hidden.
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "created hidden";
  XWindowAttributes attributes{};
  EXPECT_TRUE(XGetWindowAttributes(x.display, hwnd, &attributes))
      << "the handle is a real X window";
  RECT client{};
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);

  // A class that was never registered gives no window.
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr),
            0u);
}

TEST_F(WindowTest, PlacesAndShowsAtRootCoordinatesNegativeOnesToo) {
  HWND hwnd = Create(0, 0, 200, 150);
  // Cleared so that only what MoveWindow sends is counted.
  g_seen.clear();
  ASSERT_TRUE(MoveWindow(hwnd, -130, -100, 276, 480, TRUE));
  ASSERT_EQ(g_seen.size(), 1u) << "the new size is told before MoveWindow returns";
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_SIZE));
  // The new size travels as the width in the low word and the height in the high word.
  EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(276, 480));
  // Under SWP_NOSIZE the 0,0 size is ignored; SWP_SHOWWINDOW maps the window.
  ASSERT_TRUE(SetWindowPos(hwnd, 0, -130, -100, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  ASSERT_TRUE(ServerShows(hwnd, -130, -100));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  EXPECT_EQ(rect.left, -130);
  EXPECT_EQ(rect.top, -100);
  EXPECT_EQ(rect.right - rect.left, 276);

  // The 384x480 size is ignored under SWP_NOSIZE, so the server keeps the width of 276 set by
  // MoveWindow.
  ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOP, 400, 300, 384, 480,
                           SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW));
  ASSERT_TRUE(ServerShows(hwnd, 400, 300));
  int gx, gy;
  unsigned gw = 0, gh = 0;
  x.Geometry(hwnd, &gx, &gy, &gw, &gh);
  EXPECT_EQ(gw, 276u) << "SWP_NOSIZE keeps the size";

  ShowWindow(hwnd, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(PumpUntil([&] {
    XSync(x.display, False);
    return !x.Viewable(hwnd);
  }));
}

TEST_F(WindowTest, OwnerIsTransientForAndToolWindowsSkipTheTaskbar) {
  // A plain X window made through XClient serves as the owner.
  Window host = x.CreateWindow(50, 50, 400, 300);
  HWND popup = Create(0, 0, 100, 100, host, WS_EX_APPWINDOW | WS_EX_TOOLWINDOW);
  ASSERT_NE(popup, 0u);
  // The extended style is changed after creation but before showing, so the hints seen on the
  // shown window follow WS_EX_TOOLWINDOW without WS_EX_APPWINDOW.
  SetWindowLongPtrW(popup, GWL_EXSTYLE,
                    (GetWindowLongPtrW(popup, GWL_EXSTYLE) | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] {
    XSync(x.display, False);
    return x.Viewable(popup);
  }));
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(x.display, popup, &owner));
  EXPECT_EQ(owner, host);
  const std::vector<Atom> type = x.AtomsOf(popup, "_NET_WM_WINDOW_TYPE");
  ASSERT_FALSE(type.empty());
  EXPECT_EQ(type[0], x.Intern("_NET_WM_WINDOW_TYPE_UTILITY"));
  const std::vector<Atom> state = x.AtomsOf(popup, "_NET_WM_STATE");
  EXPECT_NE(std::find(state.begin(), state.end(), x.Intern("_NET_WM_STATE_SKIP_TASKBAR")),
            state.end());
  // The host is not in created, so it is destroyed here.
  XDestroyWindow(x.display, host);
}

TEST_F(WindowTest, PaintsOnlyWhatWasInvalidated) {
  HWND hwnd = Create(600, 100, 120, 80);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return !g_paintRects.empty(); }))
      << "a shown window gets its first paint";
  XSync(x.display, False);
  // 0xFF0000 is the red of the first paint, read back from the server.
  ASSERT_TRUE(PumpUntil([&] { return x.Pixel(hwnd, 5, 5) == 0xFF0000; }));

  g_paintRects.clear();
  // Blue from now on, so pixels repainted by the next paint differ from the ones left alone.
  g_paintRed = 0;
  g_paintBlue = 1;
  const RECT part{10, 10, 30, 20};
  InvalidateRect(hwnd, &part, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return !g_paintRects.empty(); }));
  const RECT got = g_paintRects.back();
  // The painted rectangle must cover the invalidated one.
  EXPECT_TRUE(got.left <= 10 && got.top <= 10 && got.right >= 30 && got.bottom >= 20);
  // Yet at least one of its sides must be shorter than the 120 by 80 client, so the paint was not
  // widened to the whole window.
  EXPECT_TRUE(got.right - got.left < 120 || got.bottom - got.top < 80) << "not the whole window";
  ASSERT_TRUE(PumpUntil([&] { return x.Pixel(hwnd, 15, 15) == 0x0000FF; }));
  EXPECT_EQ(x.Pixel(hwnd, 100, 70), 0xFF0000u)
      << "outside the invalid rectangle nothing was repainted";

  PAINTSTRUCT ps{};
  EXPECT_EQ(BeginPaint(hwnd, &ps), nullptr) << "outside WM_PAINT there is nothing to paint on";
}

TEST_F(WindowTest, PointerEventsArriveInClientCoordinates) {
  HWND hwnd = Create(300, 400, 100, 100);
  ShowWindow(hwnd, SW_SHOW);
  ASSERT_TRUE(ServerShows(hwnd, 300, 400));
  g_seen.clear();
  // The client starts at 300,400, so a click at 320,430 lands at client point 20,30. The move to
  // 700,900 leaves the 100x100 window, which brings WM_MOUSELEAVE.
  ASSERT_EQ(std::system("xdotool mousemove 320 430 click 1 mousemove 700 900"), 0);
  ASSERT_TRUE(PumpUntil([] { return Saw(WM_LBUTTONUP) && Saw(WM_MOUSELEAVE); }));
  bool down = false;
  for (const Seen& s : g_seen) {
    if (s.msg == WM_LBUTTONDOWN) {
      down = true;
      EXPECT_EQ(GET_X_LPARAM(s.lParam), 20);
      EXPECT_EQ(GET_Y_LPARAM(s.lParam), 30);
    }
  }
  EXPECT_TRUE(down);
  EXPECT_TRUE(Saw(WM_MOUSEMOVE));
}

TEST_F(WindowTest, DestroyingSendsTheLastMessagesAndDropsWhatWasPosted) {
  HWND hwnd = Create(0, 0, 50, 50);
  // A posted message and a 10 ms timer are queued while the window still lives.
  PostMessageW(hwnd, WM_USER + 3, 0, 0);
  SetTimer(hwnd, 1, 10, nullptr);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(hwnd));
  // The window is already destroyed, so TearDown must not destroy it again.
  created.clear();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].msg, WM_DESTROY);
  EXPECT_EQ(g_seen[1].msg, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(hwnd));
  // Ten periods give the posted message and the timer their chance to be delivered.
  ASSERT_TRUE(PumpForPeriods(10));
  EXPECT_EQ(g_seen.size(), 2u) << "neither the posted message nor the timer reached a dead window";
  // Destroying the same handle a second time fails.
  EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysItsOwnedWindows) {
  HWND owner = Create(0, 0, 50, 50);
  HWND owned = Create(60, 0, 50, 50, owner);
  HWND other = Create(120, 0, 50, 50);
  ASSERT_TRUE(DestroyWindow(owner));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_TRUE(IsWindow(other)) << "a window of no owner stays";
  // Only the surviving window is left for TearDown.
  created = {other};
}

// Foreign windows are known from the server's events, which arrive a moment after the change.
bool Eventually(const std::function<bool()>& condition) {
  // Polls every 2 ms until kReaperMs has passed; unlike PumpUntil, it dispatches no messages
  // itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST_F(WindowTest, ForeignWindowsAreSeenAndMovedThroughTheServer) {
  // Made on the server by XClient, never through CreateWindowExW, yet IsWindow must know it.
  Window foreign = x.CreateWindow(70, 80, 320, 240);
  EXPECT_TRUE(IsWindow(foreign));
  EXPECT_FALSE(IsWindowVisible(foreign));
  XMapWindow(x.display, foreign);
  XSync(x.display, False);
  EXPECT_TRUE(Eventually([&] { return IsWindowVisible(foreign); }));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(foreign, &rect));
  EXPECT_EQ(rect.left, 70);
  EXPECT_EQ(rect.top, 80);
  // Right and bottom are left plus width and top plus height: 70 plus 320 gives 390, and 80 plus
  // 240 gives 320.
  EXPECT_EQ(rect.right, 390);
  EXPECT_EQ(rect.bottom, 320);
  XMoveResizeWindow(x.display, foreign, 75, 85, 300, 200);
  XSync(x.display, False);
  EXPECT_TRUE(Eventually([&] {
    // 85 plus the new height of 200 gives 285.
    return GetWindowRect(foreign, &rect) && rect.left == 75 && rect.bottom == 285;
  })) << "the host's own moves come as events";

  // The server's geometry is read right after this call, with no polling, and the width of 300
  // must survive SWP_NOSIZE.
  ASSERT_TRUE(SetWindowPos(foreign, 0, 100, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  int gx, gy;
  unsigned gw, gh;
  ASSERT_TRUE(x.Geometry(foreign, &gx, &gy, &gw, &gh));
  EXPECT_EQ(gx, 100);
  EXPECT_EQ(gy, 110);
  EXPECT_EQ(gw, 300u);
  ShowWindow(foreign, SW_HIDE);
  EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(foreign); }));

  XDestroyWindow(x.display, foreign);
  XSync(x.display, False);
  EXPECT_TRUE(Eventually([&] { return !IsWindow(foreign); }));
  EXPECT_FALSE(GetWindowRect(foreign, &rect));
  EXPECT_FALSE(PostMessageW(foreign, WM_USER, 0, 0)) << "a gone window is an error, not a crash";
  EXPECT_FALSE(IsWindow(0x12345678)) << "never a window";
}

TEST_F(WindowTest, Win32MessagesTravelAsClientMessagesBothWays) {
  Window foreign = x.CreateWindow(0, 0, 10, 10);
  HWND ours = Create(0, 0, 10, 10);
  // Posting to a foreign window sends a 32-bit ClientMessage of type _WIN32_MESSAGE. Its first
  // three longs carry the message, wParam and lParam, and the sign of lParam is kept.
  ASSERT_TRUE(PostMessageW(foreign, 0x869, ours, -5));
  XClientMessageEvent got{};
  ASSERT_TRUE(x.NextClientMessage(&got));
  EXPECT_EQ(got.message_type, x.Intern("_WIN32_MESSAGE"));
  EXPECT_EQ(got.format, 32);
  EXPECT_EQ(got.data.l[0], 0x869);
  EXPECT_EQ(static_cast<HWND>(got.data.l[1]), ours);
  EXPECT_EQ(static_cast<int>(got.data.l[2]), -5);

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = ours;
  event.xclient.message_type = x.Intern("_WIN32_MESSAGE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0x8B3;
  // In the other direction, a ClientMessage of that type sent to one of our windows reaches
  // TestProc: 0xFFFFFFFF arrives as an unsigned wParam and -240 as a signed lParam.
  event.xclient.data.l[1] = 0xFFFFFFFF;
  event.xclient.data.l[2] = -240;
  XSendEvent(x.display, ours, False, NoEventMask, &event);
  XSync(x.display, False);
  // Cleared so that only what the pump dispatches next is searched.
  g_seen.clear();
  ASSERT_TRUE(PumpUntil([] { return Saw(0x8B3); }));
  EXPECT_EQ(g_seen.back().wParam, 0xFFFFFFFFu);
  EXPECT_EQ(g_seen.back().lParam, -240);
  XDestroyWindow(x.display, foreign);
}

}  // namespace
