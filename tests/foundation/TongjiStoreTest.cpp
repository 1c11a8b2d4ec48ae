#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "foundation/TimeStamp.h"
#include "foundation/TongjiStore.h"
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

TEST(TongjiStoreTest, ReadsAtMost259CharactersOfAValueStoredWhole) {
  TempExeFolder exe;
  const std::u16string v259(259, u'a');
  const std::u16string v300 = std::u16string(259, u'b') + std::u16string(41, u'c');
  WriteTongji(u"toke", v259.c_str());
  WriteTongji(u"Cookie", v300.c_str());
  EXPECT_EQ(ReadTongji(u"toke", u"0"), std::string(259, 'a'));
  EXPECT_EQ(ReadTongji(u"Cookie", u"0"), std::string(259, 'b'));
  EXPECT_NE(exe.Read("tongji.ini").find(std::string(259, 'b') + std::string(41, 'c')),
            std::string::npos);
}

TEST(TongjiStoreTest, AnUnwritableFolderStoresNothingAndReadsTheDefault) {
  TempExeFolder exe;
  chmod(exe.path().c_str(), 0500);
  WriteTongji(u"toke", u"abc");
  EXPECT_EQ(ReadTongji(u"toke", u"0"), geteuid() == 0 ? "abc" : "0");
  chmod(exe.path().c_str(), 0700);
}

// The device id is cached for the process, so each case runs in a child process of its own.
TEST(DeviceGuidTest, MakesAndStoresANewIdWhenNoneIsStored) {
  EXPECT_EXIT(
      {
        TempExeFolder exe;
        exe.Write("tongji.ini", "[Tongji]\nGuid=0\n");
        const std::string id = GetDeviceGuid();
        const std::regex format(
            "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9a-f]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
        const bool stored = exe.Read("tongji.ini") == "[Tongji]\nGuid=" + id + "\n";
        exe.Write("tongji.ini", "");  // from now on the cache answers
        std::exit(std::regex_match(id, format) && stored && GetDeviceGuid() == id ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(DeviceGuidTest, UsesAStoredIdUnchangedWhateverItsCase) {
  EXPECT_EXIT(
      {
        TempExeFolder exe;
        exe.Write("tongji.ini", "[Tongji]\r\nGuid=abcdef01-2345-6789-ABCD-ef0123456789\r\n");
        const bool ok = GetDeviceGuid() == "abcdef01-2345-6789-ABCD-ef0123456789";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(TimeStampTest, CountsWholeSecondsInMilliseconds) {
  const long long before = static_cast<long long>(time(nullptr)) * 1000;
  const std::string stamp = GetTimeStampMs();
  const long long after = static_cast<long long>(time(nullptr)) * 1000;
  EXPECT_EQ(stamp.substr(stamp.size() - 3), "000");
  EXPECT_GE(std::stoll(stamp), before);
  EXPECT_LE(std::stoll(stamp), after);
}
