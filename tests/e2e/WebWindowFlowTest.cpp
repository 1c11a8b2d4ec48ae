// The web window as a user meets it in the real program: the rule page and the account pages
// open beside the pop-up, loaded from the stand-in API server; the title bar's hide button
// closes the web window and hides the pop-up until the host places it again.

#include "harness/Polling.h"
#include "harness/PopupFlow.h"

namespace {

// The stand-in's pages carry a red heading (#e4393c); a page that painted shows some of it.
constexpr Colour kPageHeading = {228, 57, 60};
const LayoutRect kWebContent = {150, 37, 719, 479};

class WebWindowFlow : public PopupFlow {
 protected:
  bool PageShown() {
    return WaitUntil(
        [&] { return popup->LookAtWeb().ShareNear(kWebContent, kPageHeading) > 0.001; }, 20000);
  }
};

TEST_F(WebWindowFlow, RulePageOpensBesideThePopupFromTheApiServer) {
  StartProgram();
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/loteryrule"));
  ASSERT_TRUE(WaitUntil([&] { return popup->WebPlace().has_value(); }, 20000))
      << "the web window opens";
  EXPECT_TRUE(WebWindowDocked()) << "at " << popup->WebPlace()->left << ","
                                 << popup->WebPlace()->top;
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/intro.html 200", mark));
  EXPECT_TRUE(PageShown()) << "the rule page paints";
  SaveScreenshot("rule-page");
}

TEST_F(WebWindowFlow, TheMenusHistoryEntriesOpenTheAccountPagesInOneWebWindow) {
  StartProgram();
  ASSERT_TRUE(LogInByQrCode());
  const std::string token = popup->Tongji("toke");
  ASSERT_EQ(token.size(), 32u);
  struct Entry {
    const char* control;
    const char* type;
  };
  for (const Entry& entry : {Entry{"prizelistUI/exchangehistorybtn", "2"},
                             Entry{"prizelistUI/lotteryhistorybtn", "1"}}) {
    const std::size_t mark = servers->Requests().Mark();
    ASSERT_TRUE(popup->Click("titleUI/listbtn"));
    ASSERT_TRUE(Shows("prizelistUI", "menu/lotteryhistory_normal.png", 11, 8));
    ASSERT_TRUE(popup->Click(entry.control));
    EXPECT_TRUE(
        servers->Requests().WaitFor("api GET /linkHarbor/api/user/checkOnlineStatus", mark));
    EXPECT_TRUE(servers->Requests().WaitFor(
        "api GET /linkHarbor/auth.html?token=" + token + "&type=" + entry.type + " 200", mark,
        20000))
        << entry.control;
    EXPECT_TRUE(WebWindowDocked()) << entry.control;
    EXPECT_TRUE(PageShown()) << entry.control;
    EXPECT_EQ(popup->WebPlaces().size(), 1u) << "the second page reuses the window";
    SaveScreenshot(std::string("type-") + entry.type);
  }
}

TEST_F(WebWindowFlow, HideButtonClosesTheWebWindowAndHidesThePopupUntilTheHostPlacesIt) {
  StartProgram();
  ASSERT_TRUE(popup->Click("titleUI/loteryrule"));
  ASSERT_TRUE(WaitUntil([&] { return popup->WebPlace().has_value(); }, 20000));
  ASSERT_TRUE(popup->Click("titleUI/hidebtn"));
  EXPECT_TRUE(WaitUntil([&] { return !popup->PopupShown() && !popup->WebPlace(); }));

  // Moving the host while hidden leaves the pop-up hidden: the docking tick respects the user.
  popup->SendToHost("move 700 100");
  ASSERT_TRUE(popup->HostLines().WaitFor("geometry 700 100"));
  EXPECT_FALSE(WaitUntil([&] { return popup->PopupShown(); }, 500));

  popup->SendToHost("place 200 150");
  ASSERT_TRUE(WaitUntil([&] { return popup->PopupShown(); }));
  const auto place = popup->PopupPlace();
  EXPECT_EQ(place->left, 200);
  EXPECT_EQ(place->top, 150);
  EXPECT_FALSE(popup->WebPlace()) << "the closed web window stays closed";
  SaveScreenshot("placed");
}

}  // namespace
