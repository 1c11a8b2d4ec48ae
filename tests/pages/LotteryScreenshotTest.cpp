// Screenshots of the lottery in the real pop-up (needs DISPLAY and the pointer to itself): the
// page with the prize pictures it downloaded, the highlight part-way through a spin started by
// a real pointer click, and the three result pages. The pictures go to the build's screenshots
// folder; each is checked for what it should show.

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "LotteryPageFixture.h"
#include "support/Screenshot.h"

namespace {

// Within a few steps of a colour in each channel.
bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                 static_cast<int>((rgb >> shift) & 0xFF)) > 4)
      return false;
  return true;
}

class LotteryScreenshotTest : public LotteryPageFixture {
 protected:
  void Take(const std::string& name, Shot& shot) {
    SettleScreen();
    std::filesystem::create_directories(TRADELARK_SCREENSHOT_DIR);
    const std::string path = std::string(TRADELARK_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::string command = "import -window " + std::to_string(m_popup->GetHWND()) + " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    shot.surface = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(shot.surface), CAIRO_STATUS_SUCCESS);
  }

  // A real click of the pointer on the middle of a control.
  void PointerClick(DuiLib::CControlUI* control) {
    RECT window{};
    GetWindowRect(m_popup->GetHWND(), &window);
    const RECT rc = control->GetPos();
    const std::string command = "xdotool mousemove --sync " +
                                std::to_string(window.left + (rc.left + rc.right) / 2) + " " +
                                std::to_string(window.top + (rc.top + rc.bottom) / 2) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The middle of cell i's picture, in window coordinates.
  POINT CellMiddle(int i) const {
    const RECT rc = m_pictures[i]->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  void RunToEnd() {
    for (int ticks = 0; SpinInterval() != 0; ++ticks) {
      ASSERT_LT(ticks, 100);
      Step();
      ASSERT_FALSE(HasFatalFailure());
    }
  }
};

TEST_F(LotteryScreenshotTest, ThePageTheSpinAndTheThreeResults) {
  static const std::uint32_t kCellColours[] = {0xE84D3D, 0xE67D21, 0xF2C40F, 0x2ECC70,
                                               0x1ABD9C, 0x3399DB, 0x9C59B5, 0xED70A1};
  SetConfig(EightItems("screens"));
  m_lottery->SetChances(2);
  m_lottery->Show();
  Settle();
  Shot page;
  Take("lottery-prizes", page);
  for (int i = 0; i < 8; ++i) {
    const POINT middle = CellMiddle(i);
    EXPECT_TRUE(Near(page.Pixel(middle.x, middle.y), kCellColours[i]))
        << "cell " << i << ": " << std::hex << page.Pixel(middle.x, middle.y);
  }

  ScriptDraw({200, R"({"id":2,"prizeType":1,"balance_money":1250,"chance_available":1})", true});
  ASSERT_NO_FATAL_FAILURE(PointerClick(StartButton()));
  ASSERT_TRUE(PumpUntil([&] { return !StartButton()->IsEnabled(); })) << "the click arrived";
  EXPECT_EQ(Remaining(), "剩余1次");
  for (int i = 0; i < 5; ++i) Step();
  Release();
  Settle();
  for (int i = 0; i < 8; ++i) Step();
  EXPECT_EQ(Highlighted(), (std::vector<int>{4}));
  Shot spin;
  Take("lottery-spin", spin);
  // The frame shows around the highlighted cell's picture, not around the others.
  const RECT frame = m_highlights[4]->GetPos();
  const RECT other = m_highlights[3]->GetPos();
  EXPECT_NE(spin.Pixel(frame.left + 3, (frame.top + frame.bottom) / 2),
            spin.Pixel(other.left + 3, (other.top + other.bottom) / 2));

  RunToEnd();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ShownPage(), Page(u"prizetipsUI"));
  Shot prize;
  Take("lottery-prize", prize);
  const RECT icon = Find(u"prizeImage", u"prizetipsUI")->GetPos();
  EXPECT_TRUE(Near(prize.Pixel((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2),
                   kCellColours[2]))
      << "the icon of prize 2";
  EXPECT_EQ(Balance(), "12.50");

  ScriptDraw({200, R"({"id":7,"prizeType":0})", false});
  ASSERT_NO_FATAL_FAILURE(PointerClick(Find(u"continueBtn", u"prizetipsUI")));
  ASSERT_TRUE(PumpUntil([&] { return !StartButton()->IsEnabled(); }));
  Settle();
  RunToEnd();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  Shot noPrize;
  Take("lottery-no-prize", noPrize);

  ASSERT_NO_FATAL_FAILURE(PointerClick(Find(u"okBtn", u"unprizetipsUI")));
  ASSERT_TRUE(PumpUntil([&] { return ShownPage() == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(PointerClick(StartButton()));
  ASSERT_TRUE(PumpUntil([&] { return ShownPage() == Page(u"nochanceUI"); }));
  Shot noChance;
  Take("lottery-no-chance", noChance);
}

}  // namespace
