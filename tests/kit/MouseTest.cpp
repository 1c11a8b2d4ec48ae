// The mouse on an off-screen tree: which control a point reaches, hot and pushed states, clicks
// and tooltips, on small layouts and on the main window's own.

#include "KitCanvas.h"

namespace kit_test {
namespace {

// Builds the main layout from the skin archive, with a recorder attached so each test sees every
// notification.
class MainLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSkinArchive();
    CDialogBuilder builder;
    CControlUI* root = builder.Create(u"TradeLarkMain.xml", nullptr, nullptr, &m_manager);
    ASSERT_NE(root, nullptr);
    m_manager.AttachDialog(root);
    m_manager.AddNotifier(&m_recorder);
  }
  // Finds a control below a named container, or gives null when that container is missing.
  CControlUI* Below(const char16_t* container, const char16_t* name) {
    auto* parent = static_cast<CContainerUI*>(m_manager.FindControl(container));
    return parent ? parent->FindSubControl(name) : nullptr;
  }
  void Click(int x, int y) {
    for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      LRESULT ignored = 0;
      m_manager.MessageHandler(msg, 0, MAKELPARAM(x, y), ignored);
    }
  }
  CPaintManagerUI m_manager;
  Recorder m_recorder;
};

TEST_F(MainLayout, AClickOnTheNoPrizePageReachesOkBtnWhichLiesOverAgainBtn) {
  // Shows the mask page, hides its login-code page and shows the no-prize tips, so okBtn lies at
  // 72 + 40, 100 + 192.
  m_manager.FindControl(u"linkmengchengUI")->SetVisible(true);
  Below(u"linkmengchengUI", u"wxlogincodeUI")->SetVisible(false);
  Below(u"linkmengchengUI", u"unprizetipsUI")->SetVisible(true);
  CControlUI* ok = Below(u"unprizetipsUI", u"okBtn");
  CControlUI* again = Below(u"unprizetipsUI", u"againBtn");
  ASSERT_TRUE(ok && again);
  EXPECT_EQ(ok->GetPos().left, 72 + 40);
  EXPECT_EQ(ok->GetPos().top, 100 + 192);

  // The first click reaches okBtn on top. Once okBtn is hidden, the same point reaches againBtn
  // beneath it.
  Click(72 + 40, 100 + 192);
  ok->SetVisible(false);
  Click(72 + 40, 100 + 192);
  EXPECT_EQ(m_recorder.Clicks(), (std::vector<CControlUI*>{ok, again}));
}

TEST_F(MainLayout, OfTheTwoMenuButtonsSharingAPlaceOnlyTheShownOneIsClicked) {
  m_manager.FindControl(u"prizelistUI")->SetVisible(true);
  CControlUI* close = Below(u"prizelistUI", u"closebtn");
  CControlUI* login = Below(u"prizelistUI", u"LoginAgainBtn");
  ASSERT_TRUE(close && login);
  // One point that lies inside the place both buttons share; hiding one button at a time decides
  // which button takes the click.
  const int x = 60 + 11 + 30, y = 34 + 69 + 8;
  login->SetVisible(false);
  Click(x, y);
  login->SetVisible(true);
  close->SetVisible(false);
  Click(x, y);
  EXPECT_EQ(m_recorder.Clicks(), (std::vector<CControlUI*>{close, login}));
}

TEST_F(MainLayout, HiddenPagesTakeNoClicksAndTheMaskShieldsWhatLiesBelow) {
  CControlUI* buy = Below(u"tradelark", u"goods_buy");
  ASSERT_NE(buy, nullptr);
  // Hiding both groups leaves nothing floating over goods_buy, so the first click reaches it.
  for (const char16_t* group : {u"lotteryAllUI", u"prizelistUI"})
    m_manager.FindControl(group)->SetVisible(false);
  int x = buy->GetPos().left + 5, y = buy->GetPos().top + 5;
  Click(x, y);
  // The mask is shown with its tips hidden, and it must swallow the second click at the same
  // point.
  m_manager.FindControl(u"CommonmengchengUI")->SetVisible(true);
  Below(u"CommonmengchengUI", u"CommonTipsUI")->SetVisible(false);
  Click(x, y);
  EXPECT_EQ(m_recorder.Clicks(), (std::vector<CControlUI*>{buy}));
}

