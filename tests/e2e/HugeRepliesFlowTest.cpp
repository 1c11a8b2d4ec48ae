// The real program against a server whose replies are as large as the program takes (16 MiB)
// yet made of the smallest values a list can hold, or carry a nickname of four million
// characters or a goods name of 1 MiB: whatever one reply holds, the pop-up's peak memory stays
// under 400 MB, it gives what it took back, and no frame of its UI thread waits a second. The
// longest frame is measured as the longest the pop-up took to follow a host move while the reply
// was being read: the docking timer runs on the UI thread, so a move waits for whatever holds that
// thread.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPeakBoundMiB = 400;
constexpr double kFrameBoundMs = 1000;
// How long the frames are watched once the server has sent the reply: the reply is read within
// this, and a stall that begins meanwhile is measured whole however long it lasts.
constexpr int kWatchMs = 4000;
constexpr int kStallLimitMs = 180000;

enum class Reply { GoodsList, LotteryConfig, Login };

struct HugeReplyCase {
  const char* name;
  const char* script;
  Reply reply;
  bool listShown = false;  // the first page shows the list's first goods
};

void PrintTo(const HugeReplyCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<HugeReplyCase>& info) { return info.param.name; }

class HugeRepliesFlow : public PopupFlow, public testing::WithParamInterface<HugeReplyCase> {
 protected:
  void SetUp() override {
    std::vector<std::string> script = QuickLogin();
    script.push_back(GetParam().script);
    StartProgram(script);
    ASSERT_FALSE(HasFatalFailure());
    const auto line = popup->HostLines().WaitFor("popup-pid ");
    ASSERT_TRUE(line);
    pid = std::stoi(line->substr(line->find("popup-pid ") + 10));
  }

  // Moves the host by 10 pixels and back in turn; the milliseconds until the pop-up is beside it.
  double FollowMs() {
    hostLeft = hostLeft == PopupRun::kHost.left ? hostLeft + 10 : PopupRun::kHost.left;
    const auto start = Clock::now();
    popup->SendToHost("move " + std::to_string(hostLeft) + " " +
                      std::to_string(PopupRun::kHost.top));
    const int wantLeft = hostLeft + PopupRun::kHost.Width();
    WaitUntil(
        [&] {
          const auto place = popup->PopupPlace();
          return place && place->left == wantLeft;
        },
        kStallLimitMs);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  // Watches the frames for kWatchMs; with pointerPasses, the pointer passes over the account
  // name between the moves, as a user's does.
  void WatchFrames(bool pointerPasses = false) {
    const LayoutRect name = PopupRun::InPopup("titleUI/wxusername");
    const auto end = Clock::now() + std::chrono::milliseconds(kWatchMs);
    for (bool over = false; Clock::now() < end; over = !over) {
      longestFrameMs = std::max(longestFrameMs, FollowMs());
      if (!pointerPasses) continue;
      const auto place = popup->PopupPlace();
      if (!place) continue;
      const int x = place->left + (over ? name.CenterX() : 200);
      const int y = place->top + (over ? name.CenterY() : 200);
      std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str());
    }
  }

  void TearDown() override {
    const ProcessUse use = ProcessUseOf(pid);
    std::printf("%-24s peak %7.1f MiB  after %7.1f MiB  longest frame %8.1f ms\n", GetParam().name,
                use.peakResidentMiB, use.residentMiB, longestFrameMs);
  }

  pid_t pid = 0;
  int hostLeft = PopupRun::kHost.left;
  double longestFrameMs = 0;
};

TEST_P(HugeRepliesFlow, StaysUnderItsMemoryBoundAndNoFrameWaitsASecond) {
  const std::string api = "api GET /linkHarbor/api/";
  switch (GetParam().reply) {
    case Reply::GoodsList:
      ASSERT_TRUE(servers->Requests().WaitFor(api + "qlk/query_goods_list"));
      WatchFrames();
      break;
    case Reply::LotteryConfig: {
      ASSERT_TRUE(LogInByQrCode());
      ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
      const std::size_t mark = servers->Requests().Mark();
      ASSERT_TRUE(popup->Click("titleUI/loterynum"));
      ASSERT_TRUE(servers->Requests().WaitFor(api + "treasure/getLotteryInfo", mark));
      WatchFrames();
      break;
    }
    case Reply::Login: {
      const std::size_t mark = servers->Requests().Mark();
      ASSERT_TRUE(popup->Click("titleUI/wxusername"));
      ASSERT_TRUE(servers->Requests().WaitFor(api + "user/login", mark, 20000));
      WatchFrames(true);
      EXPECT_TRUE(WaitForColour("titleUI/wxuserhead", HeadPictureColour())) << "logged in";
      break;
    }
  }
  SaveScreenshot("after");
  const ProcessUse use = ProcessUseOf(pid);
  EXPECT_LT(use.peakResidentMiB, kPeakBoundMiB);
  EXPECT_LT(longestFrameMs, kFrameBoundMs);
  if (GetParam().listShown) {
    EXPECT_TRUE(WaitForColour("tradelark/goods_1/goods_image", GoodsPictureColour(0)))
        << "the list is read";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HugeRepliesFlow,
    testing::Values(
        // The probe's own floor: what following a move takes with an ordinary list.
        HugeReplyCase{"OrdinaryGoodsList", "goodsCount=40", Reply::GoodsList, true},
        HugeReplyCase{"EmptyObjectsAsGoods", "flood.query_goods_list=objects", Reply::GoodsList},
        HugeReplyCase{"ZerosAsGoods", "flood.query_goods_list=zeros", Reply::GoodsList},
        HugeReplyCase{"EmptyObjectsAsPrizes", "flood.getLotteryInfo=objects", Reply::LotteryConfig},
        HugeReplyCase{"LongNickname", "nicknameLength=4000000", Reply::Login},
        // A goods name of 1 MiB (350,000 Chinese characters) in the first cell.
        HugeReplyCase{"LongGoodsName", "firstGoodsNameLength=350000", Reply::GoodsList, true},
        HugeReplyCase{"RealGoodsList", "flood.query_goods_list=goods", Reply::GoodsList, true}),
    CaseName);

}  // namespace
