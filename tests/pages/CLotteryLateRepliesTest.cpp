// Draw replies that come late or out of order, in the real pop-up with a signed-in account: what
// the title bar's badges end on and which page shows. A late reply decides no spin; it brings the
// server's figures unless a newer draw's reply has been heard, and a session error ends the
// session whenever it comes, unless the session it was sent in has been replaced.

#include <cstring>
#include <ostream>

#include "LotteryPageFixture.h"

namespace {

constexpr char kFirstSession[] = "koa:sess=first";
constexpr char kSecondSession[] = "koa:sess=second";
constexpr char kDrawnFirst[] =
    R"({"id":2,"prizeType":1,"balance_money":1010,"chance_available":99})";
constexpr char kDrawnSecond[] =
    R"({"id":3,"prizeType":1,"balance_money":1020,"chance_available":98})";
constexpr char kSessionError[] = R"({"errcode":-110,"errmsg":"会话已过期"})";
constexpr char kRefused[] = R"({"errcode":-2,"errmsg":"今日抽奖次数已达上限"})";

struct LateReplyCase {
  const char* name;
  const char* first;   // the first draw's reply
  bool firstLate;      // held until every spin has ended; else it comes during its spin
  const char* second;  // the second draw's reply, during its spin; null: one draw only
  bool newSessionBeforeLateReply;
  // What the title bar and the mask show at the end.
  const char* balance;
  const char* chances;
  const char16_t* page;  // null: none
  bool loggedIn;
};

void PrintTo(const LateReplyCase& c, std::ostream* os) { *os << c.name; }

class LotteryLateReplyTest : public LotteryPageFixture,
                             public ::testing::WithParamInterface<LateReplyCase> {
 protected:
  // The login's reply in the session; the progress request it starts is still on its way.
  void LogIn(const char* session) {
    const std::string account = R"({"nickname":"小明","headimg":"","token":"t1"})";
    m_popup->GetWxLogin()->OnLoginReply(true, account.c_str(),
                                        static_cast<unsigned long>(account.size()), session);
    // The reply is read off the UI thread: the login is taken once that is done.
    Settle();
  }
  // Signed in, with the prize configuration read and five chances.
  void Prepare() {
    LogIn(kFirstSession);
    SetConfig(EightItems("h1"));
    m_lottery->Show();
    Settle();
    m_lottery->SetChances(5);
  }
  // A click on the start button; the draw's reply is `reply`, held until Release when late,
  // else handed to the page while its spin runs.
  void Draw(const char* reply, bool late) {
    const int asked = DrawsAsked();
    ScriptDraw(late ? ScriptedReply{200, reply, true} : ScriptedReply{500, "", false});
    Click(StartButton());
    ASSERT_TRUE(PumpUntil([&] { return DrawsAsked() == asked + 1; }));
    if (!late)
      m_lottery->OnDrawReply(true, reply, static_cast<unsigned long>(std::strlen(reply)), "");
  }
  void SpinToTheEnd() {
    for (int ticks = 0; SpinInterval() != 0; ++ticks) {
      ASSERT_LT(ticks, 400) << "the spin does not end";
      Step();
      if (HasFatalFailure()) return;
    }
  }
};

TEST_P(LotteryLateReplyTest, TheBadgesEndOnTheNewestFigures) {
  const LateReplyCase& c = GetParam();
  Prepare();

  Draw(c.first, c.firstLate);
  SpinToTheEnd();
  ASSERT_FALSE(HasFatalFailure());
  if (c.second) {
    Draw(c.second, false);
    SpinToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
  }
  if (c.newSessionBeforeLateReply) LogIn(kSecondSession);
  if (c.firstLate) Release();
  Settle();

  EXPECT_EQ(Balance(), c.balance);
  EXPECT_EQ(Chances(), c.chances);
  EXPECT_EQ(ShownPage(), c.page ? Page(c.page) : nullptr);
  EXPECT_EQ(m_popup->GetWxLogin()->IsLoggedIn(), c.loggedIn);
  EXPECT_EQ(Find(u"loterynum", u"titleUI")->IsVisible(), c.loggedIn);
  EXPECT_EQ(Find(u"Telephonebalance", u"titleUI")->IsVisible(), c.loggedIn);
  EXPECT_TRUE(StartButton()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LotteryLateReplyTest,
    ::testing::Values(LateReplyCase{"InOrder", kDrawnFirst, false, kDrawnSecond, false, "10.20",
                                    "98", u"prizetipsUI", true},
                      LateReplyCase{"OutOfOrder", kDrawnFirst, true, kDrawnSecond, false, "10.20",
                                    "98", u"prizetipsUI", true},
                      LateReplyCase{"LateSessionError", kSessionError, true, nullptr, false, "?",
                                    "4", u"loginErrorUI", false},
                      LateReplyCase{"LateRefusal", kRefused, true, nullptr, false, "?", "4",
                                    u"unprizetipsUI", true},
                      LateReplyCase{"LateSuccess", kDrawnFirst, true, nullptr, false, "10.10", "99",
                                    u"unprizetipsUI", true},
                      // The new login has shown the account afresh and closed the result page.
                      LateReplyCase{"LateSessionErrorOfAReplacedSession", kSessionError, true,
                                    nullptr, true, "?", "?", nullptr, true},
                      LateReplyCase{"LateSuccessOfAReplacedSession", kDrawnFirst, true, nullptr,
                                    true, "?", "?", nullptr, true}),
    [](const testing::TestParamInfo<LateReplyCase>& info) { return info.param.name; });

// A late session error during a later spin stops that spin too: its session has ended.
TEST_F(LotteryLateReplyTest, ALateSessionErrorStopsTheRunningSpin) {
  Prepare();
  Draw(kSessionError, true);
  SpinToTheEnd();
  ASSERT_FALSE(HasFatalFailure());
  Draw(kDrawnSecond, false);
  Step();
  Release();
  Settle();
  EXPECT_EQ(SpinInterval(), 0u);
  EXPECT_TRUE(Highlighted().empty());
  EXPECT_EQ(ShownPage(), Page(u"loginErrorUI"));
  EXPECT_EQ(Text(Find(u"errmsg", u"loginErrorUI")), "会话已过期");
  EXPECT_FALSE(m_popup->GetWxLogin()->IsLoggedIn());
}

}  // namespace
