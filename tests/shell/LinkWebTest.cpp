// The web window on real windows (needs DISPLAY): opened the way the title bar and the account
// replies open it, beside a real main window docked to a host window of the test, showing pages
// of a loopback server. Each page reports every showing (first load, back, reload) to the server,
// which is how the tests see what the browser shows.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "duilib/BrowserModule.h"
#include "duilib/UIlib.h"
#include "foundation/CHttpClient.h"
#include "foundation/CObserverManage.h"
#include "shell/CLinkWeb.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/TakenWindowClass.h"
#include "support/TempExeFolder.h"
#include "support/WebKitUnderAsan.h"
#include "support/popup/PopupFixture.h"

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

// The processes below this one whose name begins with `name`.
std::vector<pid_t> Descendants(const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    if (!std::getline(comm, command) || command.rfind(name, 0) != 0) continue;
    for (pid_t up = pid; up > 1;) {
      std::ifstream status("/proc/" + std::to_string(up) + "/status");
      std::string line;
      up = 0;
      while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0) up = std::atoi(line.c_str() + 5);
      if (up == getpid()) {
        found.push_back(pid);
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

std::string Namespace(pid_t pid, const char* kind) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, error)
      .string();
}

class LinkWebTest : public PopupFixture {
 protected:
  void SetUp() override {
    SKIP_WITH_WEBKIT_UNDER_ASAN();
    PopupFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
    // A beacon outlives the page that sends it, which the press's own action may replace.
    m_server.Post("/shown/.*", [](const httplib::Request&, httplib::Response& response) {
      response.status = 204;
    });
    m_server.Get(
        "/guard.html", [this](const httplib::Request& request, httplib::Response& response) {
          response.set_content(
              GuardPage(request.get_param_value("link"), request.get_param_value("action")),
              "text/html");
        });
    m_server.Get("/file.bin", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_header("Content-Disposition", "attachment; filename=\"" + DownloadName() + "\"");
      response.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    m_server.Start();

    // The host's right edge at x 1000: the main window docks there, at 1000,200.
    OpenPopup(700, 200, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return MainAt(1000, 200); }));
  }

  bool MainAt(int x, int y) const { return RectIs(m_popup->GetHWND(), {x, y, x + 384, y + 480}); }
  // A window opened with every descriptor taken, then opened again with them back.
  void OpenWithoutDescriptorsThenAgain();

  // How often the page has been shown so far.
  std::size_t Shown(const std::string& page) {
    std::size_t count = 0;
    for (const httplib::Request& request : m_server.WaitForRequests(0, 0))
      count += request.path == "/shown/" + page;
    return count;
  }
  bool WaitShown(const std::string& page, std::size_t count) {
    return PumpUntil([&] { return Shown(page) >= count; }) && Shown(page) == count;
  }
  // The back button until the page before is shown again: on a busy machine the browser can
  // learn of the page it left after that page has shown, and a press before that does nothing.
  bool GoBackUntilShown(const std::string& page, std::size_t count) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Click(u"gobackbtn");
      if (PumpUntil([&] { return Shown(page) >= count; }, 3000)) return WaitShown(page, count);
    }
    return false;
  }

  // Until the browser has refused a page something more than the `before` refusals.
  static bool WaitRefused(unsigned long before) {
    return PumpUntil([&] { return BrowserRefusals() > before; });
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

  // A page covered by one link that also tries to read a local file by script and by picture,
  // and reports what it could do. A real press on it runs `action` (by default: the link is
  // followed) within the press's user gesture, so that one pointer event the page saw decides
  // the case; the press's own click is then held back. It reports its showing once painted, so
  // that a press after it reaches the page.
  std::string GuardPage(const std::string& link, const std::string& action) const {
    return "<html><body style='margin:0'><a id='l' " + link +
           " style='position:fixed;inset:0'>go</a><script>"
           "addEventListener('pageshow', () => requestAnimationFrame(() => requestAnimationFrame("
           "() => fetch('/shown/guard', {cache: 'no-store'}))));"
           "const l = document.getElementById('l');"
           "l.addEventListener('click', (e) => { if (e.isTrusted) e.preventDefault(); });"
           "addEventListener('mousedown', () => { navigator.sendBeacon('/shown/clicked'); " +
           (action.empty() ? std::string("l.click()") : action) +
           "; });"
           "fetch('file://" +
           m_secret.File("secret.html") +
           "').then(() => fetch('/shown/fetch-read'), () => fetch('/shown/fetch-refused'));"
           "const img = new Image();"
           "img.onload = () => fetch('/shown/img-read');"
           "img.onerror = () => fetch('/shown/img-refused');"
           "img.src = 'file://" +
           m_secret.File("dot.svg") + "';</script></body></html>";
  }
  // The guard page with the link's attributes and the press's action.
  std::string GuardUrl(const std::string& link, const std::string& action = "") const {
    return m_server.Url("/guard.html?link=") + CHttpClient::Escape(link) +
           "&action=" + CHttpClient::Escape(action);
  }
  // Local files a page must not reach: a page that reports its own showing, and a picture.
  void WriteSecrets() {
    m_secret.Write("secret.html", "<html><body><script>new Image().src = '" +
                                      m_server.Url("/shown/file-page") +
                                      "';</script></body></html>");
    m_secret.Write("dot.svg",
                   "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                   "<rect width='4' height='4' fill='red'/></svg>");
  }
  static std::string DownloadName() {
    return "tradelark-download-probe-" + std::to_string(getpid()) + ".bin";
  }
  // A real pointer click in the middle of the browser's area, until the page has seen it: on a
  // busy machine the first press can reach the view before its page takes input.
  bool ClickInPage() {
    CControlUI* control = WebControl(u"ie2");
    RECT window{};
    if (!control || !GetWindowRect(CLinkWeb::GetInstance()->GetHWND(), &window)) return false;
    const RECT& rc = control->GetPos();
    const std::string command =
        "xdotool mousemove " + std::to_string(window.left + (rc.left + rc.right) / 2) + " " +
        std::to_string(window.top + (rc.top + rc.bottom) / 2) + " sleep 0.2 click 1 mousemove 5 5";
    const std::size_t seen = Shown("clicked");
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (std::system(command.c_str()) != 0) return false;
      if (PumpUntil([&] { return Shown("clicked") > seen; }, 3000)) return true;
    }
    return false;
  }

  LoopbackServer m_server;
  // A folder of the test's own, outside anything the server serves.
  struct LocalFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tradelark-local-" + std::to_string(getpid()));
    LocalFolder() { std::filesystem::create_directories(path); }
    ~LocalFolder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
      std::ofstream(path / name, std::ios::binary) << bytes;
    }
  } m_secret;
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
  EXPECT_TRUE(GoBackUntilShown("a", 3));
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
  EXPECT_TRUE(IsWindowVisible(m_popup->GetHWND())) << "the main window stays";

  OpenPage(m_server.Url("/b.html"));
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND second = CLinkWeb::GetInstance()->GetHWND();
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(RectIs(second, {280, 200, 1000, 680}));
  EXPECT_TRUE(WaitShown("b", 1));
}

