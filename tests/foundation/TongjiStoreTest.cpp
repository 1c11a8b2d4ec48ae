#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "foundation/TimeStamp.h"
#include "foundation/TongjiStore.h"
#include "support/FreshProcess.h"
#include "support/TempExeFolder.h"

TEST(TongjiStoreTest, ZeroMeansNoneAndValuesRoundTrip) {
  TempExeFolder exe;
  EXPECT_EQ(GetTongjiIniPath(), exe.File("tongji.ini"));
  EXPECT_EQ(ReadTongji(u"toke", u"0"), "0");
  WriteTongji(u"toke", u"0");
  EXPECT_EQ(ReadTongji(u"toke", u"0"), "0");
  WriteTongji(u"Cookie", u"koa:sess=\u4E2D");
  EXPECT_EQ(ReadTongji(u"cookie", u"0"), "koa:sess=\xE4\xB8\xAD");
  struct stat st;
  ASSERT_EQ(stat(exe.File("tongji.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Tokens and session cookies of several hundred characters are common; each comes back whole, up
// to the longest a URL carries.
TEST(TongjiStoreTest, ReadsAValueUpToTheUrlBoundBackWhole) {
  TempExeFolder exe;
  for (const std::size_t length :
       std::initializer_list<std::size_t>{259, 260, 303, 519, 520, 4000, kMaxTongjiValue - 25}) {
    const std::string token(length, 't');
    const std::string cookie = "koa:sess=" + std::string(length, 'c') + "; koa:sess.sig=s";
    WriteTongji(u"toke", std::u16string(token.begin(), token.end()).c_str());
    WriteTongji(u"Cookie", std::u16string(cookie.begin(), cookie.end()).c_str());
    EXPECT_EQ(ReadTongji(u"toke", u"0"), token) << length;
    EXPECT_EQ(ReadTongji(u"Cookie", u"0"), cookie) << length;
  }
  // The lottery's hash as files of earlier versions hold it: a digest form, or the text itself.
  exe.Write("tongji.ini", "[Tongji]\r\nItemHash=md5:0123456789abcdef0123456789abcdef\r\n");
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), "md5:0123456789abcdef0123456789abcdef");
  exe.Write("tongji.ini", "[Tongji]\r\nItemHash=" + std::string(300, 'h') + "\r\n");
  EXPECT_EQ(ReadTongji(u"ItemHash", u"0"), std::string(300, 'h'));
  EXPECT_EQ(ReadTongji(u"Guid", std::u16string(400, u'd').c_str()), std::string(400, 'd'))
      << "a long default comes back whole too";
}

// A value that could never be sent is neither stored nor read: the older value stays, and one
// stored by other means reads as missing.
TEST(TongjiStoreTest, AValueLongerThanAUrlIsNeitherStoredNorRead) {
  TempExeFolder exe;
  ASSERT_TRUE(WriteTongji(u"toke", u"kept"));
  EXPECT_FALSE(WriteTongji(u"toke", std::u16string(kMaxTongjiValue + 1, u't').c_str()));
  EXPECT_EQ(ReadTongji(u"toke", u"0"), "kept");
  for (const std::size_t length : {kMaxTongjiValue + 1, std::size_t{16000000}}) {
    exe.Write("tongji.ini", "[Tongji]\r\ntoke=" + std::string(length, 't') +
                                "\r\nGuid=0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D\r\n");
    EXPECT_EQ(ReadTongji(u"toke", u"0"), "0") << length;
    EXPECT_EQ(ReadTongji(u"Guid", u"0"), "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D") << length;
  }
}

// A value is stored only as ReadTongji would give it back, byte for byte, and values written
// together are stored together or not at all; the device id beside them stays.
TEST(TongjiStoreTest, ValuesAreStoredTogetherAndOnlyAsTheyWouldBeReadBack) {
  TempExeFolder exe;
  const std::string before = "[Tongji]\r\nGuid=0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D\r\n";
  const struct {
    std::string value;
    TongjiFit fit;
  } cases[] = {
      {"koa:sess=abc; koa:sess.sig=def", TongjiFit::Whole},
      {"\xE4\xB8\xAD", TongjiFit::Whole},
      {std::string(kMaxTongjiValue, 't'), TongjiFit::Whole},
      {std::string(kMaxTongjiValue + 1, 't'), TongjiFit::TooLong},
      {"NEW\r\nTAIL", TongjiFit::Changed},
      {std::string("NEW\0TAIL", 8), TongjiFit::Changed},
      {"\"quoted\"", TongjiFit::Changed},
      {" padded\t", TongjiFit::Changed},
      {"\xFF\xFE", TongjiFit::Changed},  // no UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 40));
    EXPECT_EQ(FitInTongji(c.value), c.fit);
    exe.Write("tongji.ini", before);
    const bool whole = c.fit == TongjiFit::Whole;
    EXPECT_EQ(WriteTongjiValues({{u"toke", "new"}, {u"Cookie", c.value}}), whole);
    EXPECT_EQ(ReadTongjiValues({{u"toke", u"0"}, {u"Cookie", u"0"}, {u"Guid", u"0"}}),
              (std::vector<std::string>{whole ? "new" : "0", whole ? c.value : "0",
                                        "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D"}));
  }
}

// tongji.ini as something else than a file: read as missing at once, never waited on.
TEST(TongjiStoreTest, AFolderOrAFifoUnderTheNameReadsTheDefault) {
  TempExeFolder exe;
  ASSERT_EQ(mkdir(exe.File("tongji.ini").c_str(), 0700), 0);
  EXPECT_EQ(ReadTongji(u"Guid", u"0"), "0");
  EXPECT_FALSE(WriteTongji(u"Guid", u"g"));
  ASSERT_EQ(rmdir(exe.File("tongji.ini").c_str()), 0);
  ASSERT_EQ(mkfifo(exe.File("tongji.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadTongji(u"Guid", u"0"), "0");
  EXPECT_FALSE(WriteTongji(u"Guid", u"g"));
}

TEST(TongjiStoreTest, AnUnwritableFolderStoresNothingAndReadsTheDefault) {
  TempExeFolder exe;
  chmod(exe.path().c_str(), 0500);
  WriteTongji(u"toke", u"abc");
  EXPECT_EQ(ReadTongji(u"toke", u"0"), geteuid() == 0 ? "abc" : "0");
  chmod(exe.path().c_str(), 0700);
}

// The device id is cached for the process, so each case runs in a process of its own.
TEST(DeviceGuidTest, MakesAndStoresANewIdWhenNoneIsStored) {
  InAFreshProcess([] {
    TempExeFolder exe;
    exe.Write("tongji.ini", "[Tongji]\nGuid=0\n");
    const std::string id = GetDeviceGuid();
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9a-f]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << id;
    EXPECT_EQ(exe.Read("tongji.ini"), "[Tongji]\nGuid=" + id + "\n");
    exe.Write("tongji.ini", "");  // from now on the cache answers
    EXPECT_EQ(GetDeviceGuid(), id);
  });
}

TEST(DeviceGuidTest, UsesAStoredIdUnchangedWhateverItsCase) {
  InAFreshProcess([] {
    TempExeFolder exe;
    exe.Write("tongji.ini", "[Tongji]\r\nGuid=abcdef01-2345-6789-ABCD-ef0123456789\r\n");
    EXPECT_EQ(GetDeviceGuid(), "abcdef01-2345-6789-ABCD-ef0123456789");
  });
}

TEST(TimeStampTest, CountsWholeSecondsInMilliseconds) {
  const long long before = static_cast<long long>(time(nullptr)) * 1000;
  const std::string stamp = GetTimeStampMs();
  const long long after = static_cast<long long>(time(nullptr)) * 1000;
  EXPECT_EQ(stamp.substr(stamp.size() - 3), "000");
  EXPECT_GE(std::stoll(stamp), before);
  EXPECT_LE(std::stoll(stamp), after);
}
