// Paging: the cells of a page, the five page buttons, the paging clicks, the thumbnails and the
// report of the goods shown.

#include <gtest/gtest.h>

#include <string>

#include "GoodsPageFixture.h"
#include "duilib/CButtonUI.h"
#include "support/MessagePump.h"

namespace goods_test {
namespace {

// The expected target of a show report: ids from firstId on, joined by commas with none trailing,
// e.g. firstId 5 and count 3 give goods_ids=5,6,7.
std::string ShowReport(std::int64_t firstId, int count) {
  std::string ids;
  for (int i = 0; i < count; ++i) ids += (i ? "," : "") + std::to_string(firstId + i);
  return "/linkHarbor/api/qlk/up_goods_show?goods_ids=" + ids;
}

// The button of the page shown: white on the current-page picture; the others grey, no picture.
void ExpectCurrentButton(const std::vector<CControlUI*>& buttons, int current) {
  for (int n = 1; n <= 5; ++n) {
    auto* button = static_cast<CButtonUI*>(buttons[n - 1]);
    // The tag holds the page number the button shows, so the current page is found by tag, not by
    // button position.
    const bool isCurrent = static_cast<int>(button->GetTag()) == current;
    EXPECT_EQ(button->GetNormalImage(), isCurrent ? u"tradelark/curpage.png" : u"") << n;
    EXPECT_EQ(button->GetTextColor(), isCurrent ? 0xFFFFFFFFu : 0xFF888888u) << n;
  }
}

// 100 goods at six per page make 17 pages, the last holding four. From page 4 the labels keep the
// current page in the middle, until they stop at 13..17. Each next_page click is awaited through
// the show report it causes, so page k has seen exactly k reports.
TEST_F(GoodsPageTest, AHundredGoodsMakeSeventeenPagesWithTheLabelsAroundTheCurrentOne) {
  StartWith("1", MakeGoods(100));
  const std::vector<CControlUI*> buttons = {PageButton(1), PageButton(2), PageButton(3),
                                            PageButton(4), PageButton(5)};
  const std::map<int, std::vector<int>> labels = {
      {1, {1, 2, 3, 4, 5}},      {2, {1, 2, 3, 4, 5}},       {3, {1, 2, 3, 4, 5}},
      {4, {2, 3, 4, 5, 6}},      {15, {13, 14, 15, 16, 17}}, {16, {13, 14, 15, 16, 17}},
      {17, {13, 14, 15, 16, 17}}};
  for (int page = 1; page <= 17; ++page) {
    if (page > 1) {
      Click(Find(u"next_page"));
      WaitForRequests("up_goods_show", page);
    }
    if (!labels.count(page)) continue;
    EXPECT_EQ(Labels(), labels.at(page)) << "page " << page;
    ExpectCurrentButton(buttons, page);
  }
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"商品97", "商品98", "商品99", "商品100"}));
  EXPECT_FALSE(Cell(5)->IsVisible());
  EXPECT_FALSE(Cell(6)->IsVisible());
  // The last page reports the four ids from idBase+96 on, i.e. goods 97 to 100.
  EXPECT_EQ(server.Requests("up_goods_show").back(), ShowReport(idBase + 96, 4));
  // The last page: next changes nothing.
  Click(Find(u"next_page"));
  Settle();
  // Still 17 reports: one per page and none for the click that went nowhere.
  EXPECT_EQ(server.Count("up_goods_show"), 17u);
}

// With 12 goods, page 1 reports idBase..idBase+5 and page 2 reports idBase+6..idBase+11.
TEST_F(GoodsPageTest, AFullSecondPageFillsEveryCellAndReportsSixIds) {
  StartWith("1", MakeGoods(12));
  EXPECT_EQ(server.Requests("up_goods_show").front(), ShowReport(idBase, 6));
  Click(PageButton(2));
  WaitForRequests("up_goods_show", 2);
  EXPECT_EQ(ShownNames(),
            (std::vector<std::string>{"商品7", "商品8", "商品9", "商品10", "商品11", "商品12"}));
  EXPECT_EQ(server.Requests("up_goods_show").back(), ShowReport(idBase + 6, 6));
}

