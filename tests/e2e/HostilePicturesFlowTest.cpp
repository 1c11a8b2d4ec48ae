// The real program against a server whose every thumbnail is costly to decode: SVGs that take
// minutes, a two-frame 4096 x 4096 GIF, PNGs of 4096 and 8192 pixels a side, an 8000 x 8000
// JPEG. With a page of them asked for and arrived, the pop-up follows host moves within half a
// second of its UI thread's CPU time, and a host killed with SIGKILL ends it (how soon is a figure
// here and a bound in the pop-up pictures benchmark).

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class HostilePicturesFlow : public PopupFlow, public testing::WithParamInterface<const char*> {};

TEST_P(HostilePicturesFlow, APageOfThemNeitherHoldsTheWindowNorOutlivesTheHost) {
  ASSERT_NO_FATAL_FAILURE(
      StartProgram({"goodsCount=12", std::string("goodsPictureKind=") + GetParam()}));
  const pid_t pid = PopupPid();
  ASSERT_NE(pid, 0);
  // The page's six thumbnails asked for, and the loop has run a while to take them in.
  ASSERT_TRUE(servers->Requests().WaitFor("/img/goods/5.png"));
  ASSERT_TRUE(AwaitLoopWaits(pid, 20));

  double slowestFollow = 0;
  int hostLeft = PopupRun::kHost.left;
  for (int move = 0; move < 4; ++move) {
    hostLeft += move % 2 ? -60 : 60;
    const std::optional<double> follow = FollowHostTo(hostLeft, kReaperMs);
    EXPECT_TRUE(follow) << "move " << move;
    slowestFollow = std::max(slowestFollow, follow.value_or(0));
  }
  EXPECT_LT(slowestFollow, 500) << "the UI thread's CPU time in the slowest follow of a host move";
  SaveScreenshot(GetParam());

  const auto killed = Clock::now();
  kill(popup->HostPid(), SIGKILL);
  EXPECT_TRUE(WaitForProcessEnd(pid)) << "the program outlives its host";
  std::printf("%s: slowest follow %.0f ms of UI CPU, ended %.0f ms after the host\n", GetParam(),
              slowestFollow, MillisecondsSince(killed));
}

INSTANTIATE_TEST_SUITE_P(Thumbnails, HostilePicturesFlow,
                         testing::Values("svg-turbulence", "svg-blur", "gif-4096", "png-4096",
                                         "png-8192", "jpeg-8000"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
