// The draw and the spin in the real pop-up: clicks through the main window's dispatch, the draw
// request to the loopback server, replies at chosen steps, the pace of the spin, where it stops,
// and the result page it shows.

#include <chrono>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>

#include "LotteryPageFixture.h"
#include "foundation/CHttpClient.h"
#include "support/Reaper.h"

namespace {

// What each tick of a spin left on screen: the highlighted cell after the tick, and the spin's
// interval after it (0 once the spin has ended).
struct SpinTrace {
  std::vector<int> cells;
  std::vector<unsigned> pace;
  // Steps shown; the last tick of a spin shows the result instead.
  std::size_t Steps() const { return cells.size() - 1; }
};

class LotterySpinTest : public LotteryPageFixture {
 protected:
  // The configuration whose no-prize item has id 7, so that a spin without a reply ends at 71.
  void Configure() {
    SetConfig(EightItems("h1"));
    m_lottery->Show();
    Settle();
  }

  // A click on the start button with this many chances; the draw request gets `reply`.
  void Start(int chances, ScriptedReply reply = {500, "", false}) {
    m_lottery->SetChances(chances);
    ScriptDraw(std::move(reply));
    Click(StartButton());
  }

  void Reply(const std::string& body) {
    m_lottery->OnDrawReply(true, body.c_str(), static_cast<unsigned long>(body.size()), "");
  }

  void Ticks(int count, SpinTrace& trace) {
    for (int i = 0; i < count; ++i) {
      Step();
      if (HasFatalFailure()) return;
      const std::vector<int> shown = Highlighted();
      ASSERT_EQ(shown.size(), 1u) << "one highlight at a time";
      trace.cells.push_back(shown[0]);
      trace.pace.push_back(SpinInterval());
    }
  }