class SmallLayout : public ::testing::Test {
 protected:
  // Glass overlaps a but takes no mouse, and off overlaps b while disabled.
  SmallLayout()
      : m_layout(
            uR"(<Window size="100,50"><VerticalLayout>
          <Button name="a" float="true" pos="0,0,50,50" tooltip="首页" />
          <Button name="b" float="true" pos="50,0,100,50" />
          <Button name="glass" float="true" pos="0,0,30,30" mouse="false" />
          <Button name="off" float="true" pos="70,0,100,30" enabled="false" />
        </VerticalLayout></Window>)") {
    m_layout.Manager().AddNotifier(&m_recorder);
  }
  CButtonUI* Button(const char16_t* name) { return m_layout.Find<CButtonUI>(name); }
  Layout m_layout;
  Recorder m_recorder;
};

TEST_F(SmallLayout, AClickIsSentOnReleaseOverThePressedControlOnly) {
  CButtonUI* a = Button(u"a");
  // Hovering makes a hot, and pressing makes it pushed.
  m_layout.Send(WM_MOUSEMOVE, 40, 40);
  EXPECT_TRUE(a->IsHot());
  m_layout.Send(WM_LBUTTONDOWN, 40, 40);
  EXPECT_TRUE(a->IsPushed());
  m_layout.Send(WM_MOUSEMOVE, 60, 40);  // dragged onto b: a stays captured, b is not hot
  EXPECT_FALSE(a->IsPushed());
  EXPECT_FALSE(Button(u"b")->IsHot());
  // Releasing over b sends no click, because the press began on a. Only afterwards does b become
  // hot.
  m_layout.Send(WM_LBUTTONUP, 60, 40);
  EXPECT_TRUE(m_recorder.Clicks().empty());
  EXPECT_TRUE(Button(u"b")->IsHot());

  // A full click on a records a, and leaving the window clears its hot state.
  m_layout.Click(40, 40);
  EXPECT_EQ(m_recorder.Clicks(), (std::vector<CControlUI*>{a}));
  m_layout.Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(a->IsHot());
}

TEST_F(SmallLayout, MouseFalseLetsClicksThroughAndDisabledButtonsSendNone) {
  m_layout.Click(10, 10);  // glass lies over a
  m_layout.Click(80, 10);  // off lies over b and swallows the click
  Button(u"off")->SetEnabled(true);
  m_layout.Click(80, 10);
  EXPECT_EQ(m_recorder.Clicks(), (std::vector<CControlUI*>{Button(u"a"), Button(u"off")}));
}

TEST_F(SmallLayout, AClickThatHidesItsButtonLeavesNothingHotOrPushed) {
  // Hides whichever control sent the notification, which here is the clicked button.
  struct Hider : INotifyUI {
    void Notify(TNotifyUI& msg) override { msg.pSender->SetVisible(false); }
  } hider;
  m_layout.Manager().AddNotifier(&hider);
  m_layout.Click(40, 40);
  EXPECT_FALSE(Button(u"a")->IsVisible());
  // After a hides itself, the hot control falls back to the root, and the second click at that
  // point reaches no button.
  EXPECT_EQ(m_layout.Manager().GetHotControl(), m_layout.Root());
  m_layout.Click(40, 40);
  EXPECT_EQ(m_recorder.Clicks().size(), 1u);
}

TEST_F(SmallLayout, TheTooltipFollowsTheHoveredControl) {
  // The tooltip comes from a's attribute. b has none, so moving onto b empties it.
  m_layout.Send(WM_MOUSEMOVE, 40, 40);
  EXPECT_EQ(m_layout.Manager().GetActiveToolTip(), u"首页");
  m_layout.Send(WM_MOUSEMOVE, 60, 40);
  EXPECT_EQ(m_layout.Manager().GetActiveToolTip(), u"");
}

}  // namespace
}  // namespace kit_test
