// The prize configuration in the real pop-up: which pictures and icons are fetched and when,
// what the cells show, "ItemHash" in tongji.ini, and the chances and balance of the progress
// reply.

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "LotteryPageFixture.h"
#include "foundation/CHttpClient.h"
#include "foundation/TongjiStore.h"
#include "support/CommaLocale.h"

namespace {

// The picture a cell holds until the page sets one: ResetCells puts exactly this string back, and
// a cell whose picture is never saved keeps it.
constexpr char kPlaceholder[] = "lotteryres/prize_info.png";

// Every test here reads the requests the loopback server has seen through Paths(), so the helpers
// below cut out the part one showing of the page caused and compare only its picture downloads.
class LotteryConfigTest : public LotteryPageFixture {
 protected:
  // Shows the page and waits for the configuration and every download it started; returns the
  // paths requested meanwhile.
  std::vector<std::string> ShowAndWait() {
    // Paths() keeps growing over the whole test, so its size before the show marks where this
    // show's requests start: with 3 paths before and 5 after, the last 2 are returned.
    const std::size_t before = Paths().size();
    m_lottery->Show();
    Settle();
    const std::vector<std::string> all = Paths();
    return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
  }
  // The pictures are fetched concurrently and may arrive in any order, so only paths under "/img/"
  // are kept and they are sorted before any comparison.
  static std::vector<std::string> Downloads(const std::vector<std::string>& paths) {
    std::vector<std::string> pictures;
    for (const std::string& path : paths)
      if (path.find("/img/") != std::string::npos) pictures.push_back(path);
    std::sort(pictures.begin(), pictures.end());
    return pictures;
  }
  // Gives 2 × count paths, an icon and a prize picture per item; sorted, all icons come before all
  // prizes, which lets AnEmptyPrizeImageLeavesItsCell keep just the first count of them.
  static std::vector<std::string> AllPictures(int count) {
    std::vector<std::string> paths;
    for (const char* kind : {"icon", "prize"})
      for (int i = 0; i < count; ++i)
        paths.push_back("/linkHarbor/img/" + std::string(kind) + "/" + std::to_string(i) + ".png");
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // Without this, a cell would still show the file set by an earlier showing, and the checks that
  // follow could not tell whether the next showing set it again.
  void ResetCells() {
    for (DuiLib::CControlUI* picture : m_pictures)
      picture->SetBkImage(u"lotteryres/prize_info.png");
  }
};

TEST_F(LotteryConfigTest, AChangedHashFetchesEverythingAndAnUnchangedOneReusesTheFiles) {
  SetConfig(EightItems("hash-1"));
  std::vector<std::string> requested = ShowAndWait();
  ASSERT_FALSE(requested.empty());
  EXPECT_EQ(requested.front(), "/linkHarbor/api/treasure/getLotteryInfo");
  // Prize pictures are saved as N.png and icons as icon_N.png, told apart by the square sizes the
  // server draws (64 and 48).
  EXPECT_EQ(Downloads(requested), AllPictures(8)) << "nothing stored yet";
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "hash-1");
  EXPECT_TRUE(Find(u"lotteryAllUI")->IsVisible());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));
    EXPECT_EQ(m_folder.Read("resource/lottery/" + std::to_string(i) + ".png"), SquarePng(64, i));
    EXPECT_EQ(m_folder.Read("resource/lottery/icon_" + std::to_string(i) + ".png"),
              SquarePng(48, i));
  }

  ResetCells();
  // Every file is on disk and the hash is unchanged, so only the configuration request goes out,
  // yet each cell is set again from the saved files.
  requested = ShowAndWait();
  EXPECT_EQ(requested, (std::vector<std::string>{"/linkHarbor/api/treasure/getLotteryInfo"}))
      << "the same hash with every file: no download";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));

  SetConfig(EightItems("hash-2"));
  EXPECT_EQ(Downloads(ShowAndWait()), AllPictures(8)) << "a new hash fetches the files it has";
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "hash-2");
}

TEST_F(LotteryConfigTest, AnUnchangedHashFetchesOnlyTheMissingFile) {
  SetConfig(EightItems("hash-1"));
  ShowAndWait();
  ResetCells();
  std::filesystem::remove(LotteryFile("3.png"));
  // The hash is unchanged, so only the one file missing from disk is fetched, and its cell shows
  // it once it is saved.
  EXPECT_EQ(Downloads(ShowAndWait()), (std::vector<std::string>{"/linkHarbor/img/prize/3.png"}));
  EXPECT_EQ(PictureOf(3), LotteryFile("3.png")) << "shown once downloaded";
  EXPECT_EQ(m_folder.Read("resource/lottery/3.png"), SquarePng(64, 3));
}

