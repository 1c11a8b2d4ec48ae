// The goods detail: its picture, texts and QR code, the prompts when it closes, a list replaced
// while it is open, and the shop link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GoodsPageFixture.h"
#include "foundation/CHttpClient.h"
#include "foundation/InstallFolders.h"
#include "foundation/TongjiStore.h"
#include "pages/CGoodsPage.h"
#include "support/MessagePump.h"
#include "support/TempExeFolder.h"

namespace goods_test {
namespace {

namespace fs = std::filesystem;

// Text the tip window is expected to show once a third distinct goods has been viewed while logged
// out; its leading spaces and \r\n are compared byte for byte.
const char kLoginPrompt[] = "   登录后浏览商品可获得抽奖\r\n            是否立即登录";

// Reads the whole file in binary so bitmap bytes come back unchanged; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What a real QR reader makes of a picture file.
std::string DecodeQr(const std::string& path) {
  // zbarimg's output goes to a sibling file with ".decoded" appended, read and then removed.
  const std::string out = path + ".decoded";
  // --raw makes zbarimg print only the payload, without a symbol type prefix; the path is
  // single-quoted for the shell.
  const std::string command = "zbarimg --quiet --raw '" + path + "' > '" + out + "'";
  // A nonzero exit status, such as when no code is found, gives a marker text that no expected
  // payload equals, so the comparison fails rather than the test stopping.
  if (std::system(command.c_str()) != 0) return "<not decoded>";
  std::string text = ReadFile(out);
  fs::remove(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Each test gets its own folder under the system temp folder, named with the process id, created
// before the test and removed with all its contents after it.
class QrCodeTest : public testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("tradelark-qr-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

// A 21x21-module code at 8 pixels a module is 168 pixels a side; pixel (0,0) is the first pixel
// after the header and the code's top-left corner.
TEST_F(QrCodeTest, AVersionOneCodeIsA168PixelTopDownBitmap) {
  const std::string path = (folder / "code.png").string();
  ASSERT_TRUE(CGoodsPage::SaveQrCodeBmp("abc", path));
  const std::string bytes = ReadFile(path);
  // 54 header bytes, then 168 pixels of 3 bytes, giving 504-byte rows that are already a multiple
  // of 4 and so need no padding: 168*504 = 84672 = 192*21*21.
  ASSERT_EQ(bytes.size(), 54u + 192u * 21u * 21u);
  const unsigned char header[54] = {
      'B', 'M', 0xF6, 0x4A, 0x01, 0x00, 0, 0, 0,    0,    54,   0,    0, 0,  // file header
      40,  0,   0,    0,    168,  0,    0, 0, 0x58, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0, 0,
      0,   0,   0,    0,    0,    0,    0, 0, 0,    0,    0,    0,    0, 0, 0,  0, 0, 0, 0, 0};
  // The whole header is compared as raw bytes, so every field must match at once.
  EXPECT_EQ(bytes.substr(0, 54), std::string(reinterpret_cast<const char*>(header), 54));
  // The top-left finder pattern: its corner module dark, the module inside its ring light.
  const auto pixel = [&](int x, int y) {
    // Offset of a pixel's first byte: 54 header bytes, then 504 bytes a row. For example, (8,8) is
    // at 54 + 8*504 + 8*3 = 4110.
    return static_cast<unsigned char>(bytes[54 + y * 168 * 3 + x * 3]);
  };
  EXPECT_EQ(pixel(0, 0), 0x00);
  // (7,7) is still the last pixel of module (0,0) at 8 pixels a module.
  EXPECT_EQ(pixel(7, 7), 0x00);
  // (8,8) is the first pixel of module (1,1), the light ring inside the finder.
  EXPECT_EQ(pixel(8, 8), 0xFF);
  // 8*7 = 56 is module 7, the column just past the finder's seven modules.
  EXPECT_EQ(pixel(8 * 7, 8 * 7), 0xFF) << "the light column after the finder";
  EXPECT_EQ(DecodeQr(path), "abc");
}

// A longer payload with ?, &, = and _ must decode unchanged, so the encoder neither alters nor
// cuts any character.
TEST_F(QrCodeTest, ALinkDecodesBackExactly) {
  const std::string link =
      "https://shop.example/goods?goods_id=9100000000001&pid=8_1&cpsSign=CE8_"
      "0123456789abcdef0123456789abcdef";
  const std::string path = (folder / "code.png").string();
  ASSERT_TRUE(CGoodsPage::SaveQrCodeBmp(link, path));
  EXPECT_EQ(DecodeQr(path), link);
}

// Each case has to return false: empty text, text too long for the largest code, a missing parent
// folder, and a path that is itself a folder.
TEST_F(QrCodeTest, NoFileWrittenWholeIsFalse) {
  const struct {
    const char* what;
    std::string text;
    std::string path;
  } cases[] = {
      {"no text", "", (folder / "a.png").string()},
      {"too long for any code", std::string(4000, 'x'), (folder / "b.png").string()},
      {"a folder that is not there", "abc", (folder / "none" / "c.png").string()},
      {"a folder in place of the file", "abc", folder.string()},
  };
  // c.what names the failing case in the message.
  for (const auto& c : cases) EXPECT_FALSE(CGoodsPage::SaveQrCodeBmp(c.text, c.path)) << c.what;
}

TEST_F(GoodsPageTest, TheDetailShowsTheGoodsWithItsPictureTextsAndCode) {
  std::vector<ListedGoods> goods = MakeGoods(3);
  // Prices are in hundredths of a yuan: 2990 shows as ¥29.90 and 1990 as ¥19.90.
  goods[1].groupPrice = 2990;
  goods[1].discountPrice = 1990;
  StartWith("1", goods);
  // Cell 2 shows goods index 1, so the detail is expected to show goods[1] and ThumbPath(1).
  Click(Cell(2, u"goods_imagebtn"));
  EXPECT_TRUE(Find(u"TradelarkDetailInfo")->IsVisible());
  // The picture is saved already: it shows at once, above the loading mark.
  EXPECT_EQ(Image(Detail(u"BigPNG")), ThumbPath(1));
  EXPECT_TRUE(Detail(u"loading")->IsVisible());
  // The detail's name carries eight leading spaces.
  EXPECT_EQ(Text(Detail(u"GoodsDetailName")), "        商品2");
  EXPECT_EQ(Text(Detail(u"OrgPrice")), "¥29.90");
  EXPECT_EQ(Text(Detail(u"CurPrice")), "¥19.90");
  const std::string code = GetBigImageFolder() + "code.png";
  EXPECT_EQ(Image(Detail(u"QRCode")), code);
  // The saved code has to decode to the goods' singleUrl, not to any other of its links.
  EXPECT_EQ(DecodeQr(code), goods[1].singleUrl);
  EXPECT_EQ(server.Count("up_user_click"), 0u) << "logged out: no click report";
  // The prize menu stays hidden while the detail opens.
  EXPECT_FALSE(Find(u"prizelistUI")->IsVisible());

  Click(Detail(u"closeDetailBtn"));
  EXPECT_FALSE(Find(u"TradelarkDetailInfo")->IsVisible());
  // After closing, the picture control's tag is all ones, the value of -1 cast to UINT_PTR.
  EXPECT_EQ(Detail(u"BigPNG")->GetTag(), static_cast<UINT_PTR>(-1));
}

TEST_F(GoodsPageTest, ADetailWithoutASavedPictureFetchesItAndThenHidesTheLoadingMark) {
  // The first request for picture 0 fails, so the cell still shows the loading picture when the
  // detail opens and the detail must ask again; the second request is the one counted after
  // Settle.
  server.FailPictureOnce(0);
  StartWith("1", MakeGoods(2));
  ASSERT_EQ(Image(Cell(1, u"goods_image")), "tradelark/imageloading.png");
  Click(Cell(1, u"goods_buy"));
  EXPECT_EQ(Image(Detail(u"BigPNG")), "");
  EXPECT_TRUE(Detail(u"loading")->IsVisible());
  Settle();
  EXPECT_EQ(Image(Detail(u"BigPNG")), ThumbPath(0));
  EXPECT_FALSE(Detail(u"loading")->IsVisible());
  EXPECT_EQ(server.PictureRequests(0), 2);
}

TEST_F(GoodsPageTest, OpeningOneGoodsAndThenAnotherShowsTheOthersCode) {
  const std::vector<ListedGoods> goods = MakeGoods(2);
  StartWith("1", goods);
  // The code's rectangle is read before any detail opens and is used for both goods.
  const RECT code = Detail(u"QRCode")->GetPos();
  std::vector<std::uint32_t> painted;
  for (int n = 1; n <= 2; ++n) {
    Click(Cell(n, u"goods_info"));
    EXPECT_EQ(DecodeQr(GetBigImageFolder() + "code.png"), goods[n - 1].singleUrl);
    const std::vector<std::uint32_t> window = PaintedWindow();
    std::uint32_t sum = 0;
    // A rolling sum over every third pixel in both directions; unsigned overflow wraps, so equal
    // pictures always give equal sums.
    for (int y = code.top; y < code.bottom; y += 3)
      for (int x = code.left; x < code.right; x += 3) sum = sum * 31 + window[y * kWindowWidth + x];
    painted.push_back(sum);
    Click(Detail(u"closeDetailBtn"));
  }
  // Codes for different links differ in their modules, so different sums show the second file was
  // read and painted again.
  EXPECT_NE(painted[0], painted[1]) << "the second code is painted, not the first one cached";
}

TEST_F(GoodsPageTest, ACodeThatCannotBeSavedShowsTheLoadingPicture) {
  StartWith("1", MakeGoods(1));
  // A file where the picture folder should be: the code cannot be written.
  fs::remove_all(GetBigImageFolder());
  // The file is written at the picture folder's relative path inside the exe folder, so creating
  // the code file fails while the rest of the detail still fills in.
  m_folder.Write("resource/lottery/tradelark_big", "not a folder");
  Click(Cell(1, u"goods_info"));
  EXPECT_EQ(Image(Detail(u"QRCode")), "tradelark/imageloading.png");
  EXPECT_EQ(Text(Detail(u"GoodsDetailName")), "        商品1");
}

TEST_F(GoodsPageTest, LoggedOutTheThirdGoodsViewedPromptsTheLogin) {
  // The set lives as long as the process; other tests have viewed goods before.
  CGoodsPage::ViewedGoods().clear();
  StartWith("1", MakeGoods(3));
  CControlUI* tips = Find(u"CommonmengchengUI");
  // Each view opens a goods and closes it again; the prompt is checked only after a close.
  const auto view = [&](int n) {
    Click(Cell(n, u"goods_info"));
    Click(Detail(u"closeDetailBtn"));
  };
  view(1);
  view(2);
  view(1);
  // Goods 1 viewed twice leaves two distinct goods viewed, one short of the prompt.
  EXPECT_FALSE(tips->IsVisible()) << "two goods, one of them twice";
  view(3);
  EXPECT_TRUE(tips->IsVisible());
  EXPECT_EQ(Text(Find(u"CommonTipsmsg")), kLoginPrompt);
  // The tips are hidden so that the next close has to show them again.
  tips->SetVisible(false);
  view(1);
  EXPECT_TRUE(tips->IsVisible()) << "and at every later close";
  // Cell n shows id idBase + n - 1, so the third cell's goods is idBase + 2.
  EXPECT_EQ(CGoodsPage::ViewedGoods().count(idBase + 2), 1u);
}

TEST_F(GoodsPageTest, TheSameGoodsViewedThreeTimesCountsOnce) {
  CGoodsPage::ViewedGoods().clear();
  StartWith("1", MakeGoods(1));
  for (int i = 0; i < 3; ++i) {
    Click(Cell(1, u"goods_info"));
    Click(Detail(u"closeDetailBtn"));
  }
  EXPECT_FALSE(Find(u"CommonmengchengUI")->IsVisible());
}

TEST_F(GoodsPageTest, AListReplacedWhileTheDetailIsOpenLeavesTheDetailWithItsGoods) {
  StartWith("1", MakeGoods(6));
  // Cell 4 shows goods index 3.
  Click(Cell(4, u"goods_info"));
  ASSERT_EQ(Image(Detail(u"BigPNG")), ThumbPath(3));

  // The new list has another goods at that index, and not the one shown.
  std::vector<ListedGoods> others = MakeGoods(6, "新品");
  // Shifting every id by 50000 leaves no goods in common with the first list.
  for (ListedGoods& g : others) g.id += 50000;
  server.SetPictureVersion("2");
  ServeList("2", others);
  Refresh();
  // The open detail keeps the name of the goods it showed, although index 3 now holds another
  // goods.
  EXPECT_EQ(Text(Detail(u"GoodsDetailName")), "        商品4");

  Click(Detail(u"closeDetailBtn"));
  // At close, the id counted is the id of the goods that was shown, not the id at its former
  // index.
  EXPECT_EQ(CGoodsPage::ViewedGoods().count(idBase + 3), 1u) << "the goods that was shown";
  EXPECT_EQ(CGoodsPage::ViewedGoods().count(others[3].id), 0u);
}

// Where a new list puts the goods of the open detail, which stood at index 3 with its picture
// saved: at another index of page 1, at an index of page 2 that no cell shows, or nowhere.
struct DetailMove {
  const char* name;
  // An index of 1 stays on page one; an index of 7 is on page two, which shows no cell, since a
  // page has six cells.
  int movedTo;  // -1: the new list drops it
};
// gtest prints this name in failure messages instead of raw bytes.
void PrintTo(const DetailMove& c, std::ostream* os) { *os << c.name; }

class ANewListMovesTheOpenDetail : public GoodsPageTest,
                                   public testing::WithParamInterface<DetailMove> {};

// The new list's goods at index 3 has its picture saved to the file the detail showed, while the
// detail's own picture is held back: the detail shows neither that file nor the old file of its
// new index, and its own picture once it lands.
TEST_P(ANewListMovesTheOpenDetail, TheDetailShowsNoOtherGoodsPictureAndThenItsOwn) {
  const int movedTo = GetParam().movedTo;
  const std::vector<ListedGoods> first = MakeGoods(8);
  StartWith("1", first);
  Click(Cell(4, u"goods_info"));
  ASSERT_EQ(Image(Detail(u"BigPNG")), ThumbPath(3));
  const RECT big = Detail(u"BigPNG")->GetPos();
  const auto shown = [&] { return PaintedPixel(big.left + 10, big.top + 10); };
  // Before the new list, the painted pixel inside the picture has the colour of picture 3 at
  // version "1".
  ASSERT_EQ(shown(), PictureColour(3, "1"));

  std::vector<ListedGoods> next = MakeGoods(8, "新品");
  for (ListedGoods& g : next) g.id += 50000;
  // A picture number of its own, so its request can be held, released and counted on its own.
  constexpr int kOwnPicture = 20;  // the detail's goods' picture in the new list
  if (movedTo >= 0) {
    // The moved goods keeps its id and name from the first list, but it takes a new thumbnail
    // address.
    next[movedTo] = first[3];
    next[movedTo].thumbnailUrl = server.PictureUrl(kOwnPicture);
  }
  server.SetPictureVersion("2");
  server.HoldPicture(kOwnPicture);
  ServeList("2", next);
  Refresh();
  // ThumbPath(3) is the file the detail showed, and it now holds the new list's goods 4 picture.
  ASSERT_EQ(Image(Cell(4, u"goods_image")), ThumbPath(3)) << "the new goods 4's picture landed";
  EXPECT_EQ(Text(Detail(u"GoodsDetailName")), "        商品4");
  EXPECT_EQ(Image(Detail(u"BigPNG")), "");
  EXPECT_TRUE(Detail(u"loading")->IsVisible());
  // The detail clears its image and shows the loading mark, so the pixel is the detail's own white
  // background.
  EXPECT_EQ(shown(), 0xFFFFFFu) << "no picture over the detail's white";

  server.ReleasePicture(kOwnPicture);
  Settle();
  // A goods dropped from the new list never gets its picture back, even after the release.
  if (movedTo < 0) {
    EXPECT_EQ(shown(), 0xFFFFFFu);
    return;
  }
  // The count is checked both when the goods' index has a cell (1) and when it has none (7).
  EXPECT_EQ(server.PictureRequests(kOwnPicture), 1) << "asked for once, cell or not";
  // The goods' picture is saved under the file of its new index.
  EXPECT_EQ(Image(Detail(u"BigPNG")), ThumbPath(movedTo));
  EXPECT_FALSE(Detail(u"loading")->IsVisible());
  EXPECT_EQ(shown(), PictureColour(kOwnPicture, "2"));
}

// The name lambda makes each test name WithinPageOne, ToPageTwo or OutOfTheList.
INSTANTIATE_TEST_SUITE_P(Goods, ANewListMovesTheOpenDetail,
                         testing::Values(DetailMove{"WithinPageOne", 1}, DetailMove{"ToPageTwo", 7},
                                         DetailMove{"OutOfTheList", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoodsPageTest, ACellShownBeforeAnyListOpensNothing) {
  // A reply with errcode 1 gives no list, so the cells hold no goods.
  StartWithReply([&] { server.ReplyList(R"({"errcode":1})"); });
  CControlUI* menu = Find(u"prizelistUI");
  menu->SetVisible(true);
  Click(Cell(1, u"goods_info"));
  EXPECT_FALSE(Find(u"TradelarkDetailInfo")->IsVisible());
  // The menu is hidden anyway, which shows the page handled the click although it opened nothing.
  EXPECT_FALSE(menu->IsVisible()) << "the click is the page's all the same";
}

// A stand-in for xdg-open first in PATH that records its arguments, one a line after their
// count, for as long as it lives.
class RecordingOpener {
 public:
  // m_record and m_path are initialised before the body runs, so m_path holds PATH as it was
  // before bin is put first.
  explicit RecordingOpener(const TempExeFolder& exe) : m_record(exe.File("opened.txt")) {
    const std::string bin = exe.File("bin");
    fs::create_directories(bin);
    // printf repeats its format for each argument, so the record is the count followed by each
    // argument on its own line.
    exe.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + m_record + "'\n");
    // owner_all includes execute permission, which the script needs to be run by name through
    // PATH.
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    setenv("PATH", (bin + ":" + m_path).c_str(), 1);
  }
  // PATH is set back to the value saved at construction.
  ~RecordingOpener() { setenv("PATH", m_path.c_str(), 1); }
  // The script always writes at least the count line, so a record that exists but is empty is not
  // counted as an open.
  bool Opened() const { return fs::exists(m_record) && fs::file_size(m_record) > 0; }
  std::string Arguments() const { return ReadFile(m_record); }

 private:
  const std::string m_record;
  // An unset PATH is saved as empty and restored as empty.
  const std::string m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
};

void UsePurchaseLink(const TempExeFolder& exe, const std::string& apiBase,
                     const std::string& link) {
  // The whole settings file is replaced on each call, so only the last link given is in it.
  exe.Write("settings.ini", "[Settings]\nApiBase=" + apiBase + "\nPurchaseLink=" + link + "\n");
}

TEST_F(GoodsPageTest, TheShopLinkIsReportedAndOpenedWithTheLinkAsTheOnlyArgument) {
  // The link holds $( ), backquotes, a pipe and a space, so a shell would split it or run parts of
  // it.
  const std::string link =
      "https://shop.example/?pid=8_1&fromCustomerMall=1&cpsSign=CE8_$(touch pwned);`id`|x "
      "y&nemnem_type=2";
  UsePurchaseLink(m_folder, server.ApiBase(), link);
  RecordingOpener opener(m_folder);

  StartWith("1", MakeGoods(1));
  Click(Find(u"goods_main"));
  // The record exists only once the script has run, so messages are pumped until it does.
  ASSERT_TRUE(PumpUntil([&] { return opener.Opened(); }));
  // A count of 1 followed by the exact link shows that the whole link went as one argument.
  EXPECT_EQ(opener.Arguments(), "1\n" + link + "\n");
  // No file named pwned exists, so the $(touch pwned) inside the link was never run.
  EXPECT_FALSE(fs::exists(m_folder.File("pwned")));
  WaitForRequests("lockReport", 1);
  const std::string report = server.Requests("lockReport").front();
  // The value is 未登录 because no user is logged in; both texts are expected in their escaped form.
  EXPECT_NE(report.find("type=" + CHttpClient::Escape("tradelark:点击跳转官网购买") +
                        "&value=" + CHttpClient::Escape("未登录") + "&"),
            std::string::npos)
      << report;
}

// A link that is no web link is refused, and the log names it without its query.
TEST_F(GoodsPageTest, AShopLinkThatIsNoWebLinkIsRefusedAndLoggedWithoutItsQuery) {
  // The working folder is saved because kiki.log is written to the current folder.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(m_folder.path().c_str()), 0);  // kiki.log goes to the current folder
  RecordingOpener opener(m_folder);
  const struct {
    const char* link;
    const char* logged;
  } links[] = {{"--help", "--help"},
               {"-e", "-e"},
               {"file:///etc/passwd?cpsSign=CE8_secret", "file:///etc/passwd\r\n"},
               {"javascript:alert(1)#cpsSign=CE8_secret", "javascript:alert(1)\r\n"}};
  StartWith("1", MakeGoods(1));
  CControlUI* menu = Find(u"prizelistUI");
  std::size_t reports = 0;
  for (const auto& c : links) {
    // Settings are rewritten for each link before the click that reads them.
    UsePurchaseLink(m_folder, server.ApiBase(), c.link);
    menu->SetVisible(true);
    Click(Find(u"goods_main"));
    EXPECT_FALSE(menu->IsVisible()) << "the click is the page's all the same";
    // Reports add up over the loop, so the count waited for grows by one with each link.
    WaitForRequests("lockReport", ++reports);
    const std::string log = m_folder.Read("kiki.log");
    EXPECT_NE(log.find(std::string("purchase link not opened (31): ") + c.logged),
              std::string::npos)
        << c.link << "\n"
        << log;
    // No part of the query or fragment may appear anywhere in the log.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
  Settle();
  // After every click has settled, the opener must never have run.
  EXPECT_FALSE(opener.Opened()) << opener.Arguments();
  ASSERT_EQ(chdir(previous), 0);
}

// Logged in: the detail's click report, its reply's chance, and the lottery prompt.
const char kChancePrompt[] = "    恭喜您获得一次抽奖机会\r\n            是否前往抽奖";
// Message shown when a test that needs the saved login could not log in.
constexpr char kNoLogin[] = "the token login of the saved session did not succeed";

TEST_F(GoodsPageTest, LoggedInAClickIsReportedAndAGrantedChanceIsOfferedOnceAtTheNextClose) {
  CGoodsPage::ViewedGoods().clear();
  // The first click reply grants one new chance.
  server.ReplyClick(R"({"result":{"totalChance":4,"newChance":1}})");
  ASSERT_TRUE(StartLoggedIn("1", MakeGoods(3))) << kNoLogin;
  CControlUI* tips = Find(u"CommonmengchengUI");
  Click(Cell(2, u"goods_info"));
  WaitForRequests("up_user_click", 1);
  // The request carries the viewed goods' id, idBase + 1 for cell 2, and the device guid as uid.
  EXPECT_EQ(server.Requests("up_user_click").front(),
            "/linkHarbor/api/qlk/up_user_click?goods_id=" + std::to_string(idBase + 1) +
                "&uid=" + GetDeviceGuid());
  // The click request carries the cookie of the logged-in session.
  EXPECT_EQ(server.ClickCookies().front(), m_popup->GetWxLogin()->GetCookie());
  Click(Detail(u"closeDetailBtn"));
  EXPECT_TRUE(tips->IsVisible());
  EXPECT_EQ(Text(Find(u"CommonTipsmsg")), kChancePrompt);
  tips->SetVisible(false);

  // Later replies grant no chance, so no prompt may appear at any of the next closes.
  server.ReplyClick(R"({"result":{"totalChance":4,"newChance":0}})");
  for (int n = 1; n <= 3; ++n) {
    Click(Cell(n, u"goods_info"));
    WaitForRequests("up_user_click", 1 + n);
    Click(Detail(u"closeDetailBtn"));
  }
  EXPECT_FALSE(tips->IsVisible()) << "once; and goods viewed logged in are not counted";
  // Views while logged in leave the set of viewed goods empty.
  EXPECT_TRUE(CGoodsPage::ViewedGoods().empty());
}

TEST_F(GoodsPageTest, ClickRepliesThatGrantAChanceOrNot) {
  const struct {
    const char* reply;
    bool prompt;
  } cases[] = {
      {R"({"errcode":-5,"result":{"newChance":1}})", true},
      {R"({"result":{"newChance":"1"}})", false},
      {R"({"result":[{"newChance":1}]})", false},
      {R"({"result":{"totalChance":"x","newChance":1}})", true},
      {"not json", false},
      {R"([1])", false},
  };
  ASSERT_TRUE(StartLoggedIn("1", MakeGoods(1))) << kNoLogin;
  CControlUI* tips = Find(u"CommonmengchengUI");
  std::size_t reports = 0;
  for (const auto& c : cases) {
    server.ReplyClick(c.reply);
    Click(Cell(1, u"goods_info"));
    // Waiting for each report in turn makes sure the reply set for this case was the one read.
    WaitForRequests("up_user_click", ++reports);
    Click(Detail(u"closeDetailBtn"));
    EXPECT_EQ(tips->IsVisible(), c.prompt) << c.reply;
    // The tips are hidden before the next case.
    tips->SetVisible(false);
  }
}

}  // namespace
}  // namespace goods_test
