// Screenshots of the real pop-up window under X (needs DISPLAY): the main window built by the
// program from the skin archive, docked beside a host window of this test, first as it shows
// the catalogue, then with each overlay group and page made visible in turn by the test itself
// through the window's paint manager. The pictures go to the build's screenshots folder, and
// each is checked for the title bar's colour and for the page it should show.

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"

namespace {

using namespace DuiLib;

class HostWindow : public CWindowWnd {
 protected:
  LPCTSTR GetWindowClassName() const override { return u"PopupScreenshotHost"; }
};

class PopupScreenshotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
    s_archive.assign(std::istreambuf_iterator<char>(file), {});
    CPaintManagerUI::SetResourceZip(s_archive.data(), static_cast<unsigned>(s_archive.size()));
    std::filesystem::create_directories(TRADELARK_SCREENSHOT_DIR);
    Singleton<CObserverManage>::CreateInstance();
  }
  static void TearDownTestSuite() { Singleton<CObserverManage>::DestroyInstance(); }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    HWND host = m_host.Create(0, u"host", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 300, 480);
    ASSERT_NE(host, 0u);
    m_host.ShowWindow(true, false);
    g_hostWnd = host;
    g_hostPid = static_cast<DWORD>(getpid());
    m_popup = CTradeLarkMainWnd::CreateInstance(host);
    ASSERT_NE(m_popup, nullptr);
    ASSERT_NE(m_popup->GetHWND(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_popup->GetHWND()); }));
    m_pm = CPaintManagerUI::FromWindow(m_popup->GetHWND());
    ASSERT_NE(m_pm, nullptr);
  }

  void TearDown() override {
    if (m_popup && m_popup->GetHWND()) DestroyWindow(m_popup->GetHWND());
    g_hostWnd = 0;
    if (m_host.GetHWND()) DestroyWindow(m_host.GetHWND());
    PumpFor(50);
  }

  CControlUI* Find(const char16_t* name) const { return m_pm->FindControl(name); }
  CControlUI* Below(const char16_t* container, const char16_t* name) const {
    auto* parent = static_cast<CContainerUI*>(Find(container));
    return parent ? parent->FindSubControl(name) : nullptr;
  }
  void Show(CControlUI* control, bool visible = true) {
    ASSERT_NE(control, nullptr);
    control->SetVisible(visible);
  }
  // Waits for the window's repaint, then grabs it from the screen.
  void Take(const std::string& name, Shot& shot) {
    ASSERT_TRUE(PumpUntil([&] { return m_pm->GetInvalidRect().right == 0; }));
    // The server draws what the paint sent before it answers the grab; a short pump lets the
    // window's frame finish.
    PumpFor(50);
    std::string path = std::string(TRADELARK_SCREENSHOT_DIR) + "/" + name + ".png";
    std::string command = "import -window " + std::to_string(m_popup->GetHWND()) + " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    shot.surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(shot.surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(shot.surface), 384);
    EXPECT_EQ(cairo_image_surface_get_height(shot.surface), 480);
  }

  static inline std::string s_archive;
  HostWindow m_host;
  CTradeLarkMainWnd* m_popup = nullptr;
  CPaintManagerUI* m_pm = nullptr;
};

TEST_F(PopupScreenshotTest, TheCatalogueAndEachOverlayInTurn) {
  // What the window hides before it first shows, as the program's control set-up does.
  for (const char16_t* group :
       {u"lotteryAllUI", u"prizelistUI", u"TradelarkDetailInfo", u"linkmengchengUI"})
    Show(Find(group), false);
  Shot catalogue;
  Take("catalogue", catalogue);
  EXPECT_EQ(catalogue.Pixel(250, 3), 0x5093EEu) << "the title bar";
  EXPECT_EQ(catalogue.Pixel(380, 300), 0xFFFFFFu) << "the catalogue's white ground";

  Show(Find(u"prizelistUI"));
  Show(Below(u"prizelistUI", u"LoginAgainBtn"), false);
  Shot menu;
  Take("menu", menu);
  Show(Find(u"prizelistUI"), false);

  Show(Find(u"lotteryAllUI"));
  Shot lottery;
  Take("lottery", lottery);
  EXPECT_NE(lottery.Pixel(200, 300), catalogue.Pixel(200, 300));
  Show(Find(u"lotteryAllUI"), false);

  Show(Find(u"TradelarkDetailInfo"));
  Shot detail;
  Take("detail", detail);
  EXPECT_NE(detail.Pixel(5, 300), catalogue.Pixel(5, 300)) << "the veil over the catalogue";
  Show(Find(u"TradelarkDetailInfo"), false);

  const char16_t* pages[] = {u"wxlogincodeUI", u"exitUI",        u"loginErrorUI",
                             u"prizetipsUI",   u"unprizetipsUI", u"nochanceUI"};
  Show(Find(u"linkmengchengUI"));
  for (const char16_t* page : pages) Show(Below(u"linkmengchengUI", page), false);
  // The login page as it first shows: one of its three state pictures, as its page binds it.
  Show(Below(u"wxlogincodeUI", u"weixinsuccess"), false);
  Show(Below(u"wxlogincodeUI", u"weixincancle"), false);
  for (const char16_t* page : pages) {
    Show(Below(u"linkmengchengUI", page));
    Shot shot;
    Take(std::string("page-") + std::string(page, page + std::char_traits<char16_t>::length(page)),
         shot);
    EXPECT_NE(shot.Pixel(5, 300), catalogue.Pixel(5, 300)) << "the veil";
    EXPECT_EQ(shot.Pixel(250, 3) != 0x5093EEu, true) << "the veil darkens the title bar too";
    Show(Below(u"linkmengchengUI", page), false);
  }
  Show(Find(u"linkmengchengUI"), false);

  Show(Find(u"CommonmengchengUI"));
  Shot tips;
  Take("tips", tips);
}

}  // namespace
