// The goods list: the first request, the retry without network, the 30-minute refresh, the
// list's version, and replies the page must not read.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "GoodsPageFixture.h"
#include "pages/CGoodsPage.h"
#include "support/MessagePump.h"
#include "support/ScopedCodePage.h"

namespace goods_test {
namespace {

const char kListPath[] = "/linkHarbor/api/qlk/query_goods_list";

// A request with no version sends an empty timestamp; once a list has been read, requests carry
// that list's version.
std::string ListRequest(const std::string& timestamp) {
  return std::string(kListPath) + "?pageIndex=1&pageSize=100&timestamp=" + timestamp;
}

TEST(GoodsPriceTest, HundredthsBecomeYuanWithTwoDecimals) {
  const struct {
    std::uint32_t amount;
    const char* text;
  } cases[] = {{1990, "¥19.90"}, {2990, "¥29.90"},   {5, "¥0.05"},
               {0, "¥0.00"},     {12900, "¥129.00"}, {2147483647u, "¥21474836.47"}};
  for (const auto& c : cases) EXPECT_EQ(CGoodsPage::FormatPrice(c.amount), c.text) << c.amount;
  // The sign follows the thread's page: GBK has no yen sign of this code point.
  {
    ScopedCodePage gbk(936, 936);
    EXPECT_EQ(CGoodsPage::FormatPrice(1990), "?19.90");
  }
  // Once the scope ends, the thread's original page is back and so is the yen sign.
  EXPECT_EQ(CGoodsPage::FormatPrice(1990), "¥19.90");
}

TEST_F(GoodsPageTest, WithoutNetworkTheNoNetworkPictureShowsAndTheListIsAskedEveryThreeMinutes) {
  StartWithReply([&] { server.FailList(); });
  EXPECT_TRUE(Find(u"tradelark_tips")->IsVisible());
  EXPECT_EQ(Image(Find(u"tradelark_netstatus")), "tradelark/nointernet.png");

  // One second short of the retry interval only the first request has gone out; 1100 ms more
  // crosses the interval by 100 ms.
  Advance(CGoodsPage::kRetryIntervalMs - 1000);
  EXPECT_EQ(server.Count("query_goods_list"), 1u);
  Advance(1100);
  WaitForRequests("query_goods_list", 2);
  // The third request comes one full retry interval after the second.
  Advance(CGoodsPage::kRetryIntervalMs + 1);
  WaitForRequests("query_goods_list", 3);

  // A click on the picture asks at once, and the picture stays.
  Click(Find(u"tradelark_netstatus"));
  WaitForRequests("query_goods_list", 4);
  EXPECT_EQ(Image(Find(u"tradelark_netstatus")), "tradelark/nointernet.png");
  EXPECT_TRUE(Find(u"tradelark_tips")->IsVisible());
  // All four requests carry an empty timestamp because no list was ever read.
  EXPECT_EQ(server.Requests("query_goods_list"), std::vector<std::string>(4, ListRequest("")));
}

TEST_F(GoodsPageTest, RefreshClicksWhileTheListIsInFlightSendNoOtherRequest) {
  StartWithReply([&] {
    // The reply to the first request is held, so that request stays in flight.
    server.HoldList();
    ServeList("1", MakeGoods(3));
  });
  CControlUI* menu = Find(u"prizelistUI");
  for (int click = 0; click < 30; ++click) {
    menu->SetVisible(true);
    Click(Find(u"tradelark_netstatus"));
    Settle();
    // While the list is in flight the page leaves the click alone, so the menu stays visible.
    EXPECT_TRUE(menu->IsVisible()) << "the click is not the page's";
    ASSERT_EQ(server.Count("query_goods_list"), 1u) << "click " << click + 1;
  }

  server.ReleaseList();
  // The list has been read once the first cell shows 商品1.
  ASSERT_TRUE(PumpUntil([&] { return Text(Cell(1, u"goods_info")) == "商品1"; }));
  Click(Find(u"tradelark_netstatus"));
  WaitForRequests("query_goods_list", 2);
  // The first request after the list carries its version "1".
  EXPECT_EQ(server.Requests("query_goods_list").back(), ListRequest("1"));
}

// Replies that read no list as the first reply: the overlay goes, the cells stay as the layout
// made them, and the next request comes with the 30-minute refresh.
class FirstReplyTest : public GoodsPageTest, public testing::WithParamInterface<const char*> {};

TEST_P(FirstReplyTest, HidesTheOverlayReadsNoListAndRefreshesInThirtyMinutes) {
  StartWithReply([&] { server.ReplyList(GetParam()); });
  EXPECT_FALSE(Find(u"tradelark_tips")->IsVisible());
  for (int n = 1; n <= 6; ++n) {
    EXPECT_TRUE(Cell(n)->IsVisible()) << n;
    // 14.90 is the price the layout puts in each cell; no list has replaced it.
    EXPECT_EQ(Text(Cell(n, u"cur_price")), "14.90") << n;
  }
  EXPECT_EQ(Labels(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(server.Count("up_goods_show"), 0u);

  // Nothing goes out past the retry interval, nor a second before the refresh.
  Advance(CGoodsPage::kRetryIntervalMs + 1000);
  Advance(CGoodsPage::kRefreshIntervalMs - CGoodsPage::kRetryIntervalMs - 2000);
  EXPECT_EQ(server.Count("query_goods_list"), 1u);
  // 1100 ms more crosses the refresh by 100 ms.
  Advance(1100);
  WaitForRequests("query_goods_list", 2);
  // The timestamp is still empty, even after a reply that named version "9", because that reply
  // was not read.
  EXPECT_EQ(server.Requests("query_goods_list").back(), ListRequest(""));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FirstReplyTest,
    testing::Values(R"({"errcode":-1,"errmsg":"busy","result":{"timestamp":"9","list":[]}})",
                    R"({"result":{"timestamp":"","list":[{"goods_id":1,"goods_name":"x"}]}})",
                    "<html>502 Bad Gateway</html>"));

TEST_F(GoodsPageTest, AListIsReadWithItsPricesAndTheNextRequestCarriesItsVersion) {
  std::vector<ListedGoods> goods = MakeGoods(3);
  goods[0].groupPrice = 2990;
  goods[0].discountPrice = 1990;
  StartWith("123", goods);
  EXPECT_FALSE(Find(u"tradelark_tips")->IsVisible());
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"商品1", "商品2", "商品3"}));
  EXPECT_EQ(Text(Cell(1, u"org_price")), "¥29.90");
  EXPECT_EQ(Text(Cell(1, u"cur_price")), "¥19.90");
  EXPECT_EQ(server.Requests("query_goods_list").front(), ListRequest(""));

