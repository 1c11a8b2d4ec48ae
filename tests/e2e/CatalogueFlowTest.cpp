// The goods catalogue as a user meets it in the real program: the first page with its pictures,
// a goods' detail with the QR code of its link, and the login prompt after three goods were
// looked at while logged out.

#include "harness/Polling.h"
#include "harness/PopupFlow.h"

namespace {

std::string Cell(int n) { return "tradelark/goods_" + std::to_string(n); }

class CatalogueFlow : public PopupFlow {
 protected:
  // The purchase link the stand-in gives the goods of that index.
  std::string LinkOfGoods(int index) {
    return servers->ListedGoods(index)["single_url"].asString();
  }
};

TEST_F(CatalogueFlow, TheFirstPageShowsSixGoodsWithTheirPictures) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/qlk/query_goods_list"));
  ASSERT_TRUE(WaitForColour(Cell(1) + "/goods_image", GoodsPictureColour(0)));
  for (int n = 1; n <= 6; ++n) {
    EXPECT_TRUE(servers->Requests().WaitFor("/img/goods/" + std::to_string(n - 1) + ".png 200"))
        << "cell " << n;
    EXPECT_TRUE(WaitForColour(Cell(n) + "/goods_image", GoodsPictureColour(n - 1))) << "cell " << n;
  }
  EXPECT_FALSE(Veiled());
  SaveScreenshot("catalogue");
}

TEST_F(CatalogueFlow, AGoodsOpensItsDetailWhoseQrCodeDecodesToItsLink) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(WaitForColour(Cell(2) + "/goods_image", GoodsPictureColour(1)));
  ASSERT_TRUE(popup->Click(Cell(2) + "/goods_imagebtn"));
  EXPECT_TRUE(WaitForColour("TradelarkDetailInfo/BigPNG", GoodsPictureColour(1)))
      << "the detail shows the picture of the goods clicked";
  const std::string link = LinkOfGoods(1);
  ASSERT_FALSE(link.empty());
  std::optional<std::string> decoded;
  EXPECT_TRUE(WaitUntil([&] { return (decoded = DecodeQrCode("TradelarkDetailInfo/QRCode")); }))
      << "no QR code can be read in the detail";
  EXPECT_EQ(decoded.value_or(""), link);
  SaveScreenshot("detail");
}

// Each opening rewrites the one code.png, within a second of the one before and, for links of
// one length, at the same size: every detail still shows its own goods' code.
TEST_F(CatalogueFlow, GoodsOpenedOneAfterAnotherEachShowTheirOwnQrCode) {
  StartProgram();
  ASSERT_TRUE(WaitForColour(Cell(6) + "/goods_image", GoodsPictureColour(5)));
  for (int round = 0; round < 5; ++round) {
    const int index = round % 2 == 0 ? 0 : 3;
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(popup->Click(Cell(index + 1) + "/goods_imagebtn"));
    std::optional<std::string> decoded;
    EXPECT_TRUE(WaitUntil([&] { return (decoded = DecodeQrCode("TradelarkDetailInfo/QRCode")); }));
    EXPECT_EQ(decoded.value_or(""), LinkOfGoods(index));
    ASSERT_TRUE(popup->Click("TradelarkDetailInfo/closeDetailBtn"));
  }
}

TEST_F(CatalogueFlow, ThreeGoodsClosedLoggedOutBringTheLoginPromptWhoseOkOpensTheQrLogin) {
  // The stand-in never confirms the code here, so the login page stays for the test to read.
  ASSERT_NO_FATAL_FAILURE(StartProgram({"pollHoldMs=400", "scanAfterPolls=1000"}));
  ASSERT_TRUE(WaitForColour(Cell(3) + "/goods_image", GoodsPictureColour(2)));
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(popup->Click(Cell(n) + "/goods_info"));
    ASSERT_TRUE(WaitForColour("TradelarkDetailInfo/BigPNG", GoodsPictureColour(n - 1)))
        << "detail of goods " << n;
    ASSERT_TRUE(popup->Click("TradelarkDetailInfo/closeDetailBtn"));
    if (n < 3) {
      EXPECT_TRUE(WaitUntil([&] { return !Veiled(); })) << "no prompt after goods " << n;
    }
  }
  EXPECT_TRUE(Shows("CommonmengchengUI/CommonTipsUI", "lotteryres/happy.png"))
      << "the login prompt after the third goods";
  SaveScreenshot("login-prompt");

  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("CommonmengchengUI/CommonTipsUI/okBtn"));
  const auto picture = servers->Requests().WaitFor("wxlogin GET /connect/qrcode/", mark);
  ASSERT_TRUE(picture) << "OK starts the QR-code login";
  const std::string uuid = picture->substr(picture->rfind('/') + 1, 16);
  const std::string expected = "http://127.0.0.1:" + std::to_string(servers->Port("wxlogin")) +
                               "/connect/confirm?uuid=" + uuid;
  std::optional<std::string> decoded;
  EXPECT_TRUE(WaitUntil([&] {
    return (decoded = DecodeQrCode("linkmengchengUI/wxlogincodeUI/weixincode"));
  })) << "the login page shows the code";
  EXPECT_EQ(decoded.value_or(""), expected);
  SaveScreenshot("qr-login");
}

}  // namespace
