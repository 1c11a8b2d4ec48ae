// Draw replies that come late, and a count a server should not send, in the real program: an
// earlier draw's reply that comes after a later one's leaves the later figures in the title bar,
// a session error that comes after its spin ended still ends the session, and a count below zero
// opens the no-chance page without a draw.

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

const char* const kStart = "lotteryAllUI/lotteryUI/lotterystart";
const char* const kDrawLine = "api GET /linkHarbor/api/treasure/draw";
const char* const kNoPrizePage = "linkmengchengUI/unprizetipsUI";
const char* const kBadges[] = {"titleUI/Telephonebalance", "titleUI/loterynum"};

// Enough turns of the pop-up's loop, woken by its 20 ms timer at the least, for a reply that has
// gone out to be read and shown.
constexpr std::size_t kLoopWaits = 50;

class LotteryLateRepliesFlow : public PopupFlow {
 protected:
  // Logged in, with the lottery open and its pictures shown.
  void OpenLottery(std::vector<std::string> script) {
    const std::vector<std::string> quick = QuickLogin();
    script.insert(script.end(), quick.begin(), quick.end());
    ASSERT_NO_FATAL_FAILURE(StartProgram(script));
    ASSERT_TRUE(LogInByQrCode());
    ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
    ASSERT_TRUE(popup->Click("titleUI/loterynum"));
    ASSERT_TRUE(WaitForColour("lotteryAllUI/lotteryUI/prize_1/prize_info", PrizePictureColour(0)));
  }
  bool BadgesDiffer(const ScreenPicture& from) {
    const ScreenPicture now = popup->LookAtPopup();
    for (const char* badge : kBadges)
      if (now.ShareDiffering(from, PopupRun::InPopup(badge)) > 0.02) return true;
    return false;
  }
};

TEST_F(LotteryLateRepliesFlow, AnEarlierDrawsLateReplyLeavesTheLaterFigures) {
  // The first draw's reply (prize 6, ten yuan) is held until after the second spin has ended;
  // the second (prize 2, one yuan) comes at once.
  OpenLottery({"chances=3", "balance=0", "drawResults=6,2", "drawHolds=1,0"});
  const ScreenPicture beforeDraws = popup->LookAtPopup();
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click(kStart));
  ASSERT_TRUE(WaitUntil([&] { return servers->Taken("draw") == 1; }))
      << "the first draw is drawn and its reply held";
  ASSERT_TRUE(Shows(kNoPrizePage, "lotteryres/unhappy.png"))
      << "the first spin ends without its reply";
  ASSERT_TRUE(popup->Click(std::string(kNoPrizePage) + "/okBtn"));
  ASSERT_TRUE(WaitUntil([&] { return !Veiled(); }));
  ASSERT_TRUE(popup->Click(kStart));
  ASSERT_TRUE(Shows("linkmengchengUI/prizetipsUI", "lotteryres/happy.png"))
      << "the second spin ends on its prize";
  ASSERT_TRUE(popup->Click("linkmengchengUI/prizetipsUI/closePTBtn"));
  ASSERT_TRUE(WaitUntil([&] { return !Veiled(); }));
  EXPECT_EQ(servers->Requests().Count(kDrawLine + std::string(" 200"), mark), 1)
      << "the first reply is still held";
  EXPECT_TRUE(BadgesDiffer(beforeDraws)) << "the second draw's figures show";
  const ScreenPicture laterFigures = popup->LookAtPopup();
  SaveScreenshot("later-figures");

  ASSERT_TRUE(servers->Control("drawHolds=0")) << "the first draw's reply goes";
  ASSERT_TRUE(WaitUntil([&] {
    return servers->Requests().Count(kDrawLine + std::string(" 200"), mark) == 2;
  })) << "the first draw's reply has gone out";
  ASSERT_TRUE(AwaitLoopWaits(PopupPid(), kLoopWaits)) << "the pop-up's loop did not run";
  EXPECT_FALSE(BadgesDiffer(laterFigures))
      << "the earlier draw's figures do not replace the later ones";
  SaveScreenshot("after-late-reply");
}

TEST_F(LotteryLateRepliesFlow, ASessionErrorAfterItsSpinEndedEndsTheSession) {
  OpenLottery({"chances=3", "hold.draw=1", "error.draw=-110"});
  ASSERT_TRUE(popup->Click(kStart));
  ASSERT_TRUE(WaitUntil([&] { return servers->Taken("draw") == 1; })) << "the draw is held";
  ASSERT_TRUE(Shows(kNoPrizePage, "lotteryres/unhappy.png")) << "the spin ends without its reply";
  SaveScreenshot("spin-ended");
  ASSERT_TRUE(servers->Control("hold.draw=0"));
  EXPECT_TRUE(Shows("linkmengchengUI/loginErrorUI", "wxlogonerror/logonerror_bg.png"))
      << "the late session error shows the session-error page";
  EXPECT_TRUE(WaitUntil([&] { return popup->Tongji("toke") == "0"; }))
      << "and voids the saved session";
  EXPECT_TRUE(ShowsUnderVeil("titleUI/wxuserhead", "title/head.png"))
      << "the title bar takes its logged-out look";
  SaveScreenshot("session-ended");
}

TEST_F(LotteryLateRepliesFlow, ACountBelowZeroIsNoChance) {
  OpenLottery({"chances=-5"});
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click(kStart));
  EXPECT_TRUE(Shows("linkmengchengUI/nochanceUI", "lotteryres/wxtips.png"));
  ASSERT_TRUE(AwaitLoopWaits(PopupPid(), kLoopWaits)) << "the pop-up's loop did not run";
  EXPECT_EQ(servers->Requests().Count(kDrawLine, mark), 0) << "no draw goes out";
  SaveScreenshot("no-chance");
}

}  // namespace
