// The real program against a stand-in that holds some of its requests until the test lets them
// go, while the user goes on: what the user asks for still reaches the server at once. With
// every thumbnail and prize picture held on the API's own host, as small deployments serve them,
// the chance badge's lottery request, the start button's draw and a goods' click report go out;
// with the click reports of eight goods held, the chance badge's lottery request goes out, and
// the click reports follow in the order the goods were opened once they are let go.

#include <string>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "support/Reaper.h"

namespace {

constexpr char kApi[] = "api GET /linkHarbor/api/";

std::string GoodsCell(int n) { return "tradelark/goods_" + std::to_string(n); }

class HeldPicturesUserRequestsFlow : public PopupFlow {
 protected:
  // Clicks the control and waits for the request to reach the stand-in; what the stand-in holds
  // stays held meanwhile, so a request queued behind it never comes.
  bool ClickAndAwaitRequest(const std::string& control, const std::string& request) {
    const std::size_t mark = servers->Requests().Mark();
    return popup->Click(control) &&
           servers->Requests().WaitFor(kApi + request, mark, kReaperMs).has_value();
  }

  // Starts the program with the requests of those names held and logs in; the mark of the
  // requests from before the login.
  std::size_t StartLoggedInHolding(const std::vector<std::string>& held) {
    std::vector<std::string> script = QuickLogin();
    script.insert(script.end(), {"goodsCount=100", "chances=3"});
    for (const std::string& name : held) script.push_back("hold." + name + "=1");
    StartProgram(script);
    if (HasFatalFailure()) return 0;
    const std::size_t start = servers->Requests().Mark();
    // The QR login's steps go out whatever is held; the head picture, a picture too, may wait
    // behind held ones, so the title bar is not waited for.
    EXPECT_TRUE(popup->Click("titleUI/wxusername"));
    EXPECT_TRUE(servers->Requests().WaitFor(kApi + std::string("user/login"), start));
    EXPECT_TRUE(servers->Requests().WaitFor(kApi + std::string("user/getProgress"), start));
    EXPECT_TRUE(Shows("titleUI/loterynum", "title/抽奖正常.png", 1, 1));
    return start;
  }

  // Opens the goods' detail from its cell (1 to 6 of the page shown) and closes it again. The
  // thumbnail is not waited for: a picture may wait for its turn behind the user's requests.
  void OpenAndClose(int cell) {
    ASSERT_TRUE(popup->Click(GoodsCell(cell) + "/goods_imagebtn"));
    ASSERT_TRUE(WaitUntil([&] { return Veiled(); })) << "the detail of cell " << cell;
    ASSERT_TRUE(popup->Click("TradelarkDetailInfo/closeDetailBtn"));
    ASSERT_TRUE(WaitUntil([&] { return !Veiled(); })) << "the detail of cell " << cell;
  }
};

TEST_F(HeldPicturesUserRequestsFlow, TheLotteryAndADrawGoOutAtOnceWhileEveryPictureIsHeld) {
  const std::size_t start = StartLoggedInHolding({"goods_picture", "prize_picture"});
  ASSERT_FALSE(HasFailure());

  EXPECT_TRUE(ClickAndAwaitRequest("titleUI/loterynum", "treasure/getLotteryInfo"));
  EXPECT_TRUE(ClickAndAwaitRequest("lotteryAllUI/lotteryUI/lotterystart", "treasure/draw"));
  // The pictures were held all along: not one of them has been answered.
  EXPECT_EQ(servers->Requests().Count("/img/goods/", start), 0);
  EXPECT_EQ(servers->Requests().Count("/img/prize/", start), 0);
  EXPECT_EQ(servers->Requests().Count("/img/icon/", start), 0);
  EXPECT_GT(servers->Taken("goods_picture"), 0);
}

// Opening a goods sends its click report, whose reply grants lottery chances, at once too.
TEST_F(HeldPicturesUserRequestsFlow, AClicksReportGoesOutAtOnceWhileEveryPictureIsHeld) {
  const std::size_t start = StartLoggedInHolding({"goods_picture", "prize_picture"});
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(ClickAndAwaitRequest(GoodsCell(2) + "/goods_imagebtn", "qlk/up_user_click"));
  EXPECT_EQ(servers->Requests().Count("/img/goods/", start), 0);
}

// A server that holds the click reports holds one of them, never the user's next request; the
// others wait in the program and go out in order once the server answers.
TEST_F(HeldPicturesUserRequestsFlow, TheLotteryGoesOutAtOnceWhileEightClickReportsAreHeld) {
  const std::size_t start = StartLoggedInHolding({"up_user_click"});
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitForColour(GoodsCell(6) + "/goods_image", GoodsPictureColour(5)));
  std::vector<std::string> opened;
  for (int index = 0; index < 8; ++index) {
    if (index == 6) {
      ASSERT_TRUE(popup->Click("tradelark/next_page"));
    }
    ASSERT_NO_FATAL_FAILURE(OpenAndClose(index % 6 + 1));
    opened.push_back(servers->ListedGoods(index)["goods_id"].asString());
  }
  ASSERT_TRUE(WaitUntil([&] { return servers->Taken("up_user_click") > 0; }));

  EXPECT_TRUE(ClickAndAwaitRequest("titleUI/loterynum", "treasure/getLotteryInfo"));
  EXPECT_EQ(servers->Taken("up_user_click"), 1)
      << "one click report held, the others waiting their turn";
  EXPECT_EQ(servers->Requests().Count("up_user_click", start), 0);

  ASSERT_TRUE(servers->Control("hold.up_user_click=0"));
  ASSERT_TRUE(
      WaitUntil([&] { return servers->Requests().Count("up_user_click", start) == 8; }, kReaperMs));
  std::vector<std::string> reported;
  for (const std::string& target : servers->Arrivals("up_user_click")) {
    const std::string id = target.substr(target.find("goods_id=") + 9);
    reported.push_back(id.substr(0, id.find('&')));
  }
  EXPECT_EQ(reported, opened);
}

}  // namespace