// 13 goods make three pages, yet the five labels stay 1..5 although pages 4 and 5 hold no goods.
TEST_F(GoodsPageTest, WithFewerThanFivePagesTheLabelsStartAtOneAndPagesPastTheListAreEmpty) {
  StartWith("1", MakeGoods(13));
  for (int page = 2; page <= 3; ++page) {
    Click(Find(u"next_page"));
    WaitForRequests("up_goods_show", page);
    EXPECT_EQ(Labels(), (std::vector<int>{1, 2, 3, 4, 5})) << "page " << page;
  }
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"商品13"}));

  // Page 5 lies past the list: no cell, no report, and the labels still start at 1.
  Click(PageButton(5));
  Settle();
  EXPECT_TRUE(ShownNames().empty());
  EXPECT_EQ(Labels(), (std::vector<int>{1, 2, 3, 4, 5}));
  Click(Find(u"last_page"));
  Settle();
  EXPECT_TRUE(ShownNames().empty());
  // Three reports, for pages 1, 2 and 3; neither empty page added one.
  EXPECT_EQ(server.Count("up_goods_show"), 3u);
  Click(PageButton(1));
  // Going back to page 1 reports its goods again, the fourth report.
  WaitForRequests("up_goods_show", 4);
  EXPECT_EQ(ShownNames().front(), "商品1");

  // No goods at all: page 1 shows nothing and nothing is reported.
  ServeList("2", {});
  // The refresh brings the empty list; a click on page 3 afterwards leaves the report count at
  // four.
  Refresh();
  EXPECT_TRUE(ShownNames().empty());
  EXPECT_EQ(Labels(), (std::vector<int>{1, 2, 3, 4, 5}));
  Click(PageButton(3));
  Settle();
  EXPECT_TRUE(ShownNames().empty());
  EXPECT_EQ(server.Count("up_goods_show"), 4u);
}

// Which paging clicks the page takes as its own: the window hides its menu on those.
TEST_F(GoodsPageTest, PagingClicksTellTheWindowWhetherTheyWereThePages) {
  // Each row names a sender, whether the page handles the click, and the first goods shown after
  // it.
  StartWith("1", MakeGoods(13));
  const struct {
    const char16_t* sender;
    bool handled;
    const char* firstShown;
  } clicks[] = {
      {u"last_page", true, "商品1"},    // on page 1: nothing
      {u"next_page", true, "商品7"},    //
      {u"page_3", true, "商品13"},      //
      {u"next_page", true, "商品13"},   // on the last page: nothing
      {u"first_page", false, "商品1"},  //
      {u"first_page", false, "商品1"},  // on page 1: nothing
      {u"tradelark_netstatus", false, "商品1"},
  };
  CControlUI* menu = Find(u"prizelistUI");
  for (const auto& click : clicks) {
    menu->SetVisible(true);
    Click(Find(click.sender));
    Settle();
    // The menu is shown before each click and hidden by a handled one, so a visible menu means not
    // handled. The sender's length tells which row failed.
    EXPECT_EQ(menu->IsVisible(), !click.handled) << std::u16string(click.sender).size();
    EXPECT_EQ(ShownNames().front(), click.firstShown);
  }
}

// A cell's text is changed by hand, so a refill on clicking the current page would show as the
// text going back.
TEST_F(GoodsPageTest, TheCurrentPagesButtonChangesNothing) {
  StartWith("1", MakeGoods(8));
  WaitForRequests("up_goods_show", 1);
  Cell(1, u"goods_info")->SetText(u"changed");
  Click(PageButton(1));
  Settle();
  EXPECT_EQ(Text(Cell(1, u"goods_info")), "changed") << "no cell filled again";
  EXPECT_EQ(server.Count("up_goods_show"), 1u);
}

// Picture index 1 fails once, so cell 2 keeps the loading mark while goods 1 shows its saved file.
// A turn to page 2 and back shows goods 1 from the file without a request and fetches goods 2 a
// second time.
TEST_F(GoodsPageTest, ASavedPictureShowsAgainWithoutADownloadAndAFailedOneIsTriedAgain) {
  server.FailPictureOnce(1);
  StartWith("1", MakeGoods(8));
  EXPECT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(0));
  EXPECT_EQ(Image(Cell(2, u"goods_image")), "tradelark/imageloading.png");
  EXPECT_EQ(server.PictureRequests(0), 1);

  Click(Find(u"next_page"));
  Settle();
  Click(Find(u"last_page"));
  Settle();
  EXPECT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(0)) << "at once";
  EXPECT_EQ(server.PictureRequests(0), 1) << "no second download";
  EXPECT_EQ(server.PictureRequests(1), 2) << "the failed one is fetched again";
  EXPECT_EQ(Image(Cell(2, u"goods_image")), ThumbPath(1));
}