  // Ticks until the spin ends; a spin that has not ended after `limit` ticks fails.
  void ToEnd(SpinTrace& trace, int limit = 400) {
    while (SpinInterval() != 0) {
      ASSERT_LT(static_cast<int>(trace.cells.size()), limit) << "the spin does not end";
      Ticks(1, trace);
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(LotterySpinTest, TheWorkedExampleStepByStep) {
  Configure();
  Start(3, {200,
            R"({"id":2,"prizeType":1,"prizeName":"1元话费","balance_money":1250,)"
            R"("chance_available":2})",
            true});
  EXPECT_EQ(Chances(), "2");
  EXPECT_EQ(Remaining(), "剩余2次");
  EXPECT_FALSE(StartButton()->IsEnabled());
  EXPECT_EQ(SpinInterval(), 100u);

  SpinTrace trace;
  Ticks(5, trace);
  EXPECT_EQ(trace.cells, (std::vector<int>{0, 1, 2, 3, 4}));
  Release();
  Settle();
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_EQ(trace.Steps(), 35u) << "steps 0 to 34";
  for (std::size_t step = 0; step < 35; ++step) {
    EXPECT_EQ(trace.cells[step], static_cast<int>(step % 8)) << "step " << step;
    EXPECT_EQ(trace.pace[step], step < 26 ? 100u : 400u) << "after step " << step;
  }
  EXPECT_EQ(trace.cells.back(), 2) << "the last highlight stays on prize_3";
  EXPECT_EQ(ShownPage(), Page(u"prizetipsUI"));
  EXPECT_EQ(DuiLib::ToUtf8(Find(u"prizeImage", u"prizetipsUI")->GetBkImage()),
            LotteryFile("icon_2.png"));
  EXPECT_EQ(Balance(), "12.50");
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(Chances(), "2");
  EXPECT_EQ(Remaining(), "剩余2次");
  // The draw went to the API base, without a cookie while nobody is logged in.
  const auto requests = m_server.WaitForRequests(0, 0);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/linkHarbor/api/treasure/draw");
  EXPECT_FALSE(requests.back().has_header("Cookie"));
}

TEST_F(LotterySpinTest, WithoutAReplyTheSpinRunsToTheNoPrizeItem) {
  Configure();
  Start(1);
  Settle();
  SpinTrace trace;
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(trace.Steps(), 72u) << "the default target 71";
  EXPECT_EQ(trace.cells.back(), 7);
  for (std::size_t step = 0; step < 72; ++step)
    EXPECT_EQ(trace.pace[step], step < 48 ? 100u : step < 63 ? 200u : 400u) << "after " << step;
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  EXPECT_EQ(Text(Find(u"errmsg", u"unprizetipsUI")), "搓搓手，再接再厉");
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(Chances(), "0") << "the spent chance stays spent";
}

TEST_F(LotterySpinTest, WithoutAnyConfigurationTheSpinEndsAtOnce) {
  Start(1);
  Settle();
  SpinTrace trace;
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(trace.cells, (std::vector<int>{0, 0}));
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
}

struct TargetCase {
  unsigned replyStep;
  const char* reply;
  unsigned target;
  int cell;
  // The step whose tick slows the spin to 400 ms; -1 when it never does.
  int lastTurnFrom;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << "at step " << c.replyStep << " " << c.reply;
}

class LotteryTargetTest : public LotterySpinTest,
                          public ::testing::WithParamInterface<TargetCase> {};

TEST_P(LotteryTargetTest, AReplyAtAStepAimsTheSpin) {
  const TargetCase& c = GetParam();
  Configure();
  Start(5);
  Settle();
  SpinTrace trace;
  Ticks(static_cast<int>(c.replyStep), trace);
  Reply(c.reply);
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(trace.Steps(), c.target + 1);
  EXPECT_EQ(trace.cells[c.target], c.cell);
  for (unsigned step = 0; step <= c.target; ++step) {
    const unsigned expected = c.lastTurnFrom >= 0 && step >= static_cast<unsigned>(c.lastTurnFrom)
                                  ? 400u
                              : step >= 48 ? 200u
                                           : 100u;
    EXPECT_EQ(trace.pace[step], expected) << "after step " << step;
  }
  EXPECT_EQ(trace.pace.back(), 0u);
  EXPECT_TRUE(StartButton()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LotteryTargetTest,
    ::testing::Values(
        // steps 0, id 5: 0 + 5 + 8 + 24
        TargetCase{0, R"({"id":5,"prizeType":1})", 37, 5, 29},
        // steps 48, id 0: both slow-downs on the tick of step 48, and 400 ms stands
        TargetCase{48, R"({"id":0,"prizeType":1})", 56, 0, 48},
        // steps 50, id 3: no extra turns
        TargetCase{50, R"({"id":3,"prizeType":1})", 59, 3, 51},
        // steps 60, id 1: target - 8 already passed, no 400 ms part
        TargetCase{60, R"({"id":1,"prizeType":1})", 65, 1, -1},
        // id 10 stops on cell 2
        TargetCase{0, R"({"id":10,"prizeType":1})", 42, 2, 34},
        // an id far beyond the cells stops on its cell (4294967295 mod 8 = 7) within the turns
        TargetCase{0, R"({"id":4294967295,"prizeType":1})", 47, 7, 39},
        TargetCase{60, R"({"id":4294967295,"prizeType":1})", 79, 7, 71}));

TEST_F(LotterySpinTest, AnIdBeyondTheCellsShowsTheIconOfItsOwnNumber) {
  Configure();
  for (const char* id : {"10", "4294967295"}) {
    Start(2);
    Settle();
    Reply(std::string(R"({"id":)") + id + R"(,"prizeType":1,"balance_money":5})");
    SpinTrace trace;
    ToEnd(trace);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(DuiLib::ToUtf8(Find(u"prizeImage", u"prizetipsUI")->GetBkImage()),
              LotteryFile(std::string("icon_") + id + ".png"));
  }
}

TEST_F(LotterySpinTest, NoPrizeLeavesBalanceAndChancesAlone) {
  Configure();
  const std::string balance = Balance();
  Start(4);
  Settle();
  Reply(R"({"id":7,"prizeType":0,"balance_money":999,"chance_available":9})");
  SpinTrace trace;
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(trace.cells.back(), 7);
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  EXPECT_EQ(Balance(), balance);
  EXPECT_EQ(Chances(), "3");
}

// A count below zero, which only a broken server sends, is no chance either: nothing is spent,
// so nothing can overflow.
class LotteryNoChanceTest : public LotterySpinTest, public ::testing::WithParamInterface<int> {};

TEST_P(LotteryNoChanceTest, TheStartButtonShowsTheNoChancePageAndDrawsNothing) {
  const int chances = GetParam();
  Configure();
  const std::size_t before = Paths().size();
  m_lottery->SetChances(chances);
  Click(StartButton());
  EXPECT_EQ(ShownPage(), Page(u"nochanceUI"));
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(SpinInterval(), 0u);
  EXPECT_EQ(Chances(), std::to_string(chances));
  EXPECT_EQ(Remaining(), "剩余" + std::to_string(chances) + "次");
  Settle();
  EXPECT_EQ(Paths().size(), before) << "no draw request";
  Click(Find(u"lasterBtn", u"nochanceUI"));
  EXPECT_EQ(ShownPage(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Counts, LotteryNoChanceTest,
                         ::testing::Values(0, -1, -5, std::numeric_limits<int>::min()));

TEST_F(LotterySpinTest, SetChancesIsIgnoredDuringASpin) {
  Configure();
  m_lottery->SetChances(4);
  EXPECT_EQ(Chances(), "4");
  EXPECT_EQ(Remaining(), "剩余4次");
  Click(StartButton());
  Settle();
  m_lottery->SetChances(9);
  EXPECT_EQ(Chances(), "3");
  EXPECT_EQ(Remaining(), "剩余3次");
}

TEST_F(LotterySpinTest, ARefusedDrawStopsTheSpinAndItsMessageShowsAtTheNextNoPrize) {
  Configure();
  Start(3, {200, R"({"errcode":-2,"errmsg":"今日抽奖次数已达上限"})", true});
  SpinTrace trace;
  Ticks(3, trace);
  Release();
  Settle();
  EXPECT_EQ(SpinInterval(), 0u);
  EXPECT_TRUE(Highlighted().empty());
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  EXPECT_EQ(Text(Find(u"errmsg", u"unprizetipsUI")), "今日抽奖次数已达上限");
  EXPECT_EQ(Chances(), "2") << "the chance is not given back";

  // Again: this spin gets no reply and ends on the no-prize item with the server's message.
  Click(Find(u"againBtn", u"unprizetipsUI"));
  EXPECT_EQ(ShownPage(), nullptr);
  Settle();
  SpinTrace next;
  ToEnd(next);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(next.Steps(), 72u);
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  EXPECT_EQ(Text(Find(u"errmsg", u"unprizetipsUI")), "今日抽奖次数已达上限");
}

TEST_F(LotterySpinTest, ASessionErrorShowsTheLoginErrorPage) {
  Configure();
  Start(3, {200, R"({"errcode":-105,"errmsg":"会话已过期"})", false});
  Settle();
  EXPECT_EQ(SpinInterval(), 0u);
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_EQ(ShownPage(), Page(u"loginErrorUI"));
  EXPECT_EQ(Text(Find(u"errmsg", u"loginErrorUI")), "会话已过期");
  EXPECT_FALSE(Find(u"loterynum", u"titleUI")->IsVisible()) << "the title bar's logged-out look";
}

TEST_F(LotterySpinTest, TwoRepliesForOneSpinTheLastOneDecides) {
  Configure();
  Start(3);
  Settle();
  SpinTrace trace;
  Ticks(3, trace);
  Reply(R"({"id":5,"prizeType":1})");  // target 5 + 3 + 5 + 24 = 37
  Ticks(7, trace);
  Reply(R"({"id":1,"prizeType":0})");  // target 1 + 10 + 6 + 24 = 41
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(trace.Steps(), 42u);
  EXPECT_EQ(trace.cells.back(), 1);
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
}

// A reply that comes once its spin has ended aims no spin: the user has seen that spin's result.
// What it says of the account is the server's count now.
TEST_F(LotterySpinTest, AReplyAfterItsSpinEndedOnlyBringsBalanceAndChances) {
  Configure();
  Start(3);
  Settle();
  SpinTrace first;
  ToEnd(first);
  ASSERT_FALSE(HasFatalFailure());
  Reply(R"({"id":3,"prizeType":1,"balance_money":300,"chance_available":7})");
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI")) << "a late reply shows nothing";
  EXPECT_EQ(Balance(), "3.00");
  EXPECT_EQ(Chances(), "7");
  EXPECT_EQ(Remaining(), "剩余7次");

  Click(Find(u"againBtn", u"unprizetipsUI"));
  Settle();
  SpinTrace second;
  ToEnd(second);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(second.Steps(), 72u) << "the next spin, without its own reply, ends at the default";
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI")) << "and wins nothing";
  EXPECT_EQ(Chances(), "6");
}

TEST_F(LotterySpinTest, AnEarlierDrawsReplyDuringALaterSpinAimsNothing) {
  Configure();
  Start(3, {200, R"({"id":3,"prizeType":1,"balance_money":-5,"chance_available":5})", true});
  ASSERT_TRUE(PumpUntil([&] { return DrawsAsked() == 1; })) << "the held reply is this draw's";
  SpinTrace first;
  ToEnd(first);
  ASSERT_FALSE(HasFatalFailure());
  Click(Find(u"againBtn", u"unprizetipsUI"));  // this draw's own reply fails
  SpinTrace second;
  Ticks(3, second);
  Release();
  Settle();
  ToEnd(second);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(second.Steps(), 72u);
  EXPECT_EQ(second.cells.back(), 7);
  EXPECT_EQ(ShownPage(), Page(u"unprizetipsUI"));
  EXPECT_EQ(Balance(), "-0.05");
  EXPECT_EQ(Chances(), "1") << "a count that came during a spin is not shown";
}

// A balance the account owes shows as the progress reply shows it.
TEST_F(LotterySpinTest, ANegativeBalanceOfAPrizeShowsSigned) {
  Configure();
  Start(2);
  Settle();
  Reply(R"({"id":4,"prizeType":1,"balance_money":-5,"chance_available":1})");
  SpinTrace trace;
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ShownPage(), Page(u"prizetipsUI"));
  EXPECT_EQ(Balance(), "-0.05");
}

TEST_F(LotterySpinTest, ClosingThePageLetsTheSpinGoOnAndThePanelsCloseTheirPage) {
  Configure();
  m_lottery->Show();
  Settle();
  Start(2);
  Settle();
  Reply(R"({"id":4,"prizeType":1,"balance_money":100,"chance_available":1})");
  Click(Find(u"closebtn", u"lotteryAllUI"));
  EXPECT_FALSE(Find(u"lotteryAllUI")->IsVisible());
  SpinTrace trace;
  ToEnd(trace);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ShownPage(), Page(u"prizetipsUI"));
  Click(Find(u"closePTBtn", u"prizetipsUI"));
  EXPECT_EQ(ShownPage(), nullptr);
  EXPECT_FALSE(Find(u"linkmengchengUI")->IsVisible());
}

TEST_F(LotterySpinTest, DestroyingTheWindowDuringASpinEndsItsTimerAndDropsTheReply) {
  Configure();
  Start(2, {200, R"({"id":1,"prizeType":1})", true});
  SpinTrace trace;
  Ticks(4, trace);
  DestroyWindow(m_popup->GetHWND());
  m_popup = nullptr;
  EXPECT_EQ(SpinInterval(), 0u);
  Release();
  // Without a main window the worker drops its result and ends; the loop is not run, since the
  // window's end has asked it to quit.
  const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (CHttpClient::RequestsInFlight() != 0 && std::chrono::steady_clock::now() < reaper)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
}

}  // namespace