// A page reads no local file: neither by script nor as a picture, nor by following a link to it.
TEST_F(LinkWebTest, APageReachesNoLocalFile) {
  WriteSecrets();
  // WebKit refuses the link in the page's own process, which tells the view nothing: a window
  // the page asks for after it reaches the view after any navigation the link made, and is
  // refused there.
  OpenPage(GuardUrl("href='file://" + m_secret.File("secret.html") + "'",
                    "l.click(); window.open('mailto:nobody')"));
  ASSERT_TRUE(WaitShown("guard", 1));
  EXPECT_TRUE(WaitShown("fetch-refused", 1));
  EXPECT_TRUE(WaitShown("img-refused", 1));
  const unsigned long refused = BrowserRefusals();
  ASSERT_TRUE(ClickInPage());
  ASSERT_TRUE(WaitRefused(refused)) << "the window after the link was not refused";
  EXPECT_EQ(Shown("file-page"), 0u);
  EXPECT_EQ(Shown("fetch-read") + Shown("img-read"), 0u);
}

// A page's new window, by a link or by script, shows in the one web window: back returns to the
// page that opened it.
TEST_F(LinkWebTest, APagesNewWindowLoadsInTheSameView) {
  struct Case {
    const char* link;
    const char* action;
    const char* opened;
  } cases[] = {
      {"href='/a.html' target='_blank'", "", "a"},
      {"href='#'", "window.open('/b.html')", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::size_t guardShown = Shown("guard");
    const std::size_t openedShown = Shown(c.opened);
    OpenPage(GuardUrl(c.link, c.action));
    ASSERT_TRUE(WaitShown("guard", guardShown + 1));
    ASSERT_TRUE(ClickInPage());
    EXPECT_TRUE(WaitShown(c.opened, openedShown + 1));
    EXPECT_TRUE(GoBackUntilShown("guard", guardShown + 2));
  }
}

// Nothing a page offers is saved: neither a link with the download attribute nor a reply that
// WebKit cannot show.
TEST_F(LinkWebTest, APageStartsNoDownload) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
  const std::string places[] = {home + "/" + DownloadName(), home + "/Downloads/" + DownloadName()};
  for (const char* link : {"href='/file.bin' download", "href='/file.bin'"}) {
    SCOPED_TRACE(link);
    const std::size_t guardShown = Shown("guard");
    OpenPage(GuardUrl(link));
    ASSERT_TRUE(WaitShown("guard", guardShown + 1));
    const unsigned long refused = BrowserRefusals();
    ASSERT_TRUE(ClickInPage());
    // A download cancelled as it starts may never reach the server: the refusal is what tells.
    ASSERT_TRUE(WaitRefused(refused)) << "the download was not refused";
    for (const std::string& place : places) {
      EXPECT_FALSE(std::filesystem::exists(place)) << place;
      std::filesystem::remove(place);
    }
  }
}

