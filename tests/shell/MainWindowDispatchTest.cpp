// The main window's title bar, menu, overlay pages and account display on the real window
// (needs DISPLAY): the program's layout from the skin archive, docked to a host window of the
// test, in a temporary executable folder whose settings.ini points the API base at a loopback
// server. Clicks go through the kit's own hit testing (pointer messages at the control's middle);
// a control that no pointer can reach in a state the test can make is clicked through Notify.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "duilib/UIText.h"
#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "foundation/InstallFolders.h"
#include "foundation/TongjiStore.h"
#include "shell/CLinkWeb.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/HostMessages.h"
#include "shell/Startup.h"
#include "support/BlankPng.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/WebKitUnderAsan.h"
#include "support/popup/PopupFixture.h"
#include "win32/Window.h"

namespace {

using namespace DuiLib;

class MainWindowDispatchTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_server.Get("/linkHarbor/intro.html",
                 [](const httplib::Request&, httplib::Response& response) {
                   response.set_content("<html><body>intro</body></html>", "text/html");
                 });
    m_server.Get("/linkHarbor/auth.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>auth</body></html>", "text/html");
    });
    // The progress reply never comes (a failed transfer): the badges keep what they show.
    m_server.Get(
        "/linkHarbor/api/user/getProgress",
        [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    // A token login succeeds with the reply the test sets, and fails while there is none.
    m_server.Get("/linkHarbor/api/user/login",
                 [this](const httplib::Request&, httplib::Response& response) {
                   std::lock_guard lock(m_loginMutex);
                   if (m_loginReply.empty()) {
                     response.status = 500;
                     return;
                   }
                   response.set_header("Set-Cookie", "koa:sess=abc; path=/");
                   response.set_content(m_loginReply, "application/json");
                 });
    // Head pictures: one to show, and one whose 30000 x 30000 pixels no decoder is given.
    m_server.Get("/head/black.png", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(BlankPng(28, 28), "image/png");
    });
    m_server.Get("/head/huge.png", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(BlankPng(30000, 30000), "image/png");
    });
    m_server.Get("/linkHarbor/api/.*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    // The QR-code login's first page is held, so that a login stays in flight.
    m_server.Hold(kLoginPage);
    m_server.Get("/connect/qrconnect",
                 [this](const httplib::Request&, httplib::Response& response) {
                   m_server.AwaitRelease(kLoginPage);
                   response.set_content("<html></html>", "text/html");
                 });
    m_server.Start();
    SettleBeside(m_server);
    WriteSettings(m_server.Url("/linkHarbor"), "WxAppId=wxtest\nWxLoginHost=127.0.0.1:" +
                                                   std::to_string(m_server.Port()) + "\n");
    OpenPopup(700, 200, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return MainShownAt(1000, 200); }));
  }

  void TearDown() override {
    m_server.EndHolds();
    PopupFixture::TearDown();
  }

  static constexpr const char* kLoginPage = "qrconnect";

  bool MainShownAt(int x, int y) const {
    return IsWindowVisible(m_popup->GetHWND()) &&
           RectIs(m_popup->GetHWND(), {x, y, x + 384, y + 480});
  }

  // A press and release at the middle of the control, through the window's pointer messages,
  // and what it started settled.
  void Click(const char16_t* name, const char16_t* below = nullptr) {
    Press(name, below);
    Settle();
  }
  // The click notification itself, for a control no pointer can reach.
  void Notify(const char16_t* name, const char16_t* below = nullptr) {
    CControlUI* control = Find(name, below);
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = control;
    m_popup->Notify(msg);
  }

  // Which of the mask's pages show, and whether the mask does: "" for none.
  std::string MaskShows() const {
    std::string shown;
    for (const char16_t* page : {u"wxlogincodeUI", u"loginErrorUI", u"prizetipsUI",
                                 u"unprizetipsUI", u"nochanceUI", u"exitUI"}) {
      if (Visible(page, u"linkmengchengUI")) shown += (shown.empty() ? "" : ",") + Name(page);
    }
    if (!Visible(u"linkmengchengUI")) return shown.empty() ? "" : "hidden mask with " + shown;
    return shown.empty() ? "mask" : shown;
  }
  static std::string Name(const char16_t* name) { return ToUtf8(name); }

  std::size_t Requests(const std::string& path) {
    std::size_t count = 0;
    for (const httplib::Request& request : m_server.WaitForRequests(0, 0))
      count += request.path == path;
    return count;
  }

  void SetLoginReply(const std::string& reply) {
    std::lock_guard lock(m_loginMutex);
    m_loginReply = reply;
  }

  std::mutex m_loginMutex;
  std::string m_loginReply;
  LoopbackServer m_server;
};