TEST_F(LotteryConfigTest, TenItemsFetchTheirPicturesAndSixLeaveTheLastCells) {
  // Ten items fetch and save all 20 pictures, but only the first eight cells are checked.
  SetConfig(EightItems("ten", 10));
  EXPECT_EQ(Downloads(ShowAndWait()), AllPictures(10));
  EXPECT_TRUE(std::filesystem::exists(LotteryFile("9.png")));
  EXPECT_TRUE(std::filesystem::exists(LotteryFile("icon_9.png")));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));

  ResetCells();
  // With six items, cells 6 and 7 are not touched, so they keep the placeholder that ResetCells
  // gave them.
  SetConfig(EightItems("six", 6));
  EXPECT_EQ(Downloads(ShowAndWait()), AllPictures(6));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));
  EXPECT_EQ(PictureOf(6), kPlaceholder);
  EXPECT_EQ(PictureOf(7), kPlaceholder);
}

TEST_F(LotteryConfigTest, AnEmptyPrizeImageLeavesItsCell) {
  // The third argument leaves each prize image empty, so only the eight icons are fetched and
  // every cell keeps the placeholder.
  SetConfig(EightItems("no-pictures", 8, false));
  std::vector<std::string> icons = AllPictures(8);
  icons.resize(8);
  EXPECT_EQ(Downloads(ShowAndWait()), icons) << "the icons only";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), kPlaceholder);
}

// The hash stands for files saved whole: it is stored only once every file is saved. A picture
// that fails leaves its cell and the file under its name as they were.
TEST_F(LotteryConfigTest, AConfigurationIsStoredOnlyOnceEveryFileIsSaved) {
  SetConfig(EightItems("hash-1"));
  ShowAndWait();
  ASSERT_EQ(ReadTongji(u"ItemHash", u"0"), "hash-1");

  std::string broken = EightItems("hash-2");
  // Each path is pointed at /img/broken/ under the same file name, so "/img/prize/3.png" becomes
  // "/img/broken/3.png"; Downloads still counts it because the path keeps "/img/".
  for (const char* file : {"prize/3.png", "icon/5.png"}) {
    const std::string from = std::string("/img/") + file;
    const std::string to = "/img/broken/" + from.substr(from.rfind('/') + 1);
    broken.replace(broken.find(from), from.size(), to);
  }
  SetConfig(broken);
  ShowAndWait();
  // The key reads back as the default "0", so the next showing treats the configuration as
  // changed.
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "0") << "neither the new hash nor the old one";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), LotteryFile(std::to_string(i) + ".png"));
  EXPECT_EQ(m_folder.Read("resource/lottery/3.png"), SquarePng(64, 3)) << "hash-1's, kept";

  // The next opening fetches what it has not saved; once it is saved the hash is stored.
  SetConfig(EightItems("hash-2"));
  // Only the two files that failed are fetched, icon/5 first because the list is sorted.
  EXPECT_EQ(Downloads(ShowAndWait()), (std::vector<std::string>{"/linkHarbor/img/icon/5.png",
                                                                "/linkHarbor/img/prize/3.png"}));
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "hash-2");
  EXPECT_EQ(PictureOf(3), LotteryFile("3.png"));
  EXPECT_EQ(m_folder.Read("resource/lottery/icon_5.png"), SquarePng(48, 5));
}

// A new start that finds no stored hash fetches everything, whatever files an earlier run left.
TEST_F(LotteryConfigTest, AConfigurationNotSavedWholeIsFetchedAgainAtTheNextStart) {
  std::string broken = EightItems("hash-1");
  // 16 is the length of "/img/prize/0.png", so the whole path is replaced.
  broken.replace(broken.find("/img/prize/0.png"), 16, "/img/broken/0.png");
  SetConfig(broken);
  ShowAndWait();
  ASSERT_EQ(ReadTongji(u"ItemHash", u"0"), "0");
  EXPECT_EQ(PictureOf(0), kPlaceholder) << "the failed picture leaves the layout's";
  EXPECT_EQ(PictureOf(1), LotteryFile("1.png"));
  // A fresh CLottery stands for the next start: the key still holds "0", so all 16 pictures are
  // fetched even though files 1 to 7 are already on disk.
  CLottery nextRun;
  SetConfig(EightItems("hash-1"));
  const std::size_t before = Paths().size();
  nextRun.RequestLotteryInfo();
  Settle();
  const std::vector<std::string> all = Paths();
  EXPECT_EQ(Downloads(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end())),
            AllPictures(8));
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "hash-1");
}

