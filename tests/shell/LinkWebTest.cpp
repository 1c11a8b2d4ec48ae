// The web window on real windows (needs DISPLAY): opened the way the title bar and the account
// replies open it, beside a real main window docked to a host window of the test, showing pages
// of a loopback server. Each page reports every showing (first load, back, reload) to the server,
// which is how the tests see what the browser shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "duilib/BrowserModule.h"
#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "shell/CLinkWeb.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/TempExeFolder.h"

namespace {

using namespace DuiLib;

// What the rule button and the account replies do with a URL.
void OpenPage(const std::string& url) {
  CTradeLarkMainWnd* mainWnd = CTradeLarkMainWnd::GetInstance();
  CLinkWeb::CreateInstance(mainWnd ? mainWnd->GetHWND() : 0);
  CLinkWeb* web = CLinkWeb::GetInstance();
  if (web && web->GetHWND()) {
    web->Navigate(url);
    web->DockBesideMain();
  }
}

bool RectIs(HWND hwnd, RECT expected) {
  RECT rc{};
  return GetWindowRect(hwnd, &rc) && rc.left == expected.left && rc.top == expected.top &&
         rc.right == expected.right && rc.bottom == expected.bottom;
}

void DestroyWebWindow() {
  if (CLinkWeb* web = CLinkWeb::GetInstance(); web && web->GetHWND()) DestroyWindow(web->GetHWND());
}

class HostWindow : public CWindowWnd {
 protected:
  LPCTSTR GetWindowClassName() const override { return u"LinkWebTestHost"; }
};

class LinkWebTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
    s_archive.assign(std::istreambuf_iterator<char>(file), {});
    Singleton<CObserverManage>::CreateInstance();
  }
  static void TearDownTestSuite() { Singleton<CObserverManage>::DestroyInstance(); }

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "WebKit's own threads make LeakSanitizer fail at exit";
#endif
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(
        CPaintManagerUI::SetResourceZip(s_archive.data(), static_cast<unsigned>(s_archive.size())));
    for (const char* page : {"a", "b"}) {
      m_server.Get(std::string("/") + page + ".html", [page](const httplib::Request&,
                                                             httplib::Response& response) {
        response.set_content(std::string("<html><body><h1>") + page +
                                 "</h1><script>addEventListener('pageshow', () => fetch('/shown/" +
                                 page + "', {cache: 'no-store'}));</script></body></html>",
                             "text/html");
      });
    }
    m_server.Get("/shown/.*", [](const httplib::Request&, httplib::Response& response) {
      response.status = 204;
    });
    m_server.Start();

    // The host's right edge at x 1000: the main window docks there, at 1000,200.
    HWND host = m_host.Create(0, u"host", WS_POPUP, WS_EX_TOOLWINDOW, 700, 200, 300, 480);
    ASSERT_NE(host, 0u);
    m_host.ShowWindow(true, false);
    g_hostWnd = host;
    g_hostPid = 0;
    m_main = CTradeLarkMainWnd::CreateInstance(host);
    ASSERT_NE(m_main, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_main->GetHWND()) && MainAt(1000, 200); }));
  }

  void TearDown() override {
    DestroyWebWindow();
    if (CTradeLarkMainWnd* mainWnd = CTradeLarkMainWnd::GetInstance();
        mainWnd && mainWnd->GetHWND())
      DestroyWindow(mainWnd->GetHWND());
    g_hostWnd = 0;
    if (m_host.GetHWND()) DestroyWindow(m_host.GetHWND());
    PumpFor(50);
  }

  bool MainAt(int x, int y) const { return RectIs(m_main->GetHWND(), {x, y, x + 384, y + 480}); }

  // How often the page has been shown so far.
  std::size_t Shown(const std::string& page) {
    std::size_t count = 0;
    for (const httplib::Request& request : m_server.WaitForRequests(0, 0))
      count += request.path == "/shown/" + page;
    return count;
  }
  bool WaitShown(const std::string& page, std::size_t count) {
    return PumpUntil([&] { return Shown(page) >= count; }, 30000) && Shown(page) == count;
  }

  static CControlUI* WebControl(const char16_t* name) {
    CLinkWeb* web = CLinkWeb::GetInstance();
    CPaintManagerUI* pm = web ? CPaintManagerUI::FromWindow(web->GetHWND()) : nullptr;
    return pm ? pm->FindControl(name) : nullptr;
  }
  // A press and release in the middle of the web window's control, through its messages.
  static void Click(const char16_t* name) {
    CControlUI* control = WebControl(name);
    ASSERT_NE(control, nullptr) << "no control to click";
    const RECT& rc = control->GetPos();
    const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    HWND hwnd = CLinkWeb::GetInstance()->GetHWND();
    for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) PostMessageW(hwnd, msg, 0, point);
  }

  static inline std::string s_archive;
  LoopbackServer m_server;
  HostWindow m_host;
  CTradeLarkMainWnd* m_main = nullptr;
};