// Everything but the catalogue is hidden before the window first shows; the title bar has the
// layout's logged-out look.
TEST_F(MainWindowDispatchTest, StartsWithTheCatalogueAlone) {
  EXPECT_EQ(MaskShows(), "");
  for (const char16_t* name : {u"prizelistUI", u"TradelarkDetailInfo", u"lotteryAllUI",
                               u"CommonmengchengUI", u"Telephonebalance", u"loterynum"})
    EXPECT_FALSE(Visible(name)) << Name(name);
  EXPECT_TRUE(Visible(u"tradelark"));
  EXPECT_TRUE(Visible(u"getTelephonebalance"));
  EXPECT_EQ(Text(u"wxusername"), "点击登录");
}

// Logged out, listbtn opens the menu with the log-in entry in place of the exit entry and closes
// it again; the account name opens the login page instead and closes an open menu.
TEST_F(MainWindowDispatchTest, LoggedOutTheMenuOffersTheLogin) {
  Click(u"listbtn");
  EXPECT_TRUE(Visible(u"prizelistUI"));
  EXPECT_TRUE(Visible(u"LoginAgainBtn", u"prizelistUI"));
  EXPECT_FALSE(Visible(u"closebtn", u"prizelistUI"));
  Click(u"listbtn");
  EXPECT_FALSE(Visible(u"prizelistUI"));

  Click(u"listbtn");
  Click(u"wxusername");
  EXPECT_FALSE(Visible(u"prizelistUI"));
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");
}

// Each logged-out entry to the account closes the menu and opens the login page; the menu's
// account entries and the balance send no online-status request without an account.
TEST_F(MainWindowDispatchTest, LoggedOutEveryAccountEntryOpensTheLogin) {
  struct Case {
    const char16_t* name;
    bool fromMenu;
  } cases[] = {
      {u"LoginAgainBtn", true},
      {u"lotteryhistorybtn", true},
      {u"exchangehistorybtn", true},
      {u"getTelephonebalance", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.name));
    m_popup->ShowPage(false, nullptr);
    if (c.fromMenu) {
      Click(u"listbtn");
      ASSERT_TRUE(Visible(u"prizelistUI"));
      Click(c.name, u"prizelistUI");
    } else {
      Click(c.name);
    }
    EXPECT_FALSE(Visible(u"prizelistUI"));
    EXPECT_EQ(MaskShows(), "wxlogincodeUI");
  }
  Notify(u"Telephonebalance");  // hidden while logged out
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");
  Settle();
  EXPECT_EQ(Requests("/linkHarbor/api/user/checkOnlineStatus"), 0u);
}

// The exit entry closes the menu and shows the exit page alone; cancel hides mask and page.
TEST_F(MainWindowDispatchTest, TheExitPageCanBeCancelled) {
  m_popup->ShowLogin();
  Click(u"listbtn");
  Notify(u"closebtn", u"prizelistUI");  // the exit entry shows only while signed in
  EXPECT_FALSE(Visible(u"prizelistUI"));
  EXPECT_EQ(MaskShows(), "exitUI");
  Click(u"exitcancleBtn");
  EXPECT_EQ(MaskShows(), "");
  EXPECT_TRUE(IsWindowVisible(m_popup->GetHWND()));
}

