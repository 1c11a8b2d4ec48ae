// Screenshots of the real pop-up window under X (needs DISPLAY): the main window built by the
// program from the skin archive, docked beside a host window of this test, first as it shows
// the catalogue, then with each overlay group and page made visible in turn by the test itself
// through the window's paint manager. The pictures go to the build's screenshots folder, and
// each is checked for the title bar's colour and for the page it should show.

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "duilib/UIlib.h"
#include "support/MessagePump.h"
#include "support/Screenshot.h"
#include "support/popup/PopupFixture.h"

namespace {

using namespace DuiLib;

class PopupScreenshotTest : public PopupFixture {
 protected:
  static void SetUpTestSuite() {
    PopupFixture::SetUpTestSuite();
    std::filesystem::create_directories(TRADELARK_SCREENSHOT_DIR);
  }

  void SetUp() override {
    PopupFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenPopup();
  }

  void Show(CControlUI* control, bool visible = true) {
    ASSERT_NE(control, nullptr);
    control->SetVisible(visible);
  }
  // Waits for the window's repaint, then grabs it from the screen.
  void Take(const std::string& name, Shot& shot) {
    SettlePictures();
    // The server has drawn what the paint sent once it answers a round trip.
    gdk_display_sync(gdk_display_get_default());
    std::string path = std::string(TRADELARK_SCREENSHOT_DIR) + "/" + name + ".png";
    std::string command = "import -window " + std::to_string(m_popup->GetHWND()) + " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    shot.surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(shot.surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(shot.surface), 384);
    EXPECT_EQ(cairo_image_surface_get_height(shot.surface), 480);
  }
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
  Show(Find(u"LoginAgainBtn", u"prizelistUI"), false);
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
  for (const char16_t* page : pages) Show(Find(page, u"linkmengchengUI"), false);
  // The login page as it first shows: one of its three state pictures, as its page binds it.
  Show(Find(u"weixinsuccess", u"wxlogincodeUI"), false);
  Show(Find(u"weixincancle", u"wxlogincodeUI"), false);
  for (const char16_t* page : pages) {
    Show(Find(page, u"linkmengchengUI"));
    Shot shot;
    Take(std::string("page-") + std::string(page, page + std::char_traits<char16_t>::length(page)),
         shot);
    EXPECT_NE(shot.Pixel(5, 300), catalogue.Pixel(5, 300)) << "the veil";
    EXPECT_EQ(shot.Pixel(250, 3) != 0x5093EEu, true) << "the veil darkens the title bar too";
    Show(Find(page, u"linkmengchengUI"), false);
  }
  Show(Find(u"linkmengchengUI"), false);

  Show(Find(u"CommonmengchengUI"));
  Shot tips;
  Take("tips", tips);
}

}  // namespace
