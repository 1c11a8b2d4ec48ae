// Screenshots of the real pop-up showing the catalogue: page 1, a later page reached by a real
// pointer click, and the detail opened by a click, with its QR code. The pictures go to the
// build's screenshots folder; each is checked for what it must show.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GoodsPageFixture.h"
#include "support/MessagePump.h"
#include "win32/Window.h"

namespace goods_test {
namespace {

class GoodsScreenshotTest : public GoodsPageTest {
 protected:
  std::vector<ListedGoods> Catalogue() {
    const char* names[] = {"加厚保温杯 不锈钢 500ml 1件装", "便携蓝牙耳机 无线 降噪",
                           "纯棉毛巾 家庭装 3条",           "手机支架 桌面 可折叠",
                           "不锈钢餐具 四件套 礼盒装",      "LED台灯 护眼 学生"};
    std::vector<ListedGoods> goods = MakeGoods(40);
    for (std::size_t i = 0; i < goods.size(); ++i)
      goods[i].name = std::string(names[i % 6]) + " 第" + std::to_string(i + 1) + "款";
    return goods;
  }

  // A real pointer click at the middle of the control, through the display: the pointer goes
  // there first (nudged again while the window has not seen it over the control), and the button
  // goes down once it has.
  void PointerClick(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    RECT window{};
    ASSERT_TRUE(GetWindowRect(m_popup->GetHWND(), &window));
    const RECT& rc = control->GetPos();
    const int x = window.left + (rc.left + rc.right) / 2;
    const int y = window.top + (rc.top + rc.bottom) / 2;
    bool hot = false;
    // Nudged by a pixel until the kit has seen the pointer over the control.
    const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
    for (int nudge = 0; !hot && std::chrono::steady_clock::now() < reaper; ++nudge) {
      const std::string move =
          "xdotool mousemove " + std::to_string(x + nudge % 2) + " " + std::to_string(y);
      ASSERT_EQ(std::system(move.c_str()), 0) << move;
      hot = PumpUntil([&] { return m_pm->GetHotControl() == control; }, 1000);
    }
    ASSERT_TRUE(hot) << "the pointer never reached the control at " << x << "," << y;
    ASSERT_EQ(std::system("xdotool click 1"), 0);
  }

  std::string Take(const std::string& name) {
    SettleScreen();
    std::filesystem::create_directories(TRADELARK_SCREENSHOT_DIR);
    const std::string path = std::string(TRADELARK_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::string command = "import -window " + std::to_string(m_popup->GetHWND()) + " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
};

TEST_F(GoodsScreenshotTest, PageOneALaterPageAndTheDetailWithItsCode) {
  StartWith("1", Catalogue());
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_popup->GetHWND()); }));
  Take("goods-page1");

  PointerClick(PageButton(4));
  ASSERT_TRUE(PumpUntil([&] { return server.Count("up_goods_show") >= 2; }));
  Settle();
  EXPECT_EQ(Text(Cell(1, u"goods_info")), "加厚保温杯 不锈钢 500ml 1件装 第19款");
  EXPECT_EQ(Labels(), (std::vector<int>{2, 3, 4, 5, 6}));
  Take("goods-page4");

  PointerClick(Cell(2, u"goods_imagebtn"));
  ASSERT_TRUE(PumpUntil([&] { return Find(u"TradelarkDetailInfo")->IsVisible(); }));
  Settle();
  Take("goods-detail");
  EXPECT_EQ(Text(Find(u"GoodsDetailName")), "        便携蓝牙耳机 无线 降噪 第20款");
}

}  // namespace
}  // namespace goods_test