// Confirming the exit ends the message loop with quit code 0; the window is not closed first.
TEST_F(MainWindowDispatchTest, ConfirmingTheExitQuitsWithCodeZero) {
  WriteTongji(u"toke", u"stored-token");
  WriteTongji(u"Cookie", u"koa:sess=abc");
  Notify(u"closebtn", u"prizelistUI");
  Press(u"exitsureBtn");
  MSG msg{};
  const UINT_PTR reaper =
      SetTimer(0, 0, kReaperMs, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
  while (GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
  KillTimer(0, reaper);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(ReadTongji(u"toke", u"none"), "0") << "cleared by the loop's end";
  EXPECT_EQ(ReadTongji(u"Cookie", u"none"), "0");
  EXPECT_NE(CTradeLarkMainWnd::GetInstance(), nullptr);
  EXPECT_TRUE(IsWindow(m_popup->GetHWND()));
}

// The rule button opens the rule page of the API base in the web window at the pop-up's left.
TEST_F(MainWindowDispatchTest, TheRuleButtonOpensTheRulePageBesideThePopup) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  Click(u"loteryrule");
  CLinkWeb* web = CLinkWeb::GetInstance();
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(RectIs(web->GetHWND(), {280, 200, 1000, 680}));
  EXPECT_TRUE(PumpUntil([&] { return Requests("/linkHarbor/intro.html") == 1; }));
  EXPECT_EQ(MaskShows(), "");
}

// hidebtn closes the web window, then hides the pop-up; host moves leave it hidden until the
// host has been invisible once, and WM_HOST_PLACE shows it at once.
TEST_F(MainWindowDispatchTest, HiddenByTheUserUntilTheHostHidesOrPlacesIt) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  Click(u"loteryrule");
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const HWND web = CLinkWeb::GetInstance()->GetHWND();
  Click(u"hidebtn");
  EXPECT_FALSE(IsWindowVisible(m_popup->GetHWND()));
  EXPECT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() == nullptr; }));
  EXPECT_FALSE(IsWindow(web));

  SetWindowPos(m_host.GetHWND(), 0, 600, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(DockedAt(900, 150));
  EXPECT_FALSE(IsWindowVisible(m_popup->GetHWND()));

  PostMessageW(m_popup->GetHWND(), WM_HOST_PLACE, 50, 60);
  EXPECT_TRUE(PumpUntil([&] { return MainShownAt(50, 60); }));
  Click(u"hidebtn");
  ASSERT_FALSE(IsWindowVisible(m_popup->GetHWND()));

  m_host.ShowWindow(false, false);
  EXPECT_FALSE(DockedAt(900, 150));
  EXPECT_FALSE(IsWindowVisible(m_popup->GetHWND()));
  m_host.ShowWindow(true, false);
  EXPECT_TRUE(DockedAt(900, 150));
}

// The tips: close hides them alone; OK offers the login while logged out, or the lottery.
TEST_F(MainWindowDispatchTest, TheTipsButtons) {
  using MainWindow::TipsMode;
  m_popup->ShowCommonTips(TipsMode::Login, "提示");
  EXPECT_TRUE(Visible(u"CommonmengchengUI"));
  EXPECT_EQ(Text(u"CommonTipsmsg"), "提示");
  EXPECT_EQ(MaskShows(), "") << "the tips leave the mask alone";
  Click(u"closeUPTUIBtn", u"CommonTipsUI");
  EXPECT_FALSE(Visible(u"CommonmengchengUI"));
  EXPECT_EQ(MaskShows(), "");

  m_popup->ShowCommonTips(TipsMode::Login, "登录");
  Click(u"okBtn", u"CommonTipsUI");
  EXPECT_FALSE(Visible(u"CommonmengchengUI"));
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");

  m_popup->ShowPage(false, nullptr);
  m_popup->ShowCommonTips(TipsMode::Lottery, "抽奖");
  Click(u"okBtn", u"CommonTipsUI");
  EXPECT_FALSE(Visible(u"CommonmengchengUI"));
  EXPECT_EQ(MaskShows(), "");
  EXPECT_TRUE(Visible(u"lotteryAllUI"));
}

