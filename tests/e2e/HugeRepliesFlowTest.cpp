// The real program against a server whose replies are as large as the program takes (16 MiB)
// yet made of the smallest values a list can hold, or carry a nickname of four million
// characters, or a goods name of 1 MiB: whatever one reply holds, the pop-up reads it and shows
// what it read, its peak memory stays under 400 MB, it gives what it took back, and no frame holds
// its UI thread for a second of that thread's own CPU time. A frame is the time the pop-up takes to
// follow a host move while the reply is being read: the docking timer runs on the UI thread, so a
// move waits for whatever holds that thread.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

constexpr double kPeakBoundMiB = 400;
constexpr double kFrameBoundCpuMs = 1000;
// Reapers only: a stalled pop-up fails within them rather than hanging the run.
constexpr int kStallLimitMs = 180000;
constexpr int kReadingLimitMs = 180000;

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
    ASSERT_NO_FATAL_FAILURE(StartProgram(script));
    pid = PopupPid();
    ASSERT_NE(pid, 0);
  }

  // Moves the host by 10 pixels and back in turn; the UI thread's CPU time until the pop-up is
  // beside it.
  double FollowCpuMs() {
    hostLeft = hostLeft == PopupRun::kHost.left ? hostLeft + 10 : PopupRun::kHost.left;
    const std::optional<double> follow = FollowHostTo(hostLeft, kStallLimitMs);
    EXPECT_TRUE(follow) << "the pop-up did not follow the host";
    return follow.value_or(0);
  }

  // Follows host moves until the page shows the reading; with pointerPasses, the pointer passes
  // over the account name between the moves, as a user's does. False when the reading did not
  // show within the reaper's time-out.
  bool WatchFramesUntil(const std::function<bool()>& delivered, bool pointerPasses = false) {
    const LayoutRect name = PopupRun::InPopup("titleUI/wxusername");
    bool over = false;
    return WaitUntil(
        [&] {
          longestFrameCpuMs = std::max(longestFrameCpuMs, FollowCpuMs());
          if (pointerPasses) {
            if (const auto place = popup->PopupPlace()) {
              const int x = place->left + (over ? name.CenterX() : 200);
              const int y = place->top + (over ? name.CenterY() : 200);
              std::system(
                  ("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str());
            }
            over = !over;
          }
          return delivered();
        },
        kReadingLimitMs);
  }

  // The list's reply was read: the overlay that waits for it (loading, or no network after a
  // failed transfer) is gone.
  bool ListRead() {
    return !ShowsNow("tradelark_tips/tradelark_netstatus", "tradelark/loading.png") &&
           !ShowsNow("tradelark_tips/tradelark_netstatus", "tradelark/nointernet.png");
  }

  void TearDown() override {
    const ProcessUse use = ProcessUseOf(pid);
    std::printf("%-24s peak %7.1f MiB  after %7.1f MiB  longest frame %8.1f ms of UI CPU\n",
                GetParam().name, use.peakResidentMiB, use.residentMiB, longestFrameCpuMs);
  }

  pid_t pid = 0;
  int hostLeft = PopupRun::kHost.left;
  double longestFrameCpuMs = 0;
};

TEST_P(HugeRepliesFlow, IsReadAndShownWithinItsMemoryBoundAndNoFrameHoldsTheUiThreadASecond) {
  const std::string api = "api GET /linkHarbor/api/";
  switch (GetParam().reply) {
    case Reply::GoodsList:
      ASSERT_TRUE(servers->Requests().WaitFor(api + "qlk/query_goods_list"));
      EXPECT_TRUE(WatchFramesUntil([&] { return ListRead(); })) << "the list is read";
      if (GetParam().listShown) {
        EXPECT_TRUE(WaitForColour("tradelark/goods_1/goods_image", GoodsPictureColour(0)))
            << "the list's first goods shows";
      }
      break;
    case Reply::LotteryConfig: {
      ASSERT_TRUE(LogInByQrCode());
      ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
      const std::size_t mark = servers->Requests().Mark();
      ASSERT_TRUE(popup->Click("titleUI/loterynum"));
      ASSERT_TRUE(servers->Requests().WaitFor(api + "treasure/getLotteryInfo", mark));
      // Beyond what a configuration may hold: refused whole, so that the cells keep their
      // placeholders and no configuration is kept.
      EXPECT_TRUE(WatchFramesUntil([&] {
        return popup->Log().find("lottery configuration not read") != std::string::npos;
      })) << "the configuration is read";
      EXPECT_NE(popup->Tongji("ItemHash"), "flood-objects");
      for (const char* cell : {"prize_1", "prize_8"}) {
        EXPECT_TRUE(
            ShowsNow(std::string("lotteryUI/") + cell + "/prize_info", "lotteryres/prize_info.png"))
            << cell;
      }
      break;
    }
    case Reply::Login: {
      const std::size_t mark = servers->Requests().Mark();
      ASSERT_TRUE(popup->Click("titleUI/wxusername"));
      ASSERT_TRUE(servers->Requests().WaitFor(api + "user/login", mark));
      EXPECT_TRUE(WatchFramesUntil([&] { return popup->Tongji("toke").size() == 32; }, true))
          << "the login's session is kept: " << popup->Tongji("toke");
      EXPECT_TRUE(WaitForColour("titleUI/wxuserhead", HeadPictureColour())) << "logged in";
      break;
    }
  }
  SaveScreenshot("after");
  const ProcessUse use = ProcessUseOf(pid);
  EXPECT_LT(use.peakResidentMiB, kPeakBoundMiB);
  EXPECT_LT(longestFrameCpuMs, kFrameBoundCpuMs);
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
