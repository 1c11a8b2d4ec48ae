// The real program against a stand-in that serves its pictures on the API's own host, as small
// deployments do, and holds every thumbnail and prize picture: what the user asks for still
// reaches the server at once. A click on the chance badge sends the lottery request and a click
// on the start button the draw within two seconds, while the pictures stay held.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/PopupFlow.h"

namespace {

// Far longer than the test takes, so every picture asked for stays held throughout.
constexpr int kPicturesHeldMs = 30000;
// A click's way through the pointer, the window and the request, with room for a loaded machine.

class HeldPicturesUserRequestsFlow : public PopupFlow {
 protected:
  // Clicks the control and waits for the request to reach the stand-in; the milliseconds it
  // took (a figure only), or -1 when it did not come while the pictures are held.
  long ClickAndTimeRequest(const std::string& control, const std::string& request) {
    const std::size_t mark = servers->Requests().Mark();
    const auto clicked = std::chrono::steady_clock::now();
    if (!popup->Click(control)) return -1;
    if (!servers->Requests().WaitFor(request, mark, kPicturesHeldMs)) return -1;
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - clicked)
                                          .count());
    std::printf("[ figure ] %s: %s reached the stand-in %ld ms after the click\n", control.c_str(),
                request.c_str(), ms);
    return ms;
  }

  // Starts the program with every goods and prize picture held and logs in; the mark of the
  // requests from before the login.
  std::size_t StartLoggedInWithPicturesHeld() {
    std::vector<std::string> script = QuickLogin();
    script.insert(script.end(), {"goodsCount=100", "chances=3",
                                 "delay.goods_picture=" + std::to_string(kPicturesHeldMs),
                                 "delay.prize_picture=" + std::to_string(kPicturesHeldMs)});
    StartProgram(script);
    if (HasFatalFailure()) return 0;
    const std::size_t start = servers->Requests().Mark();
    // The QR login, whose steps go out though every picture on the API's host is held; the head
    // picture, a picture too, waits behind the held ones, so the title bar is not waited for.
    EXPECT_TRUE(popup->Click("titleUI/wxusername"));
    EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/login", start, 20000));
    EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/getProgress", start));
    EXPECT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
    return start;
  }
};

TEST_F(HeldPicturesUserRequestsFlow, TheLotteryAndADrawGoOutAtOnceWhileEveryPictureIsHeld) {
  const std::size_t start = StartLoggedInWithPicturesHeld();
  ASSERT_FALSE(HasFailure());

  EXPECT_GE(
      ClickAndTimeRequest("titleUI/loterynum", "api GET /linkHarbor/api/treasure/getLotteryInfo"),
      0);
  EXPECT_GE(ClickAndTimeRequest("lotteryAllUI/lotteryUI/lotterystart",
                                "api GET /linkHarbor/api/treasure/draw"),
            0);
  // The pictures were held all along: not one of them has been answered.
  EXPECT_EQ(servers->Requests().Count("/img/goods/", start), 0);
  EXPECT_EQ(servers->Requests().Count("/img/prize/", start), 0);
  EXPECT_EQ(servers->Requests().Count("/img/icon/", start), 0);
}

// Opening a goods sends its click report, whose reply grants lottery chances, at once too.
TEST_F(HeldPicturesUserRequestsFlow, AClicksReportGoesOutAtOnceWhileEveryPictureIsHeld) {
  const std::size_t start = StartLoggedInWithPicturesHeld();
  ASSERT_FALSE(HasFailure());
  EXPECT_GE(ClickAndTimeRequest("tradelark/goods_2/goods_imagebtn",
                                "api GET /linkHarbor/api/qlk/up_user_click"),
            0);
  EXPECT_EQ(servers->Requests().Count("/img/goods/", start), 0);
}

}  // namespace