// A click that no row and no page takes changes nothing: an open menu stays open. One that the
// goods page takes closes it.
TEST_F(MainWindowDispatchTest, OnlyTheGoodsPagesClicksCloseTheMenu) {
  Click(u"listbtn");
  Notify(u"titleUI");
  Notify(u"tradelark");
  EXPECT_TRUE(Visible(u"prizelistUI"));
  EXPECT_EQ(MaskShows(), "");
  Click(u"goods_buy", u"goods_1");
  EXPECT_FALSE(Visible(u"prizelistUI"));
}

TEST_F(MainWindowDispatchTest, ShowPageShowsOneRegisteredPageAtATime) {
  CControlUI* exitPage = Find(u"exitUI", u"linkmengchengUI");
  m_popup->ShowLogin();
  m_popup->ShowPage(true, exitPage);
  EXPECT_EQ(MaskShows(), "exitUI");
  m_popup->ShowPage(false, exitPage);
  EXPECT_EQ(MaskShows(), "");
  m_popup->ShowPage(true, Find(u"tradelark"));  // not a page of the mask
  EXPECT_EQ(MaskShows(), "mask");
  m_popup->ShowPage(true, nullptr);
  EXPECT_EQ(MaskShows(), "mask");
}

// A second login while a QR-code login runs shows the page again and starts no second login.
TEST_F(MainWindowDispatchTest, ASecondLoginJoinsTheRunningOne) {
  m_popup->ShowLogin();
  m_popup->ShowPage(false, nullptr);
  m_popup->ShowLogin();
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");
  EXPECT_TRUE(PumpUntil([&] { return m_server.Arrivals(kLoginPage) > 0; }));
  Settle();
  EXPECT_EQ(m_server.Arrivals(kLoginPage), 1);
}