  Refresh();
  // The refresh sends the version of the list just read.
  EXPECT_EQ(server.Requests("query_goods_list").back(), ListRequest("123"));
}

TEST_F(GoodsPageTest, AVersionThatWouldBreakTheRequestGoesOutEscaped) {
  const struct {
    const char* timestamp;
    const char* sent;
  } cases[] = {{"1700000000000", "1700000000000"},
               {"v2.1_a-b~c", "v2.1_a-b~c"},
               {"a b#c\td", "a%20b%23c%09d"}};
  StartWith("first", MakeGoods(1));
  for (const auto& c : cases) {
    // The first refresh reads the list with the new version; only the second sends a request that
    // carries it.
    ServeList(c.timestamp, MakeGoods(1));
    Refresh();
    Refresh();
    EXPECT_EQ(server.Requests("query_goods_list").back(), ListRequest(c.sent)) << c.timestamp;
  }
}

TEST_F(GoodsPageTest, TheSameVersionChangesNothingAndKeepsTheThirtyMinutePeriod) {
  // 13 goods make pages of 6, 6 and 1; page 2 shows goods 7 to 12.
  StartWith("7", MakeGoods(13));
  Click(PageButton(2));
  // Two show reports have been sent, one for page 1 at start and one for page 2.
  WaitForRequests("up_goods_show", 2);
  // The same version "7" with new names is ignored: names, page and reports stay as they were.
  ServeList("7", MakeGoods(13, "新品"));
  Refresh();
  EXPECT_EQ(ShownNames(),
            (std::vector<std::string>{"商品7", "商品8", "商品9", "商品10", "商品11", "商品12"}));
  EXPECT_EQ(server.Count("up_goods_show"), 2u);
  Refresh();
  // Three list requests: the first one and one for each refresh.
  EXPECT_EQ(server.Count("query_goods_list"), 3u);
}

TEST_F(GoodsPageTest, ANewVersionReplacesTheListAndShowsPageOne) {
  StartWith("1", MakeGoods(40));
  Click(PageButton(4));
  Settle();
  // Page 4 starts at goods (4 - 1) * 6 + 1 = 19.
  ASSERT_EQ(ShownNames().front(), "商品19");

  ServeList("2", MakeGoods(13, "新品"));
  Refresh();
  EXPECT_EQ(ShownNames(),
            (std::vector<std::string>{"新品1", "新品2", "新品3", "新品4", "新品5", "新品6"}));
  EXPECT_EQ(Labels(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Image(PageButton(1)), "") << "the normal image is the button's own";
  // Three pages now: next stops at page 3.
  for (int i = 0; i < 4; ++i) Click(Find(u"next_page"));
  Settle();
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"新品13"}));

  // Page 1 current already: it is drawn again with the new goods.
  Click(Find(u"first_page"));
  ServeList("3", MakeGoods(2, "再新"));
  Refresh();
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"再新1", "再新2"}));
  // The show report lists the ids of both goods now on page 1, joined by a comma.
  EXPECT_EQ(server.Requests("up_goods_show").back(),
            "/linkHarbor/api/qlk/up_goods_show?goods_ids=" + std::to_string(idBase) + "," +
                std::to_string(idBase + 1));
}

