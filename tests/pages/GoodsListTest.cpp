// The goods list: the first request, the retry without network, the 30-minute refresh, the
// list's version, and replies the page must not read.

#include <gtest/gtest.h>

#include <string>

#include "GoodsPageFixture.h"
#include "pages/CGoodsPage.h"
#include "support/MessagePump.h"

namespace goods_test {
namespace {

const char kListPath[] = "/linkHarbor/api/qlk/query_goods_list";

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
}

TEST_F(GoodsPageTest, WithoutNetworkTheNoNetworkPictureShowsAndTheListIsAskedEveryThreeMinutes) {
  StartWithReply([&] { server.FailList(); });
  EXPECT_TRUE(Find(u"tradelark_tips")->IsVisible());
  EXPECT_EQ(Image(Find(u"tradelark_netstatus")), "tradelark/nointernet.png");

  Advance(CGoodsPage::kRetryIntervalMs - 1000);
  EXPECT_EQ(server.Count("query_goods_list"), 1u);
  Advance(1100);
  WaitForRequests("query_goods_list", 2);
  Advance(CGoodsPage::kRetryIntervalMs);
  WaitForRequests("query_goods_list", 3);

  // A click on the picture asks at once, and the picture stays.
  Click(Find(u"tradelark_netstatus"));
  WaitForRequests("query_goods_list", 4);
  EXPECT_EQ(Image(Find(u"tradelark_netstatus")), "tradelark/nointernet.png");
  EXPECT_TRUE(Find(u"tradelark_tips")->IsVisible());
  EXPECT_EQ(server.Requests("query_goods_list"), std::vector<std::string>(4, ListRequest("")));
}

}  // namespace
}  // namespace goods_test
