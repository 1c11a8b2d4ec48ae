// The lottery as a user meets it in the real program: the chance badge opens the lottery with
// its prize pictures, a draw spins the highlight from cell to cell and stops on the drawn prize,
// the prize page shows its icon and the balance it brought, and its exchange button opens the
// exchange page beside the pop-up.

#include <set>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"

namespace {

std::string PrizeCell(int n) { return "lotteryAllUI/lotteryUI/prize_" + std::to_string(n); }
const char* const kPrizePage = "linkmengchengUI/prizetipsUI";

class LotteryFlow : public PopupFlow {
 protected:
  // The cell whose highlight frame is in view, 0 for none: the frame's left side is a band of
  // opaque red; the rest of the picture is translucent or lies under the prize picture.
  int HighlightedCell() {
    constexpr Colour kFrameRed = {255, 59, 48};
    const ScreenPicture screen = popup->LookAtPopup();
    for (int n = 1; n <= 8; ++n) {
      const LayoutRect frame = PopupRun::InPopup(PrizeCell(n) + "/prize_select");
      const LayoutRect leftSide = {frame.left, frame.top + 10, frame.left + 4, frame.bottom - 10};
      if (screen.ShareNear(leftSide, kFrameRed) >= 0.8) return n;
    }
    return 0;
  }
};

TEST_F(LotteryFlow, ADrawSpinsAndStopsOnTheDrawnPrizeWhosePageShowsTheBalance) {
  std::vector<std::string> script = QuickLogin();
  script.insert(script.end(), {"chances=3", "balance=0", "drawResults=2"});
  ASSERT_NO_FATAL_FAILURE(StartProgram(script));
  ASSERT_TRUE(LogInByQrCode());
  ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
  const LayoutRect balance = PopupRun::InPopup("titleUI/Telephonebalance");
  const ScreenPicture beforeDraw = popup->LookAtPopup();

  std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/loterynum"));
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/treasure/getLotteryInfo", mark));
  for (int n = 1; n <= 8; ++n)
    EXPECT_TRUE(WaitForColour(PrizeCell(n) + "/prize_info", PrizePictureColour(n - 1)))
        << "the picture of prize " << n - 1;
  SaveScreenshot("lottery");

  mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("lotteryAllUI/lotteryUI/lotterystart"));
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/treasure/draw", mark));
  // The spin lasts a few seconds of real time (100 to 400 ms a step); watch it go round.
  std::vector<int> seen;
  const bool ended = WaitUntil([&] {
    const int cell = HighlightedCell();
    if (cell && (seen.empty() || seen.back() != cell)) seen.push_back(cell);
    return Veiled();
  });
  ASSERT_TRUE(ended) << "the spin ends with a result page";
  EXPECT_GE(std::set<int>(seen.begin(), seen.end()).size(), 6u) << "the highlight goes round";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 3) << "it stops on the cell of prize 2";
  EXPECT_TRUE(Shows(kPrizePage, "lotteryres/happy.png"));
  EXPECT_TRUE(WaitForColour(std::string(kPrizePage) + "/prizeImage", PrizePictureColour(2)))
      << "the prize page shows the icon of prize 2";
  SaveScreenshot("prize");

  ASSERT_TRUE(popup->Click(std::string(kPrizePage) + "/exchangeBtn"));
  ASSERT_TRUE(WaitUntil([&] { return popup->WebPlace().has_value(); }))
      << "exchange opens the exchange page";
  EXPECT_TRUE(WebWindowDocked()) << "at the pop-up's left";
  EXPECT_TRUE(servers->Requests().WaitFor(
      "api GET /linkHarbor/auth.html?token=" + popup->Tongji("toke") + "&type=2 200", mark));
  SaveScreenshot("exchange");

  // The exchange page opens beside the prize page, which stays until its close button.
  ASSERT_TRUE(popup->Click(std::string(kPrizePage) + "/closePTBtn"));
  EXPECT_TRUE(WaitUntil([&] { return !Veiled(); })) << "the prize page has closed";
  EXPECT_GT(popup->LookAtPopup().ShareDiffering(beforeDraw, balance), 0.02)
      << "the balance shows what the prize brought";
  SaveScreenshot("balance");
}

}  // namespace