TEST_F(GoodsPageTest, AFailureWhileAListIsHeldChangesNothing) {
  StartWith("1", MakeGoods(8));
  server.FailList();
  Refresh();
  // A failed refresh keeps the held list and does not bring back the overlay.
  EXPECT_FALSE(Find(u"tradelark_tips")->IsVisible());
  EXPECT_EQ(ShownNames().size(), 6u);
  // Still the 30-minute period, not the 3-minute retry.
  Advance(CGoodsPage::kRetryIntervalMs + 1000);
  // After more than the retry interval only two requests have gone out.
  EXPECT_EQ(server.Count("query_goods_list"), 2u);
  Refresh();
  EXPECT_EQ(server.Count("query_goods_list"), 3u);
}

TEST_F(GoodsPageTest, ThePageCountFollowsTheNumberOfGoods) {
  const struct {
    int goods;
    std::vector<std::string> lastPage;
  } cases[] = {
      {13, {"商品13"}}, {12, {"商品7", "商品8", "商品9", "商品10", "商品11", "商品12"}}, {0, {}}};
  // Each case then serves a new version, 1, 2 and 3, so every list replaces the one before.
  StartWith("0", MakeGoods(1));
  int version = 1;
  for (const auto& c : cases) {
    ServeList(std::to_string(version++), MakeGoods(c.goods));
    Refresh();
    // Four clicks always reach the last page, since no case has more than three pages.
    for (int i = 0; i < 4; ++i) Click(Find(u"next_page"));
    Settle();
    EXPECT_EQ(ShownNames(), c.lastPage) << c.goods << " goods";
  }
}

// Replies with a new version whose members have other types than a goods list: none is read,
// the list held stays usable with its version, and the refresh goes on.
struct HostileReply {
  const char* what;
  std::string body;
};

void PrintTo(const HostileReply& reply, std::ostream* os) { *os << reply.what; }

// For example, member single_url with json true gives
// {"result":{"timestamp":"2","list":[{"goods_id":5,"goods_name":"x","single_url":true}]}}.
std::string WithElementMember(const std::string& member, const std::string& json) {
  return R"({"result":{"timestamp":"2","list":[{"goods_id":5,"goods_name":"x",)"
         "\"" +
         member + "\":" + json + "}]}}";
}

class HostileReplyTest : public GoodsPageTest, public testing::WithParamInterface<HostileReply> {};