TEST_F(LinkWebTest, OneWindowBesideTheMainWindowShowsEachPageOpened) {
  ASSERT_EQ(CLinkWeb::GetInstance(), nullptr);
  OpenPage(m_server.Url("/a.html"));
  CLinkWeb* web = CLinkWeb::GetInstance();
  ASSERT_NE(web, nullptr);
  const HWND hwnd = web->GetHWND();
  ASSERT_NE(hwnd, 0u);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(RectIs(hwnd, {280, 200, 1000, 680}))
      << "its right edge on the main window's left edge";
  EXPECT_TRUE(WaitShown("a", 1));

  // The main window follows the host; the web window stays until the next page opens.
  SetWindowPos(m_host.GetHWND(), 0, 600, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return MainAt(900, 150); }));
  EXPECT_TRUE(RectIs(hwnd, {280, 200, 1000, 680}));

  OpenPage(m_server.Url("/b.html"));
  EXPECT_EQ(CLinkWeb::GetInstance(), web) << "reused";
  EXPECT_EQ(web->GetHWND(), hwnd);
  EXPECT_TRUE(RectIs(hwnd, {180, 150, 900, 630}));
  EXPECT_TRUE(WaitShown("b", 1));

  // The same page again is loaded again.
  OpenPage(m_server.Url("/b.html"));
  EXPECT_EQ(CLinkWeb::GetInstance(), web);
  EXPECT_TRUE(WaitShown("b", 2));
}

TEST_F(LinkWebTest, BackAndRefreshButtonsDriveTheBrowser) {
  OpenPage(m_server.Url("/a.html"));
  ASSERT_TRUE(WaitShown("a", 1));

  // Back on the window's first page does nothing: the refresh after it shows that page again.
  Click(u"gobackbtn");
  Click(u"refreshbtn");
  EXPECT_TRUE(WaitShown("a", 2));

  OpenPage(m_server.Url("/b.html"));
  ASSERT_TRUE(WaitShown("b", 1));
  Click(u"gobackbtn");
  EXPECT_TRUE(WaitShown("a", 3));
  Click(u"refreshbtn");
  EXPECT_TRUE(WaitShown("a", 4));
  EXPECT_EQ(Shown("b"), 1u);
}

TEST_F(LinkWebTest, TheCloseButtonEndsTheWindowAndTheNextOpeningMakesANewOne) {
  OpenPage(m_server.Url("/a.html"));
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND first = CLinkWeb::GetInstance()->GetHWND();
  ASSERT_TRUE(WaitShown("a", 1));

  Click(u"closebtn");
  ASSERT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() == nullptr; }));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindowVisible(m_main->GetHWND())) << "the main window stays";

  OpenPage(m_server.Url("/b.html"));
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND second = CLinkWeb::GetInstance()->GetHWND();
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(RectIs(second, {280, 200, 1000, 680}));
  EXPECT_TRUE(WaitShown("b", 1));
}

// The main window owns the web window: its end takes the web window along.
TEST_F(LinkWebTest, EndsWithTheMainWindow) {
  OpenPage(m_server.Url("/a.html"));
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND web = CLinkWeb::GetInstance()->GetHWND();
  DestroyWindow(m_main->GetHWND());
  EXPECT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() == nullptr; }));
  EXPECT_FALSE(IsWindow(web));
}

// Without its layout the window stays, empty and hidden, and every later opening reuses it; the
// failure is logged and the browser is never loaded.
TEST(LinkWebFailureTest, WithoutItsLayoutTheWindowStaysEmptyAndHidden) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  TempExeFolder folder;
  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  CPaintManagerUI::SetResourceZip(nullptr, 0);

  OpenPage("http://127.0.0.1:1/intro.html");
  CLinkWeb* web = CLinkWeb::GetInstance();
  ASSERT_NE(web, nullptr);
  const HWND hwnd = web->GetHWND();
  ASSERT_NE(hwnd, 0u);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(web->DockBesideMain(), 0) << "there is no main window";
  OpenPage("http://127.0.0.1:1/auth.html?type=1&token=t");
  EXPECT_EQ(CLinkWeb::GetInstance(), web);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsBrowserModuleLoaded());
  EXPECT_NE(folder.Read("kiki.log").find("[CLinkWeb::OnCreate:58] 资源加载失败 \r\n"),
            std::string::npos);

  DestroyWindow(hwnd);
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  ASSERT_EQ(chdir(previous), 0);
}

// A system window that cannot be made leaves no object behind; the next opening starts afresh.
TEST(LinkWebFailureTest, AFailedCreationKeepsNoInstance) {
  // The class name is taken already, so the kit cannot register its own and Create fails.
  static const WNDCLASSW taken{0, &DefWindowProcW, nullptr, nullptr, u"webwnd"};
  ASSERT_NE(RegisterClassW(&taken), 0);
  CLinkWeb::CreateInstance(0);
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  OpenPage("http://127.0.0.1:1/intro.html");
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
}

}  // namespace
