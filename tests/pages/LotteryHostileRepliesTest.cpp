// Hostile replies for the lottery's three handlers, in the real pop-up: none crashes, every spin
// ends within a few turns, and the page is usable afterwards (the start button enabled, another
// draw possible).

#include <cstring>
#include <filesystem>
#include <map>

#include "LotteryPageFixture.h"
#include "foundation/CHttpClient.h"
#include "foundation/TongjiStore.h"
#include "pages/CLotteryPictures.h"
#include "support/ScopedCodePage.h"

namespace {

std::string ThousandItems() {
  std::string items;
  for (int i = 0; i < 1000; ++i)
    items += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) +
             ",\"prizeType\":" + (i == 999 ? "0" : "1") +
             ",\"prizeImage\":\"\",\"prizeIcon\":\"\"}";
  return "{\"itemsHash\":\"k\",\"items\":[" + items + "]}";
}

const char* const kHostileBodies[] = {
    "not json",
    "",
    "[1,2,3]",
    "5",
    "null",
    R"({"errcode":"x","errmsg":7})",
    R"({"errcode":-2,"errmsg":["a"]})",
    R"({"errcode":1.5})",
    R"({"id":"3","prizeType":1})",
    R"({"id":-1,"prizeType":1})",
    R"({"id":4294967295,"prizeType":1,"balance_money":100,"chance_available":1})",
    R"({"id":1000000000000,"prizeType":1})",
    R"({"id":3.5})",
    R"({"id":3,"prizeType":"yes"})",
    R"({"id":3,"prizeType":{}})",
    R"({"id":3,"prizeType":true,"balance_money":"12"})",
    R"({"id":3,"prizeType":1,"balance_money":1e20})",
    R"({"id":3,"prizeType":1,"chance_available":[]})",
    R"({"itemsHash":5,"items":[]})",
    R"({"itemsHash":"a","items":{"id":1}})",
    R"({"itemsHash":"a","items":"abc"})",
    R"({"itemsHash":"a","items":[1,2]})",
    R"({"itemsHash":"a","items":[null]})",
    R"({"itemsHash":"a","items":[{"id":"3","prizeType":0}]})",
    R"({"itemsHash":"a","items":[{"id":4294967295,"prizeType":0}]})",
    R"({"itemsHash":"a","items":[{"id":2000000000,"prizeType":0}]})",
    R"({"itemsHash":"a","items":[{"id":-3,"prizeType":0}]})",
    R"({"itemsHash":"a","items":[{"id":1,"prizeType":"0"}]})",
    R"({"itemsHash":"a","items":[{"id":1,"prizeType":0,"prizeImage":7}]})",
    R"({"itemsHash":"a","items":[{"id":1,"prizeType":0,"prizeIcon":{}}]})",
    R"({"chance_available":"2","balance_money":1})",
    R"({"chance_available":1e12,"balance_money":1})",
    R"({"chance_available":2,"balance_money":1000000000000})",
    R"({"chance_available":2,"balance_money":[1]})",
    R"({"chance_available":null,"balance_money":5})",
};

class LotteryHostileRepliesTest : public LotteryPageFixture {
 protected:
  static void Hand(bool (CLottery::*handler)(bool, const char*, unsigned long, const char*),
                   CLottery* page, const std::string& body) {
    (page->*handler)(true, body.c_str(), static_cast<unsigned long>(body.size()), "");
  }