// Pictures 0 and 7 are held. After next_page, cell 1 shows goods 7, so the late release of picture
// 0 must leave that cell alone.
TEST_F(GoodsPageTest, ALatePictureIsKeptForItsGoodsAndLeavesOtherCellsAlone) {
  server.HoldPicture(0);
  server.HoldPicture(7);
  StartWith("1", MakeGoods(8));
  Click(Find(u"next_page"));
  Settle();
  ASSERT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(6));

  server.ReleasePicture(0);
  Settle();
  EXPECT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(6)) << "the cell shows goods 7 now";

  // The detail of goods 8 waits for its picture; it lands there and the loading mark goes.
  Click(Cell(2, u"goods_info"));
  EXPECT_TRUE(Detail(u"loading")->IsVisible());
  EXPECT_EQ(Image(Detail(u"BigPNG")), "");
  server.ReleasePicture(7);
  Settle();
  EXPECT_EQ(Image(Detail(u"BigPNG")), ThumbPath(7));
  EXPECT_FALSE(Detail(u"loading")->IsVisible());
  EXPECT_EQ(Image(Cell(2, u"goods_image")), ThumbPath(7));

  Click(Detail(u"closeDetailBtn"));
  Click(Find(u"first_page"));
  Settle();
  EXPECT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(0));
  // Back on page 1, goods 1 shows the picture kept from the late answer, with no second fetch.
  EXPECT_EQ(server.PictureRequests(0), 1);
}

// All 12 pictures are held while pages turn 40 times. No picture may be asked for twice while its
// first request is still held.
TEST_F(GoodsPageTest, PageTurnsWhilePicturesAreHeldFetchEachPictureOnce) {
  for (int i = 0; i < 12; ++i) server.HoldPicture(i);
  StartWith("1", MakeGoods(12));
  for (int turn = 0; turn < 40; ++turn) {
    Click(Find(turn % 2 ? u"last_page" : u"next_page"));
    Settle();
    for (int i = 0; i < 12; ++i)
      ASSERT_LE(server.PictureRequests(i), 1) << "goods " << i + 1 << ", turn " << turn + 1;
  }

  server.ReleaseAll();
  // Every picture must have been asked for before the counts are checked, since requests of both
  // pages may still be arriving.
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < 12; ++i)
      if (!server.PictureRequests(i)) return false;
    return true;
  }));
  Settle();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(server.PictureRequests(i), 1) << "goods " << i + 1;
  // Each lands where its goods is in view; the others are kept for when they are.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(Image(Cell(n, u"goods_image")), ThumbPath(n - 1)) << n;
  Click(Find(u"next_page"));
  Settle();
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(Image(Cell(n, u"goods_image")), ThumbPath(n + 5)) << n;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(server.PictureRequests(i), 1) << "goods " << i + 1;
}

// Group prices 12900 and 5 give texts of different widths. Each strike line must match its own
// text's width and start one pixel right of it.
TEST_F(GoodsPageTest, TheStrikeThroughIsAsWideAsTheFullPrice) {
  std::vector<ListedGoods> goods = MakeGoods(2);
  goods[0].groupPrice = 12900;
  goods[1].groupPrice = 5;
  StartWith("1", goods);
  for (int n = 1; n <= 2; ++n) {
    auto* price = static_cast<CLabelUI*>(Cell(n, u"org_price"));
    CControlUI* line = Cell(n, u"org_pricebk");
    EXPECT_EQ(line->GetWidth(), price->GetTextSize().cx) << n;
    EXPECT_GT(line->GetWidth(), 0) << n;
    EXPECT_EQ(line->GetPos().left, price->GetPos().left + 1) << "left edge as laid out";
  }
  EXPECT_GT(Cell(1, u"org_pricebk")->GetWidth(), Cell(2, u"org_pricebk")->GetWidth());
}

// A new list under a new picture version reuses 1.png. The pixel at the middle of cell 1's image
// shows whether the new content is painted or an image cached under the same path.
TEST_F(GoodsPageTest, ANewListReusesTheFileNamesAndShowsItsOwnPictures) {
  StartWith("1", MakeGoods(2));
  const RECT image = Cell(1, u"goods_image")->GetPos();
  const int x = (image.left + image.right) / 2, y = (image.top + image.bottom) / 2;
  EXPECT_EQ(PaintedPixel(x, y), PictureColour(0, "1"));

  server.SetPictureVersion("2");
  ServeList("2", MakeGoods(2, "新品"));
  Refresh();
  EXPECT_EQ(Image(Cell(1, u"goods_image")), ThumbPath(0)) << "the same 1.png";
  // Two requests for index 0, one for each list.
  EXPECT_EQ(server.PictureRequests(0), 2);
  EXPECT_EQ(PaintedPixel(x, y), PictureColour(0, "2")) << "its new content, not the cached one";
}

}  // namespace
}  // namespace goods_test