// The session-error page and the title bar after each kind of code. OK then resumes a saved
// session with its token (no page) or, without one, opens the login page.
TEST_F(MainWindowDispatchTest, SessionErrorsResetTheTitleBar) {
  struct Case {
    int errcode;
    const char* errmsg;
    bool resetsTitle;
  } cases[] = {
      {0, "只是消息", false}, {-99, "x", false},    {-100, "会话", true}, {-105, "", true},
      {-110, "令牌", true},   {-119, "令牌", true}, {-120, "y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errcode);
    m_popup->ShowUserInfo();
    m_popup->ShowLoginError(c.errcode, c.errmsg);
    EXPECT_EQ(MaskShows(), "loginErrorUI");
    EXPECT_EQ(Text(u"errmsg", u"loginErrorUI"), c.errmsg);
    EXPECT_EQ(Text(u"wxusername") == "未登录", c.resetsTitle);
    EXPECT_EQ(Visible(u"getTelephonebalance"), c.resetsTitle);
    EXPECT_EQ(Visible(u"Telephonebalance"), !c.resetsTitle);
    EXPECT_EQ(Visible(u"loterynum"), !c.resetsTitle);
    if (c.resetsTitle) {
      EXPECT_EQ(ToUtf8(Find(u"wxuserhead")->GetBkImage().c_str()), "title/head.png");
    }
  }

  WriteTongji(u"toke", u"0");
  m_popup->ShowLoginError(-110, "令牌");
  Click(u"okBtn", u"loginErrorUI");
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");

  WriteTongji(u"toke", u"stored-token");
  WriteTongji(u"Cookie", u"koa:sess=abc");
  m_popup->ShowLoginError(-105, "");
  Click(u"closeUPTUIBtn", u"loginErrorUI");
  EXPECT_EQ(MaskShows(), "") << "a saved session logs in again without a page";
}

// Signed in, the badges read "?" until the progress reply; a head picture that fails to download
// keeps the one shown before and is logged.
TEST_F(MainWindowDispatchTest, AccountDisplayKeepsWhatItHasWhenDownloadsFail) {
  m_popup->ShowUserInfo();
  EXPECT_FALSE(Visible(u"getTelephonebalance"));
  EXPECT_TRUE(Visible(u"Telephonebalance"));
  EXPECT_TRUE(Visible(u"loterynum"));
  Settle();
  EXPECT_EQ(Text(u"Telephonebalance"), "?");
  EXPECT_EQ(Text(u"loterynum"), "?");

  CControlUI* head = Find(u"wxuserhead");
  const std::string picture = m_folder.File("head.png");
  m_folder.Write("head.png", "not read here");
  m_popup->OnHeadImageDownloaded(0, picture.c_str());
  EXPECT_EQ(ToUtf8(head->GetBkImage().c_str()), picture);
  m_popup->OnHeadImageDownloaded(1, picture.c_str());
  m_popup->OnHeadImageDownloaded(0, m_folder.File("missing.jpg").c_str());
  EXPECT_EQ(ToUtf8(head->GetBkImage().c_str()), picture);
  const std::string log = m_folder.Read("kiki.log");
  std::size_t lines = 0;
  for (std::size_t at = log.find("下载微信头像异常"); at != std::string::npos;
       at = log.find("下载微信头像异常", at + 1))
    ++lines;
  EXPECT_GE(lines, 2u);
}

// The middle of the head picture as the window paints it, once its pictures are decoded.
std::uint32_t HeadPixel(DuiLib::CPaintManagerUI& pm) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 384, 480);
  cairo_t* cr = cairo_create(surface);
  pm.Render(reinterpret_cast<HDC>(cr), {0, 0, 384, 480});
  cairo_surface_flush(surface);
  const auto* row =
      cairo_image_surface_get_data(surface) + 20 * cairo_image_surface_get_stride(surface);
  const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[23] & 0xFFFFFF;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixel;
}

// A head picture that cannot be shown fails as a failed download does: the default head stays,
// not a blank circle. One that can is shown.
TEST_F(MainWindowDispatchTest, AHeadPictureThatCannotBeShownLeavesTheDefaultHead) {
  CControlUI* head = Find(u"wxuserhead");
  SettlePictures();
  const std::uint32_t defaultHead = HeadPixel(*m_pm);
  ASSERT_NE(defaultHead, 0u) << "the default head is not black";
  const std::string saved = GetLotteryFolder() + "userhead.jpg";
  auto logInWithHead = [&](const std::string& picture) {
    SetLoginReply(R"({"nickname":"a","headimg":")" + m_server.Url(picture) + R"(","token":"t"})");
    m_popup->GetWxLogin()->LoginWithToken("stored-token");
  };

  logInWithHead("/head/huge.png");
  ASSERT_TRUE(PumpUntil([&] {
    return m_folder.Read("kiki.log").find("下载微信头像异常") != std::string::npos;
  })) << "the download fails";
  EXPECT_EQ(ToUtf8(head->GetBkImage().c_str()), "title/head.png");
  EXPECT_FALSE(std::filesystem::exists(saved));
  SettlePictures();
  EXPECT_EQ(HeadPixel(*m_pm), defaultHead);

  m_popup->GetWxLogin()->Logout();
  logInWithHead("/head/black.png");
  ASSERT_TRUE(PumpUntil([&] { return ToUtf8(head->GetBkImage().c_str()) == saved; }));
  SettlePictures();
  EXPECT_EQ(HeadPixel(*m_pm), 0u) << "the downloaded head shows";
}

