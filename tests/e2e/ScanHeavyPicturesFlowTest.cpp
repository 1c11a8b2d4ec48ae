// The real program against servers whose every picture is a progressive JPEG of 1 MiB and
// 512 x 512 pixels whose 87,000 refinement scans each make a decoder pass over the whole picture:
// the thumbnails, the head picture, the prize pictures and icons, and the QR login picture. The
// pop-up starts as an ordinary start does (the catalogue's texts, prices and title bar drawn, its
// UI thread's CPU time near an ordinary start's), follows its host, and what the user asks for
// reaches the server at once: a new QR code when the code's picture cannot be shown, the first
// poll of one that can, the lottery, a draw. "At once" is told by the UI thread's own CPU time
// between the click and the request, never by the wall clock.

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

const char* const kScanHeavy = "pictureKind=jpeg-scans";
// About 20 s of the pop-up's own run: its loop wakes every 20 ms at the least for its timers.
constexpr std::size_t kFirstRunWaits = 1000;
constexpr double kCpuFactor = 2.0;
constexpr double kCpuSlackMs = 1000;
// What a click, a request and a frame may take of the UI thread; one such decode takes seconds.
constexpr double kAtOnceCpuMs = 500;
// Reapers only: a pop-up held by its pictures fails within them rather than hanging the run.
constexpr int kRunLimitMs = 90000;
constexpr int kRequestLimitMs = kReaperMs;

std::string Cell(int n) { return "tradelark/goods_" + std::to_string(n); }

class ScanHeavyPicturesFlow : public PopupFlow {
 protected:
  // Starts the program, waits for the first page's six thumbnails to be answered and then for
  // its first run; the UI thread's CPU time by then. -1 when the run did not come within the
  // reaper.
  double StartAndRunFirstPeriod(const std::vector<std::string>& script) {
    StartProgram(script);
    if (HasFatalFailure()) return -1;
    pid = PopupPid();
    if (!pid || !servers->Requests().WaitFor("/img/goods/5.png 200")) return -1;
    if (!AwaitLoopWaits(pid, kFirstRunWaits, kRunLimitMs)) return -1;
    return UiThreadCpuMs();
  }

  double UiThreadCpuMs() const { return ThreadCpuMs(pid, pid); }

  // The UI thread's CPU time from now until its loop next waits for a message; an idle loop's is
  // nearly none.
  double CpuToNextWait() {
    const double before = UiThreadCpuMs();
    EXPECT_TRUE(AwaitLoopWaits(pid, 1, kRequestLimitMs)) << "the UI thread never waits";
    return UiThreadCpuMs() - before;
  }

  int Count(const std::string& request) {
    Json::Value state;
    Json::Reader().parse(servers->Get("/__control"), state);
    return state["counts"][request].asInt();
  }

  // Clicks the control and waits for the request to reach the stand-in; the UI thread's CPU time
  // from the click until then, or -1 when it did not come within the reaper.
  double ClickAndAwait(const std::string& control, const std::string& request) {
    const std::size_t mark = servers->Requests().Mark();
    const double before = UiThreadCpuMs();
    if (!popup->Click(control)) return -1;
    if (!servers->Requests().WaitFor(request, mark, kRequestLimitMs)) return -1;
    const double used = UiThreadCpuMs() - before;
    std::printf("[ figure ] %s: %s reached the stand-in after %.0f ms of UI CPU\n", control.c_str(),
                request.c_str(), used);
    return used;
  }

  // The regions of the catalogue that hold no server picture: the title bar and each cell's name
  // and prices.
  static std::vector<std::pair<std::string, LayoutRect>> TextRegions() {
    std::vector<std::pair<std::string, LayoutRect>> regions = {
        {"titleUI", PopupRun::InPopup("titleUI")}};
    for (int n = 1; n <= 6; ++n)
      for (const char* part : {"/goods_info", "/cur_price", "/org_price"})
        regions.emplace_back(Cell(n) + part, PopupRun::InPopup(Cell(n) + part));
    return regions;
  }

  pid_t pid = 0;
};

