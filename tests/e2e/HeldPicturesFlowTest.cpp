// The real program against a server that holds its pictures: a lottery of 1,000 prizes, each with
// a picture and an icon of its own, and 40 goods page turns through thumbnails of 4096 x 4096
// pixels. However much the pages ask for, the pop-up's threads, descriptors and resident memory
// stay under fixed bounds, and it keeps following the host meanwhile.

#include <algorithm>
#include <cstdio>

#include "foundation/CHttpClient.h"
#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

// The transfers the HTTP client runs at once, and the thread that hands their results over.
constexpr std::size_t kTransfers = CHttpClient::kMaxTransfers + CHttpClient::kMaxReportTransfers;
constexpr std::size_t kTransferThreads = kTransfers + 1;
// A transfer holds a socket and the file its body goes to; the rest is for the toolkit's own
// (a wake-up descriptor, the font and picture files it opens while drawing).
constexpr std::size_t kDescriptorsPerTransfer = 2;
constexpr std::size_t kToolkitDescriptors = 16;
// Resident memory beyond the idle pop-up: twice the picture cache's bound, for pictures in view
// and the decoders' work. Unbounded, one page of these thumbnails alone took about 390 MiB.
constexpr double kResidentHeadroomMiB = 64;
// How long the server holds each picture; it lets go by itself after that, so that pictures come
// in a few at a time while the pages ask for more.
constexpr int kHoldMs = 3000;
// Turns of the pop-up's loop, woken by its 20 ms timer at the least, between two looks.
constexpr std::size_t kLoopWaits = 5;

class HeldPicturesFlow : public PopupFlow {
 protected:
  void StartHeld() {
    std::vector<std::string> script = QuickLogin();
    script.insert(script.end(), {"prizeCount=1000", "goodsCount=100", "goodsPictureSize=4096",
                                 "delay.prize_picture=" + std::to_string(kHoldMs),
                                 "delay.goods_picture=" + std::to_string(kHoldMs)});
    ASSERT_NO_FATAL_FAILURE(StartProgram(script));
    pid = PopupPid();
    ASSERT_NE(pid, 0);
    // Idle: the first page asked for, and its held thumbnails let go.
    ASSERT_TRUE(servers->Requests().WaitFor("/img/goods/5.png"));
    idle = ProcessUseOf(pid);
    ASSERT_GT(idle.threads, 0u);
  }

  // Checks the process against the bounds; the step names the moment in a failure.
  void ExpectBounded(const std::string& step) {
    const ProcessUse now = ProcessUseOf(pid);
    mostThreads = std::max(mostThreads, now.threads);
    mostDescriptors = std::max(mostDescriptors, now.descriptors);
    mostResidentMiB = std::max(mostResidentMiB, now.residentMiB);
    EXPECT_LE(now.threads, idle.threads + kTransferThreads) << step;
    EXPECT_LE(now.descriptors,
              idle.descriptors + kDescriptorsPerTransfer * kTransfers + kToolkitDescriptors)
        << step;
    EXPECT_LE(now.residentMiB, idle.residentMiB + kResidentHeadroomMiB) << step;
  }

  // Moves the host by dx and expects the pop-up at its top-right corner again.
  void MoveHostAndExpectFollowing(int dx) {
    hostLeft += dx;
    popup->SendToHost("move " + std::to_string(hostLeft) + " " +
                      std::to_string(PopupRun::kHost.top));
    const int wantLeft = hostLeft + PopupRun::kHost.Width();
    EXPECT_TRUE(WaitUntil([&] {
      const auto place = popup->PopupPlace();
      return place && place->left == wantLeft && place->top == PopupRun::kHost.top;
    })) << "the pop-up follows the host to "
        << hostLeft;
  }

  // Ends the holds of those requests. The servers' threads may all be busy with held requests
  // and the program's open connections for a moment, so the script is sent until it is taken.
  bool LetGo(const std::string& request) {
    return WaitUntil([&] { return servers->Control("delay." + request + "=0"); });
  }

  void TearDown() override {
    std::printf("idle: %zu threads, %zu descriptors, %.1f MiB; most: %zu, %zu, %.1f MiB\n",
                idle.threads, idle.descriptors, idle.residentMiB, mostThreads, mostDescriptors,
                mostResidentMiB);
  }

  pid_t pid = 0;
  ProcessUse idle;
  std::size_t mostThreads = 0, mostDescriptors = 0;
  double mostResidentMiB = 0;
  int hostLeft = PopupRun::kHost.left;
};

TEST_F(HeldPicturesFlow, AThousandPrizesAndFortyPageTurnsStayBoundedAndThePopupFollowsTheHost) {
  StartHeld();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(LogInByQrCode());
  ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));

  std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/loterynum"));
  ASSERT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/treasure/getLotteryInfo", mark));
  ASSERT_TRUE(servers->Requests().WaitFor("/img/", mark)) << "the prize pictures are asked for";
  // Two thousand held pictures, a few let go at a time: watch a bounded number of rounds.
  for (int round = 0; round < 40; ++round) {
    ExpectBounded("lottery, round " + std::to_string(round));
    if (round % 10 == 9) MoveHostAndExpectFollowing(round % 20 == 9 ? -40 : 40);
    ASSERT_TRUE(AwaitLoopWaits(pid, kLoopWaits)) << "the pop-up's loop did not run";
  }
  SaveScreenshot("lottery");
  ASSERT_TRUE(LetGo("prize_picture"));
  ASSERT_TRUE(popup->Click("lotteryAllUI/closebtn"));

  // Fifteen pages on, fifteen back and ten on again: 40 turns among the 17 pages.
  mark = servers->Requests().Mark();
  for (int turn = 0; turn < 40; ++turn) {
    const bool forward = turn < 15 || turn >= 30;
    ASSERT_TRUE(popup->Click(forward ? "tradelark/next_page" : "tradelark/last_page"));
    ExpectBounded("page turn " + std::to_string(turn));
    if (turn % 10 == 9) MoveHostAndExpectFollowing(turn % 20 == 9 ? -40 : 40);
  }
  SaveScreenshot("pages");
  // The holds end by themselves meanwhile; no turn asked for a thumbnail a second time.
  for (int round = 0; round < 20; ++round) {
    ExpectBounded("after the turns, round " + std::to_string(round));
    ASSERT_TRUE(AwaitLoopWaits(pid, kLoopWaits)) << "the pop-up's loop did not run";
  }
  for (int goods = 0; goods < 100; ++goods)
    EXPECT_LE(servers->Requests().Count("/img/goods/" + std::to_string(goods) + ".png ", mark), 1)
        << "goods " << goods;
  EXPECT_TRUE(popup->PopupShown());
}

}  // namespace