// Online-status replies: a session error shows its page; any other code, or none, opens the
// account page of its type with the token; a reply that cannot be read changes nothing.
TEST_F(MainWindowDispatchTest, OnlineStatusRepliesOpenTheAccountPageOrTheErrorPage) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  m_popup->OnCheckOnlineStatusHistory(
      true, "{\"errcode\":-110,\"errmsg\":\"\xE8\xBF\x87\xE6\x9C\x9F\"}", 0, "");
  EXPECT_EQ(MaskShows(), "loginErrorUI");
  EXPECT_EQ(Text(u"errmsg", u"loginErrorUI"), "过期");
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  m_popup->OnCheckOnlineStatusExchange(true, "{\"errcode\":-105}", 0, "");
  EXPECT_EQ(Text(u"errmsg", u"loginErrorUI"), "");
  m_popup->ShowPage(false, nullptr);

  for (const char* body : {"not json", "[1]", "{\"errcode\":\"-110\"}", "{\"errcode\":1.5}"}) {
    SCOPED_TRACE(body);
    m_popup->OnCheckOnlineStatusHistory(true, body, 0, "");
    EXPECT_EQ(MaskShows(), "");
    EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);
  }
  m_popup->OnCheckOnlineStatusHistory(false, "{}", 0, "");
  EXPECT_EQ(CLinkWeb::GetInstance(), nullptr);

  struct Case {
    bool history;
    const char* body;
    const char* type;
  } cases[] = {
      {true, "{\"errcode\":-120}", "1"}, {false, "{\"errcode\":5}", "2"}, {true, "{}", "1"}};
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    if (c.history)
      m_popup->OnCheckOnlineStatusHistory(true, c.body, 0, "");
    else
      m_popup->OnCheckOnlineStatusExchange(true, c.body, 0, "");
    EXPECT_EQ(MaskShows(), "");
    ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Requests("/linkHarbor/auth.html") == opened + 1; }));
    ++opened;
    httplib::Request last;
    for (const httplib::Request& request : m_server.WaitForRequests(0, 0))
      if (request.path == "/linkHarbor/auth.html") last = request;
    EXPECT_EQ(last.get_param_value("type"), c.type);
    EXPECT_TRUE(last.has_param("token"));
  }
}

// Signed in by a token login against the loopback server: the title bar shows the account, the
// menu ends in the exit entry, and the history entry checks the session with its cookie before
// the account page opens with the token, escaped only where it would break the URL.
TEST_F(MainWindowDispatchTest, SignedInTheHistoryEntryOpensTheAccountPageWithTheToken) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  const std::string token = "tok en&type=2#x";
  SetLoginReply("{\"nickname\":\"\xE5\xB0\x8F\xE6\x98\x8E\",\"headimg\":\"" +
                m_server.Url("/head.png") + "\",\"token\":\"" + token + "\"}");
  m_popup->GetWxLogin()->LoginWithToken("stored-token");
  ASSERT_TRUE(PumpUntil([&] { return m_popup->GetWxLogin()->IsLoggedIn(); }));
  EXPECT_EQ(Text(u"wxusername"), "小明");
  EXPECT_EQ(Text(u"loterynum"), "?");

  Click(u"listbtn");
  EXPECT_TRUE(Visible(u"closebtn", u"prizelistUI"));
  EXPECT_FALSE(Visible(u"LoginAgainBtn", u"prizelistUI"));
  Click(u"lotteryhistorybtn", u"prizelistUI");
  EXPECT_FALSE(Visible(u"prizelistUI"));
  ASSERT_TRUE(PumpUntil([&] { return Requests("/linkHarbor/auth.html") == 1; }));
  for (const httplib::Request& request : m_server.WaitForRequests(0, 0)) {
    if (request.path == "/linkHarbor/api/user/checkOnlineStatus") {
      EXPECT_NE(request.get_header_value("Cookie").find("koa:sess=abc"), std::string::npos);
    }
    // The request line as it went out: the token's blank, '&' and '#' escaped, nothing else.
    if (request.path == "/linkHarbor/auth.html") {
      EXPECT_EQ(request.target, "/linkHarbor/auth.html?type=1&token=tok%20en%26type=2%23x");
    }
  }
  EXPECT_EQ(Requests("/linkHarbor/api/user/checkOnlineStatus"), 1u);
}