TEST_F(ScanHeavyPicturesFlow, StartsAsAnOrdinaryStartDoesAndFollowsItsHost) {
  const double ordinaryCpuMs = StartAndRunFirstPeriod({"goodsCount=12"});
  ASSERT_GE(ordinaryCpuMs, 0) << "the ordinary start did not run";
  ASSERT_TRUE(WaitForColour(Cell(6) + "/goods_image", GoodsPictureColour(5)));
  const ScreenPicture ordinary = popup->LookAtPopup();
  // The regions hold text: grey names, red prices.
  EXPECT_GT(ordinary.ShareNear(PopupRun::InPopup(Cell(1) + "/goods_info"), {0x66, 0x66, 0x66}, 60),
            0.02);
  EXPECT_GT(ordinary.ShareNear(PopupRun::InPopup(Cell(1) + "/cur_price"), {0xC6, 0x2F, 0x2F}, 60),
            0.02);
  popup.reset();

  const double scanHeavyCpuMs = StartAndRunFirstPeriod({"goodsCount=12", kScanHeavy});
  std::printf(
      "[ figure ] the UI thread's CPU over its first run: ordinary %.0f ms, scan-heavy "
      "pictures %.0f ms\n",
      ordinaryCpuMs, scanHeavyCpuMs);
  ASSERT_GE(scanHeavyCpuMs, 0) << "the pop-up's loop did not run its first period";
  EXPECT_LT(scanHeavyCpuMs, ordinaryCpuMs * kCpuFactor + kCpuSlackMs);

  const ScreenPicture scanHeavy = popup->LookAtPopup();
  for (const auto& [name, region] : TextRegions())
    EXPECT_LT(scanHeavy.ShareDiffering(ordinary, region), 0.02) << name << " is drawn as usual";
  SaveScreenshot("catalogue");

  double slowestFollowCpuMs = 0;
  int hostLeft = PopupRun::kHost.left;
  for (int move = 0; move < 4; ++move) {
    hostLeft += move % 2 ? -60 : 60;
    const std::optional<double> follow = FollowHostTo(hostLeft, kRequestLimitMs);
    EXPECT_TRUE(follow) << "move " << move;
    slowestFollowCpuMs = std::max(slowestFollowCpuMs, follow.value_or(0));
  }
  EXPECT_LT(slowestFollowCpuMs, kAtOnceCpuMs) << "the UI thread's CPU in the slowest follow";
}

TEST_F(ScanHeavyPicturesFlow, TheQrLoginPollsOnTimeAndTheLotteryAndADrawGoOutAtOnce) {
  std::vector<std::string> script = QuickLogin();
  script.insert(script.end(), {"goodsCount=12", "chances=3", kScanHeavy});
  ASSERT_GE(StartAndRunFirstPeriod(script), 0) << "the pop-up's loop did not run its first period";

  // The QR picture is no picture to show: the login asks for a new code at once.
  const std::size_t mark = servers->Requests().Mark();
  const double beforeLogin = UiThreadCpuMs();
  ASSERT_TRUE(popup->Click("titleUI/wxusername"));
  ASSERT_TRUE(servers->Requests().WaitFor("wxlogin GET /connect/qrcode/", mark, kRequestLimitMs));
  const std::size_t pictureRefused = servers->Requests().Mark();
  ASSERT_TRUE(servers->Requests().WaitFor("wxlogin GET /connect/qrconnect", pictureRefused,
                                          kRequestLimitMs))
      << "no new code after the refused picture";
  const double atNewCode = UiThreadCpuMs();
  EXPECT_LT(atNewCode - beforeLogin, kAtOnceCpuMs) << "the refused QR picture held the UI thread";
  EXPECT_LT(CpuToNextWait(), kAtOnceCpuMs) << "the UI thread was busy at the new code";
  EXPECT_EQ(Count("poll"), 0) << "a code never shown is not polled";

  // A code whose picture shows is polled at once, whatever the other pictures are.
  ASSERT_TRUE(servers->Control("qrPictureKind=drawn"));
  const double beforePoll = UiThreadCpuMs();
  ASSERT_TRUE(WaitUntil([&] { return Count("poll") > 0; }, kRequestLimitMs)) << "no scan poll";
  const double atPoll = UiThreadCpuMs();
  const double toWait = CpuToNextWait();
  std::printf(
      "[ figure ] UI CPU: %.0f ms to the new code after the refused QR picture, %.0f ms to "
      "the first scan poll, %.0f ms from it to the loop's next wait\n",
      atNewCode - beforeLogin, atPoll - beforePoll, toWait);
  EXPECT_LT(atPoll - beforePoll, kAtOnceCpuMs);
  EXPECT_LT(toWait, kAtOnceCpuMs) << "the UI thread was busy at the first poll";

  ASSERT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/login", mark));
  ASSERT_TRUE(servers->Requests().WaitFor("/img/head/0.png 200", mark));
  ASSERT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
  SaveScreenshot("signed-in");

  const double lotteryCpuMs =
      ClickAndAwait("titleUI/loterynum", "api GET /linkHarbor/api/treasure/getLotteryInfo");
  EXPECT_GE(lotteryCpuMs, 0) << "the lottery request did not go out";
  EXPECT_LT(lotteryCpuMs, kAtOnceCpuMs);
  for (const char* picture : {"/img/prize/7.png 200", "/img/icon/7.png 200"})
    ASSERT_TRUE(servers->Requests().WaitFor(picture, mark, kRequestLimitMs)) << picture;
  ASSERT_TRUE(Shows("lotteryAllUI/lotteryUI/lotterystart", "lotteryres/chick_start_normal.png"));
  SaveScreenshot("lottery");

  const double drawCpuMs =
      ClickAndAwait("lotteryAllUI/lotteryUI/lotterystart", "api GET /linkHarbor/api/treasure/draw");
  EXPECT_GE(drawCpuMs, 0) << "the draw did not go out";
  EXPECT_LT(drawCpuMs, kAtOnceCpuMs);
}

}  // namespace