  // A draw whose reply is `body`, run to its end; fails when the spin does not end soon.
  void DrawWith(const std::string& body) {
    m_lottery->SetChances(3);
    Click(StartButton());
    Settle();
    Hand(&CLottery::OnDrawReply, m_lottery, body);
    int ticks = 0;
    while (SpinInterval() != 0) {
      ASSERT_LT(++ticks, 200) << "the spin does not end: " << body;
      Step();
      ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_TRUE(StartButton()->IsEnabled()) << body;
  }
};

TEST_F(LotteryHostileRepliesTest, NoReplyCrashesOrHoldsTheSpinOrThePage) {
  std::vector<std::string> bodies(std::begin(kHostileBodies), std::end(kHostileBodies));
  bodies.push_back(ThousandItems());
  bodies.push_back(EightItems(std::string(300, 'z')));
  bodies.push_back(std::string(100000, '['));
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    // Each reader in turn, and then a draw, which runs on whatever the configuration left.
    Hand(&CLottery::OnLotteryInfoReply, m_lottery, body);
    Settle();
    Hand(&CLottery::OnProgressReply, m_lottery, body);
    DrawWith(body);
    ASSERT_FALSE(HasFatalFailure());
  }
  // Still usable: a plain configuration and a plain draw behave as ever.
  SetConfig(EightItems("fine"));
  m_lottery->Show();
  Settle();
  EXPECT_EQ(PictureOf(5), LotteryFile("5.png"));
  DrawWith(R"({"id":5,"prizeType":1,"balance_money":250,"chance_available":1})");
  EXPECT_EQ(Highlighted(), (std::vector<int>{5}));
  EXPECT_EQ(ShownPage(), Page(u"prizetipsUI"));
  EXPECT_EQ(Balance(), "2.50");
}

// A configuration that cannot be read whole changes nothing: no picture, no stored hash, and
// the spin keeps the no-prize item it had.
TEST_F(LotteryHostileRepliesTest, AnUnreadableConfigurationChangesNothing) {
  SetConfig(EightItems("h1"));
  m_lottery->Show();
  Settle();
  for (DuiLib::CControlUI* picture : m_pictures) picture->SetBkImage(u"lotteryres/prize_info.png");
  const std::size_t before = Paths().size();
  for (const char* body :
       {R"({"itemsHash":"h2","items":[{"id":0,"prizeType":1,"prizeImage":"http://127.0.0.1:1/a"},)"
        R"({"id":"1"}]})",
        R"({"itemsHash":"h2","items":[{"id":3,"prizeType":0,"prizeImage":"http://127.0.0.1:1/a"},)"
        R"(7]})"}) {
    Hand(&CLottery::OnLotteryInfoReply, m_lottery, body);
    Settle();
  }
  EXPECT_EQ(Paths().size(), before) << "no download";
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "h1");
  EXPECT_EQ(PictureOf(0), "lotteryres/prize_info.png");
  DrawWith("not json");
  EXPECT_EQ(Highlighted(), (std::vector<int>{7})) << "the no-prize item of the readable one";
}

// Replies the thread's code page cannot take: nothing changes and nothing is thrown.
TEST_F(LotteryHostileRepliesTest, RepliesThePageCannotConvertChangeNothing) {
  SetConfig(EightItems("h1"));
  m_lottery->Show();
  Settle();
  const std::size_t before = Paths().size();
  {
    ScopedCodePage unconvertible(12345);
    EXPECT_NO_THROW(Hand(&CLottery::OnLotteryInfoReply, m_lottery, EightItems("h2")));
  }
  Settle();
  EXPECT_EQ(Paths().size(), before) << "no download";
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "h1");

  m_lottery->SetChances(2);
  Click(StartButton());
  Settle();
  {
    ScopedCodePage unconvertible(12345);
    EXPECT_NO_THROW(Hand(&CLottery::OnDrawReply, m_lottery, R"({"errcode":-2,"errmsg":"x"})"));
  }
  EXPECT_EQ(SpinInterval(), 0u) << "the refusal still stops the spin";
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
}

// The configured no-prize id bounds the spin as a drawn id does: it stops on the id's cell.
TEST_F(LotteryHostileRepliesTest, AHugeNoPrizeIdStillEndsOnItsCell) {
  Hand(&CLottery::OnLotteryInfoReply, m_lottery,
       R"({"itemsHash":"a","items":[{"id":2000000003,"prizeType":0}]})");
  DrawWith("");
  EXPECT_EQ(Highlighted(), (std::vector<int>{2000000003 % 8}));
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
}

// Pictures on servers of their own: one that holds every picture until the test lets them go,
// and one that hands out pictures of 15 MiB, one at a time.
class LotteryPictureLoadTest : public LotteryHostileRepliesTest {
 protected:
  static constexpr std::size_t kLargeBytes = 15u << 20;