// The web window's close button has the title bar fetch chances and balance again.
TEST_F(MainWindowDispatchTest, ClosingTheWebWindowRefreshesTheBadges) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  Click(u"loteryrule");
  ASSERT_NE(CLinkWeb::GetInstance(), nullptr);
  const std::size_t before = Requests("/linkHarbor/api/user/getProgress");
  CPaintManagerUI* web = CPaintManagerUI::FromWindow(CLinkWeb::GetInstance()->GetHWND());
  ASSERT_NE(web, nullptr);
  const RECT& rc = web->FindControl(u"closebtn")->GetPos();
  const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
    PostMessageW(CLinkWeb::GetInstance()->GetHWND(), msg, 0, point);
  EXPECT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() == nullptr; }));
  EXPECT_TRUE(PumpUntil([&] { return Requests("/linkHarbor/api/user/getProgress") > before; }));
}

// The prize page's exchange button is the menu's exchange entry: logged out, the login page.
TEST_F(MainWindowDispatchTest, ThePrizePagesExchangeButtonChecksTheSessionFirst) {
  CControlUI* exchange = m_popup->GetLottery()->GetExchangeButton();
  ASSERT_NE(exchange, nullptr);
  m_popup->ShowPage(true, Find(u"prizetipsUI", u"linkmengchengUI"));
  TNotifyUI msg;
  msg.sType = DUI_MSGTYPE_CLICK;
  msg.pSender = exchange;
  m_popup->Notify(msg);
  EXPECT_EQ(MaskShows(), "wxlogincodeUI");
  Settle();
  EXPECT_EQ(Requests("/linkHarbor/api/user/checkOnlineStatus"), 0u);
}

// The same window under real pointer clicks of the display (xdotool), run alone.
class MainWindowClickTest : public MainWindowDispatchTest {
 protected:
  // The pointer reaches only what the X server maps, which may come after the window's showing.
  void SetUp() override {
    MainWindowDispatchTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string viewable =
        "xwininfo -id " + std::to_string(m_popup->GetHWND()) + " | grep -q IsViewable";
    ASSERT_TRUE(PumpUntil([&] { return std::system(viewable.c_str()) == 0; }));
  }
  void PointerClick(const char16_t* name) {
    CControlUI* control = Find(name);
    ASSERT_NE(control, nullptr);
    RECT window{};
    ASSERT_TRUE(GetWindowRect(m_popup->GetHWND(), &window));
    const RECT& rc = control->GetPos();
    const std::string command =
        "xdotool mousemove " + std::to_string(window.left + (rc.left + rc.right) / 2) + " " +
        std::to_string(window.top + (rc.top + rc.bottom) / 2) + " click 1 mousemove 5 5";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(MainWindowClickTest, TheTitleBarUnderThePointer) {
  SKIP_WITH_WEBKIT_UNDER_ASAN();
  PointerClick(u"listbtn");
  EXPECT_TRUE(PumpUntil([&] { return Visible(u"prizelistUI"); }));
  PointerClick(u"listbtn");
  EXPECT_TRUE(PumpUntil([&] { return !Visible(u"prizelistUI"); }));
  PointerClick(u"wxusername");
  EXPECT_TRUE(PumpUntil([&] { return MaskShows() == "wxlogincodeUI"; }));
  m_popup->ShowPage(false, nullptr);
  PointerClick(u"loteryrule");
  ASSERT_TRUE(PumpUntil([] { return CLinkWeb::GetInstance() != nullptr; }));
  EXPECT_TRUE(PumpUntil([&] { return Requests("/linkHarbor/intro.html") == 1; }));
  PointerClick(u"hidebtn");
  EXPECT_TRUE(PumpUntil(
      [&] { return !IsWindowVisible(m_popup->GetHWND()) && CLinkWeb::GetInstance() == nullptr; }));
}

}  // namespace