TEST_P(HostileReplyTest, LeavesTheHeldListUsable) {
  StartWith("1", MakeGoods(8));
  server.ReplyList(GetParam().body);
  Refresh();
  EXPECT_EQ(ShownNames().front(), "商品1");
  Click(Find(u"next_page"));
  Settle();
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"商品7", "商品8"}));
  Refresh();
  // The next request still carries version "1", so nothing of the reply was taken.
  EXPECT_EQ(server.Requests("query_goods_list").back(), ListRequest("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReplyTest,
    testing::Values(
        HostileReply{"not JSON", "<html>busy</html>"},
        HostileReply{"a cut body", R"({"result":{"timestamp":"2","list":[{"goods_id":)"},
        HostileReply{"a NUL byte",
                     std::string(R"({"result":{"timestamp":"2",)") + '\0' + R"("list":[]}})"},
        HostileReply{"an array", R"([{"result":{"timestamp":"2","list":[]}}])"},
        HostileReply{"a number", "42"},
        HostileReply{"errcode with a list",
                     R"({"errcode":0,"result":{"timestamp":"2","list":[]}})"},
        HostileReply{"result an array", R"({"result":[{"timestamp":"2"}]})"},
        HostileReply{"result a text", R"({"result":"2"})"},
        HostileReply{"timestamp a number", R"({"result":{"timestamp":2,"list":[]}})"},
        HostileReply{"timestamp an object", R"({"result":{"timestamp":{},"list":[]}})"},
        HostileReply{"list an object", R"({"result":{"timestamp":"2","list":{"0":{}}}})"},
        HostileReply{"list a text", R"({"result":{"timestamp":"2","list":"[]"}})"},
        HostileReply{"an element a number", R"({"result":{"timestamp":"2","list":[1]}})"},
        HostileReply{"id a text", WithElementMember("goods_id", R"("12")")},
        HostileReply{"id a fraction", WithElementMember("goods_id", "1.5")},
        HostileReply{"id beyond 64 bits", WithElementMember("goods_id", "18446744073709551615")},
        HostileReply{"name an array", WithElementMember("goods_name", R"(["x"])")},
        HostileReply{"name a number", WithElementMember("goods_name", "7")},
        HostileReply{"picture an object", WithElementMember("goods_thumbnail_url", "{}")},
        HostileReply{"link a bool", WithElementMember("single_url", "true")},
        HostileReply{"big picture a number", WithElementMember("bigimage_url", "1")},
        HostileReply{"group link a number", WithElementMember("group_url", "1")},
        HostileReply{"negative price", WithElementMember("discount_price", "-5")},
        HostileReply{"price a text", WithElementMember("min_group_price", R"("1990")")},
        HostileReply{"price a fraction", WithElementMember("min_group_price", "19.5")},
        HostileReply{"price beyond what shows", WithElementMember("discount_price", "3000000000")}),
    [](const auto& info) {
      std::string name;
      // Every character that is not a letter or digit becomes _, e.g. "a NUL byte" gives
      // a_NUL_byte.
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST_F(GoodsPageTest, LargeRepliesAreReadAndThePageStaysUsable) {
  // 10000 goods are read, and the first page still shows only six.
  StartWith("1", MakeGoods(10000));
  EXPECT_EQ(ShownNames().size(), 6u);
  Click(Find(u"next_page"));
  Settle();
  EXPECT_EQ(ShownNames().front(), "商品7");

  std::vector<ListedGoods> goods = MakeGoods(2);
  // A name of 1 << 20 bytes, 1 MiB, has to be shown whole in the cell.
  goods[0].name = std::string(1 << 20, 'n');
  ServeList("2", goods);
  Refresh();
  EXPECT_EQ(Text(Cell(1, u"goods_info")).size(), 1u << 20);
  EXPECT_EQ(ShownNames().size(), 2u);
  // The page stays usable after the large name: a cell still opens the detail.
  Click(Cell(2, u"goods_info"));
  EXPECT_TRUE(Find(u"TradelarkDetailInfo")->IsVisible());
}

}  // namespace
}  // namespace goods_test