  void SetUp() override {
    LotteryHostileRepliesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_held.Hold(kPictures);
    m_held.Get(R"(/held/(prize|icon)/(\d+)\.png)",
               [this](const httplib::Request& req, httplib::Response& res) {
                 if (m_held.AwaitRelease(kPictures))
                   res.set_content(SquarePng(16, std::stoi(req.matches[2])), "image/png");
               });
    m_held.Start();
    SettleBeside(m_held);
    m_large.Get(R"(/large/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(LargePicture(), "image/png");
    });
    m_large.Start();
  }
  void TearDown() override {
    m_held.EndHolds();
    LotteryHostileRepliesTest::TearDown();
  }

  static const std::string& LargePicture() {
    static const std::string picture = [] {
      std::string png = SquarePng(64, 1);
      png.resize(kLargeBytes, '\0');
      return png;
    }();
    return picture;
  }
  // count items whose pictures (and icons, when the server has any) lie on `server` under `path`.
  static std::string Items(const LoopbackServer& server, const std::string& picture,
                           const std::string& icon, int count) {
    std::string items;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      items += std::string(i ? "," : "") + "{\"id\":" + n + ",\"prizeType\":1,\"prizeImage\":\"" +
               server.Url(picture + n + ".png") + "\",\"prizeIcon\":\"" +
               (icon.empty() ? "" : server.Url(icon + n + ".png")) + "\"}";
    }
    return "{\"itemsHash\":\"load\",\"items\":[" + items + "]}";
  }
  std::uint64_t LotteryFolderBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GetLotteryFolder()))
      if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
  }

  static constexpr const char* kPictures = "pictures";
  LoopbackServer m_held{16};
  LoopbackServer m_large{1};
};

TEST_F(LotteryPictureLoadTest, ReopeningWhileThePicturesDownloadAsksForNoneOfThemAgain) {
  const std::string config = Items(m_held, "/held/prize/", "/held/icon/", 1000);
  Hand(&CLottery::OnLotteryInfoReply, m_lottery, config);
  ASSERT_TRUE(PumpUntil([&] { return m_held.Arrivals(kPictures) > 0; }));
  // The replies of two more openings while every picture is still on its way.
  Hand(&CLottery::OnLotteryInfoReply, m_lottery, config);
  Hand(&CLottery::OnLotteryInfoReply, m_lottery, config);
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "0") << "nothing is saved yet";
  m_held.Release(kPictures);
  Settle();
  ASSERT_FALSE(HasFatalFailure());

  std::map<std::string, int> asked;
  for (const httplib::Request& request : m_held.WaitForRequests(0, 0)) ++asked[request.path];
  EXPECT_EQ(asked.size(), 2000u);
  int again = 0;
  for (const auto& [path, count] : asked) again += count - 1;
  EXPECT_EQ(again, 0) << "requests for a file already being fetched";
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "load") << "stored once every file is saved";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));
}

TEST_F(LotteryPictureLoadTest, LargePicturesStopAtTheBoundAndThePageStaysUsable) {
  const std::string config = Items(m_large, "/large/", "", 100);
  Hand(&CLottery::OnLotteryInfoReply, m_lottery, config);
  Settle();
  ASSERT_FALSE(HasFatalFailure());
  const std::uint64_t saved = LotteryFolderBytes();
  EXPECT_LE(saved, CLotteryPictures::kConfigBytesMax);
  EXPECT_GE(saved, kLargeBytes) << "the pictures within the bound are kept";
  for (int i = 0; i < 8; ++i) {
    const std::string file = LotteryFile(std::to_string(i) + ".png");
    EXPECT_EQ(PictureOf(i), std::filesystem::exists(file) ? file : "lotteryres/prize_info.png")
        << "cell " << i;
  }
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "0") << "not saved whole";

  // Reopening asks for nothing more of this configuration, and a draw runs as ever. The client
  // tells what was asked: the server may still be serving requests the bound cancelled.
  ASSERT_EQ(CHttpClient::RequestsInFlight(), 0);
  Hand(&CLottery::OnLotteryInfoReply, m_lottery, config);
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0) << "a picture asked again";
  Settle();
  EXPECT_LE(LotteryFolderBytes(), CLotteryPictures::kConfigBytesMax);
  DrawWith(R"({"id":5,"prizeType":1,"balance_money":250,"chance_available":1})");
  EXPECT_EQ(ShownPage(), Page(u"prizetipsUI"));
  EXPECT_EQ(Balance(), "2.50");
}

}  // namespace