// tongji.ini gives back 259 characters: a longer hash is stored as its digest, so that the
// same long hash still counts as unchanged.
TEST_F(LotteryConfigTest, AnUnchangedLongHashFetchesNothing) {
  // 300 characters is over the 259 that tongji.ini gives back, so the stored value is "md5:"
  // followed by 32 characters, 36 in all.
  const std::string longHash(300, 'h');
  SetConfig(EightItems(longHash));
  EXPECT_EQ(Downloads(ShowAndWait()).size(), 16u);
  const std::string stored = ReadTongji(u"ItemHash", u"0");
  EXPECT_EQ(stored.rfind("md5:", 0), 0u) << stored;
  EXPECT_EQ(stored.size(), 36u);
  // A single path, the configuration request, shows that the digest matched.
  EXPECT_TRUE(ShowAndWait().size() == 1u) << "the same long hash";
  // The hash differs only in its last character, and the digest still differs, so all 16 pictures
  // are fetched.
  SetConfig(EightItems(std::string(299, 'h') + "i"));
  EXPECT_EQ(Downloads(ShowAndWait()).size(), 16u) << "a long hash that differs at its end";
  // A hash of 259 characters is stored as it is.
  SetConfig(EightItems(std::string(259, 'k')));
  ShowAndWait();
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), std::string(259, 'k'));
}

TEST_F(LotteryConfigTest, AnErrorReplyOrAFailedOneChangesNothing) {
  // Even though the reply names an item with a picture, errcode -1 leaves the single configuration
  // request as the only path, the key at "0" and every cell at the placeholder.
  SetConfig(R"({"errcode":-1,"errmsg":"x","itemsHash":"e","items":[{"id":0,"prizeImage":"u"}]})");
  EXPECT_EQ(ShowAndWait().size(), 1u);
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "0");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PictureOf(i), kPlaceholder);
}

TEST_F(LotteryConfigTest, ShowBeforeBindDoesNothing) {
  // This CLottery is bound to no window, so Show sends nothing and leaves no request in flight.
  CLottery unbound;
  const std::size_t before = Paths().size();
  unbound.Show();
  Settle();
  EXPECT_EQ(Paths().size(), before);
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
}

// The reply body, then what the chances badge, the remaining label and the balance badge should
// show afterwards.
struct ProgressCase {
  const char* reply;
  const char* chances;
  const char* remaining;
  const char* balance;
};

// Names each case by its reply in gtest's output.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.reply; }

class LotteryProgressTest : public LotteryPageFixture,
                            public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(LotteryProgressTest, TheReplySetsChancesAndBalance) {
  const ProgressCase& c = GetParam();
  // Both badges start at "?", so a reply that changes nothing leaves "?" where the case expects
  // it.
  Find(u"loterynum", u"titleUI")->SetText(u"?");
  Find(u"Telephonebalance", u"titleUI")->SetText(u"?");
  SetProgress(c.reply);
  m_lottery->RequestProgress();
  Settle();
  EXPECT_EQ(Chances(), c.chances);
  EXPECT_EQ(Remaining(), c.remaining);
  EXPECT_EQ(Balance(), c.balance);
}

// balance_money is divided by 100 and shown with two decimals (1234 gives "12.34", -5 gives
// "-0.05", and a missing value gives "0.00"). A missing count, an error, a field given as a
// string, or text that is not JSON leaves both badges alone and shows 剩余0次.
INSTANTIATE_TEST_SUITE_P(
    Replies, LotteryProgressTest,
    ::testing::Values(
        ProgressCase{R"({"chance_available":2,"balance_money":1234})", "2", "剩余2次", "12.34"},
        ProgressCase{R"({"chance_available":2})", "2", "剩余2次", "0.00"},
        ProgressCase{R"({"chance_available":1,"balance_money":-5})", "1", "剩余1次", "-0.05"},
        ProgressCase{R"({"balance_money":1234})", "?", "剩余0次", "?"},
        ProgressCase{R"({"errcode":-101,"errmsg":"会话超时"})", "?", "剩余0次", "?"},
        ProgressCase{R"({"chance_available":"2","balance_money":1234})", "?", "剩余0次", "?"},
        ProgressCase{R"({"chance_available":2,"balance_money":"12"})", "?", "剩余0次", "?"},
        ProgressCase{"not json", "?", "剩余0次", "?"}));

// GTK sets the process locale from the environment; the balance keeps its point under a comma.
TEST_F(LotteryPageFixture, TheBalanceShowsAPointUnderACommaLocale) {
  // The locale is switched only for this scope; without one that uses a decimal comma, the test is
  // skipped.
  const ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma, nor localedef to make one";
  SetProgress(R"({"chance_available":2,"balance_money":1234})");
  m_lottery->RequestProgress();
  Settle();
  EXPECT_EQ(Balance(), "12.34");
}

TEST_F(LotteryPageFixture, TheProgressRequestNamesTheDevice) {
  SetProgress(R"({"chance_available":2})");
  m_lottery->RequestProgress();
  Settle();
  // The last request must be the progress call, and its uid parameter must be the device GUID.
  const auto requests = m_server.WaitForRequests(0, 0);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/linkHarbor/api/user/getProgress");
  EXPECT_EQ(requests.back().get_param_value("uid"), GetDeviceGuid());
}

}  // namespace
