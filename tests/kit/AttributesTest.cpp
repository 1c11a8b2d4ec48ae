// Layout attribute values, the skin archive, and the COM strings and ids of the browser control.

#include "KitCanvas.h"
#include "duilib/SkinArchive.h"
#include "duilib/WebBrowser.h"

namespace kit_test {
namespace {

TEST(AttributesTest, ColoursCarryTheirAlphaFirstOrAreOpaque) {
  struct Case {
    const char16_t* text;
    std::optional<DWORD> color;
  } cases[] = {
      {u"#FF5093EE", 0xFF5093EE}, {u"#ffffffff", 0xFFFFFFFF}, {u"#666666", 0xFF666666},
      {u"#00FF0000", 0x00FF0000}, {u"#12345", std::nullopt},  {u"#GG000000", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseColor(c.text), c.color)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(AttributesTest, RectanglesAndPictureDescriptions) {
  RECT padding = ParseRect(u"40,-2,0,0");
  EXPECT_EQ(padding.left, 40);
  EXPECT_EQ(padding.top, -2);
  RECT partial = ParseRect(u"3,4");
  EXPECT_EQ(partial.left + partial.top + partial.right + partial.bottom, 7);

  ImageSpec bare = ParseImageSpec(u"tradelark/loading.png");
  EXPECT_EQ(bare.file, "tradelark/loading.png");
  EXPECT_FALSE(bare.hasDest);
  ImageSpec badge = ParseImageSpec(u"file='title/话费正常.png' dest='1,1,39,12'");
  EXPECT_EQ(badge.file, "title/话费正常.png");
  ASSERT_TRUE(badge.hasDest);
  EXPECT_EQ(badge.dest.right, 39);
  EXPECT_EQ(badge.dest.bottom, 12);
  EXPECT_EQ(ParseImageSpec(u"").file, "");
}

TEST(AttributesTest, AttributesTheKitDoesNotKnowAreIgnored) {
  Layout layout(
      uR"(<Window size="100,40"><VerticalLayout>
      <Label name="t" float="true" pos="0,0,100,21" text="退出" font="4" size="24" sepwidth="24" wobble="x" />
    </VerticalLayout></Window>)");
  auto* label = layout.Find<CLabelUI>(u"t");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), u"退出");
  EXPECT_EQ(label->GetFont(), 4);
  EXPECT_EQ(label->GetWidth(), 100);
}

TEST(SkinArchiveTest, ReadsFileEntriesWithoutCaseAndNothingElse) {
  UseSkinArchive();
  const SkinArchive& archive = CPaintManagerUI::GetResourceArchive();
  auto layout = archive.Read("TradeLarkMain.xml");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->substr(0, 5), "<?xml");
  auto picture = archive.Read("TITLE/抽奖正常.PNG");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->substr(1, 3), "PNG");
  EXPECT_FALSE(archive.Read("exit/"));
  EXPECT_FALSE(archive.Read("exit/missing.png"));
}

TEST(SkinArchiveTest, RefusesBytesThatAreNoArchive) {
  SkinArchive archive;
  std::string garbage = "PK\x03\x04 certainly not a zip";
  EXPECT_FALSE(archive.Open(garbage.data(), garbage.size()));
  EXPECT_FALSE(archive.Open(nullptr, 0));
  EXPECT_FALSE(archive.Read("anything"));
}

TEST(WebBrowserTest, BstrKeepsItsLengthAndGuidsParse) {
  BSTR text = SysAllocString(u"http://127.0.0.1/intro.html");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 27u);
  EXPECT_EQ(std::u16string(text), u"http://127.0.0.1/intro.html");
  SysFreeString(text);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);

  GUID clsid{};
  ASSERT_TRUE(ParseGuid(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", clsid));
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_WebBrowser));
  EXPECT_FALSE(ParseGuid(u"{8856F961-340A-11D0-A96B-00C04FD705A}", clsid));
  EXPECT_FALSE(ParseGuid(u"8856F961-340A-11D0-A96B-00C04FD705A2", clsid));
}

}  // namespace
}  // namespace kit_test