// A page opens no dialog of the machine: no file chooser, no print dialog.
TEST_F(LinkWebTest, APageOpensNoFileChooserOrPrintDialog) {
  // The windows of this program the display shows.
  auto windows = [] {
    std::size_t count = 0;
    if (FILE* pipe = popen("xdotool search --onlyvisible --class shell_tests", "r")) {
      for (int c; (c = fgetc(pipe)) != EOF;) count += c == '\n';
      pclose(pipe);
    }
    return count;
  };
  for (const char* action : {"const f = document.createElement('input'); f.type = 'file'; "
                             "document.body.appendChild(f); f.click()",
                             "window.print()"}) {
    SCOPED_TRACE(action);
    const std::size_t guardShown = Shown("guard");
    OpenPage(GuardUrl("href='#'", action));
    ASSERT_TRUE(WaitShown("guard", guardShown + 1));
    const std::size_t before = windows();
    const unsigned long refused = BrowserRefusals();
    ASSERT_TRUE(ClickInPage());
    ASSERT_TRUE(WaitRefused(refused)) << "the dialog was not refused";
    EXPECT_EQ(windows(), before);
  }
}

// Where bubblewrap works, the page's web process runs in namespaces of its own.
TEST_F(LinkWebTest, TheWebProcessRunsSandboxed) {
  if (std::system("bwrap --ro-bind / / --unshare-all --die-with-parent true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "bubblewrap does not run here";
  OpenPage(m_server.Url("/a.html"));
  ASSERT_TRUE(WaitShown("a", 1));
  const std::vector<pid_t> webProcesses = Descendants("WebKitWebProces");
  ASSERT_FALSE(webProcesses.empty());
  for (pid_t pid : webProcesses) {
    EXPECT_NE(Namespace(pid, "mnt"), Namespace(getpid(), "mnt")) << pid;
    EXPECT_NE(Namespace(pid, "pid"), Namespace(getpid(), "pid")) << pid;
  }
}

// With every descriptor taken as the window opens, its browser cannot start: the window shows
// nothing then, and the next opening of the same window starts the browser and loads the page.
// Only the first start loads the browser module, which no process unloads: the steps run in a
// process of this suite made for them, with the module not loaded yet.
TEST_F(LinkWebTest, ABrowserThatCouldNotStartStartsAtTheNextOpening) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        OpenWithoutDescriptorsThenAgain();
        std::_Exit(HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

void LinkWebTest::OpenWithoutDescriptorsThenAgain() {
  ASSERT_FALSE(IsBrowserModuleLoaded());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = fcntl(0, F_DUPFD, 0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit exhausted = saved;
  exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  OpenPage(m_server.Url("/a.html"));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  CLinkWeb* web = CLinkWeb::GetInstance();
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(IsWindowVisible(web->GetHWND()));
  ASSERT_FALSE(IsBrowserModuleLoaded()) << "the browser started without descriptors";

  OpenPage(m_server.Url("/a.html"));
  EXPECT_EQ(CLinkWeb::GetInstance(), web) << "reused";
  EXPECT_TRUE(WaitShown("a", 1));
}

// The main window owns the web window: its end takes the web window along.
TEST_F(LinkWebTest, EndsWithTheMainWindow) {
  OpenPage(m_server.Url("/a.html"));
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND web = CLinkWeb::GetInstance()->GetHWND();
  DestroyWindow(m_popup->GetHWND());
  EXPECT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() == nullptr; }));
  EXPECT_FALSE(IsWindow(web));
}

// Without its layout the window stays, empty and hidden, and every later opening reuses it; the
// failure is logged and no browser is made for it.
TEST(LinkWebFailureTest, WithoutItsLayoutTheWindowStaysEmptyAndHidden) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
  const bool browserLoaded = IsBrowserModuleLoaded();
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
  CPaintManagerUI* pm = CPaintManagerUI::FromWindow(hwnd);
  EXPECT_TRUE(!pm || !pm->GetRoot()) << "no controls, so no browser control";
  EXPECT_EQ(IsBrowserModuleLoaded(), browserLoaded);
  EXPECT_NE(folder.Read("kiki.log").find("[CLinkWeb::OnCreate:58] 资源加载失败 \r\n"),
            std::string::npos);

  DestroyWindow(hwnd);
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  ASSERT_EQ(chdir(previous), 0);
}

// A system window that cannot be made leaves no object behind; the next opening starts afresh.
TEST(LinkWebCreationFailureTest, AFailedCreationKeepsNoInstance) {
  const TakenWindowClass taken(u"webwnd");
  ASSERT_TRUE(taken.Taken());
  CLinkWeb::CreateInstance(0);
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  OpenPage("http://127.0.0.1:1/intro.html");
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
}

}  // namespace
