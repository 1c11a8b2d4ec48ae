// The WeChat QR-code login of the real main window against loopback stand-ins of WeChat's two
// hosts and the API server: every step, the panel's pictures and labels, the code exchange's
// bound, closing the panel, and the pacing of every request that follows a quick reply.

#include <cairo.h>

#include <functional>
#include <ostream>

#include "LoginWindowFixture.h"
#include "foundation/InstallFolders.h"
#include "pages/CRetryPacer.h"

namespace {

const std::string kUuid = "ABCDEFGHIJKLMNOP";
const std::string kCode = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";
const std::string kScanned = "window.wx_errcode=404;window.wx_code='';";
const std::string kNoNews = "window.wx_errcode=408;window.wx_code='';";
const std::string kExpired = "window.wx_errcode=402;window.wx_code='';";
// Long enough for the login to take a poll's reply as held by the host.
constexpr DWORD kHeldMs = 1000;

std::string QrPage(const std::string& afterPath) {
  return R"(<html><div class="qrcode"><img src="/connect/qrcode/)" + afterPath + R"("/></div>)";
}

std::string Confirmed(const std::string& code) {
  return "window.wx_errcode=405;window.wx_code='" + code + "';";
}

// A small real picture, so that the panel has something to decode.
std::string Png() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

class CWxLoginQrTest : public LoginWindowFixture {
 protected:
  void SetUp() override {
    LoginWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    On("qrconnect", Reply(QrPage(kUuid + "\" extra")));
    On("qrcode", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Png(), "image/jpeg");
    });
    On("poll", [this](const httplib::Request&, httplib::Response& res) {
      if (auto body = m_wxPoll.AwaitScripted(kPolls)) res.set_content(*body, "text/javascript");
    });
  }

  // Opens the window and the login panel as a click on the account name does.
  void StartLogin() {
    if (!m_popup) Open();
    Click(Find(u"wxusername"));
  }
  bool CodeShown() {
    return PumpUntil([&] { return Visible(u"weixincode") && !Visible(u"weixinwait"); });
  }
  // The panel's status label: the one of the three that shows.
  std::string Status() {
    std::string shown;
    for (const auto& [name, label] :
         {std::pair{u"weixininit", "Init"}, std::pair{u"weixinsuccess", "Scanned"},
          std::pair{u"weixincancle", "Cancelled"}})
      if (Visible(name)) shown += label;
    return shown;
  }
  // Answers the next poll once it has arrived, after holding it for heldMs of ticks as a host
  // does while nothing happens (a user takes a while to scan or to confirm).
  void AnswerPoll(std::size_t number, const std::string& body, DWORD heldMs = 0) {
    ASSERT_TRUE(WaitForCount("poll", number)) << number;
    if (heldMs) Advance(heldMs);
    m_wxPoll.Script(kPolls, body);
  }
  // Moves the ticks on in steps until the condition holds; false after maxMs of ticks.
  bool AdvanceUntil(const std::function<bool()>& done, DWORD maxMs = 60000) {
    for (DWORD moved = 0; !done(); moved += kStepMs) {
      if (moved >= maxMs) return false;
      Advance(kStepMs);
    }
    return true;
  }
  std::size_t Requests() { return Count("qrconnect") + Count("qrcode") + Count("poll"); }

  static constexpr DWORD kStepMs = 500;
  bool IsConfirmPoll(std::size_t index) {
    return Arrived("poll").at(index).get_param_value("last") == "404";
  }
  // The poll replies the test scripts, in order.
  static constexpr const char* kPolls = "polls";
};

TEST_F(CWxLoginQrTest, AWholeLoginWalksFromThePageToTheAccount) {
  On("mmCallback", Reply(R"({"errcode":0,"result":{"token":"qr-token","x":1}})"));
  On("login", Reply(AccountReply("小红", "qr-token"), 200, "koa:sess=qr; path=/"));
  StartLogin();
  EXPECT_TRUE(Visible(u"wxlogincodeUI"));
  EXPECT_TRUE(Visible(u"weixinwait"));
  EXPECT_EQ(Status(), "Init");
  ASSERT_TRUE(CodeShown());
  const std::string picture = GetLotteryFolder() + "wxLogin.jpg";
  EXPECT_EQ(Find(u"weixincode")->GetBkImage(), AnsiToUnicode(picture));
  EXPECT_EQ(m_folder.Read("resource/lottery/wxLogin.jpg"), Png());
  EXPECT_EQ(Arrived("qrcode").at(0).path, "/connect/qrcode/" + kUuid);
  EXPECT_EQ(Status(), "Init");

  AnswerPoll(1, kScanned, kHeldMs);
  ASSERT_TRUE(PumpUntil([&] { return Status() == "Scanned"; }));
  AnswerPoll(2, "window.wx_errcode=403;", kHeldMs);
  ASSERT_TRUE(PumpUntil([&] { return Status() == "Cancelled"; }));
  AnswerPoll(3, kScanned, kHeldMs);
  ASSERT_TRUE(PumpUntil([&] { return Status() == "Scanned"; }));
  // Confirmed without a code: the confirm poll again, after the wait a quick reply earns.
  AnswerPoll(4, "window.wx_errcode=405;");
  Settle();
  EXPECT_EQ(Count("poll"), 4u);
  Advance(1001);
  AnswerPoll(5, Confirmed(kCode + "beyond the code"));
  ASSERT_TRUE(PumpUntil([&] { return Login().IsLoggedIn(); }));

  const std::vector<httplib::Request> seen = Arrived("poll");
  const bool confirms[] = {false, true, false, true, true};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(IsConfirmPoll(i), confirms[i]) << i;
    EXPECT_EQ(seen[i].get_param_value("uuid"), kUuid);
    EXPECT_EQ(seen[i].get_param_value("_").substr(10), "000");
  }
  EXPECT_EQ(Arrived("mmCallback").at(0).get_param_value("code"), kCode);
  EXPECT_EQ(Arrived("mmCallback").at(0).get_param_value("state"), "test");
  EXPECT_EQ(Arrived("login").at(0).get_param_value("token"), "qr-token");
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
  EXPECT_EQ(Text(u"wxusername"), "小红");
  EXPECT_EQ(g_mmCallbackTries, 0);
}

TEST_F(CWxLoginQrTest, TheUuidIsTheFirstSixteenCharactersAfterThePath) {
  On("qrconnect", Reply(QrPage(kUuid + "QRS")));
  StartLogin();
  ASSERT_TRUE(WaitForCount("poll", 1));
  EXPECT_EQ(Arrived("poll")[0].get_param_value("uuid"), kUuid);
}

// Ten characters, then the page ends: the uuid is those ten.
TEST_F(CWxLoginQrTest, APageThatEndsSoonGivesAShortUuid) {
  On("qrconnect", Reply("/connect/qrcode/0123456789"));
  StartLogin();
  ASSERT_TRUE(WaitForCount("qrcode", 1));
  EXPECT_EQ(Arrived("qrcode")[0].path, "/connect/qrcode/0123456789");
}

// A uuid with characters that would end or split the request goes out escaped and arrives whole.
TEST_F(CWxLoginQrTest, AUuidThatWouldBreakTheRequestArrivesWhole) {
  On("qrconnect", Reply("/connect/qrcode/ab cd#ef&g?h"));
  StartLogin();
  ASSERT_TRUE(WaitForCount("poll", 1));
  EXPECT_EQ(Arrived("qrcode")[0].path, "/connect/qrcode/ab cd#ef&g?h");
  EXPECT_EQ(Arrived("poll")[0].get_param_value("uuid"), "ab cd#ef&g?h");
  EXPECT_TRUE(Arrived("poll")[0].has_param("_"));
}

// An expired code takes the code off the panel at once. A poll the host held brings the new page
// at once; one that came back at once brings it only after the pacing's wait.
TEST_F(CWxLoginQrTest, AnExpiredCodeBringsANewOneAsThePacingAllows) {
  m_wxLogin.Hold("second page");
  On("qrconnect", [this](const httplib::Request& req, httplib::Response& res) {
    if (Count("qrconnect") == 2 && !m_wxLogin.AwaitRelease("second page")) return;
    Reply(QrPage(kUuid))(req, res);
  });
  PinTicks();
  StartLogin();
  ASSERT_TRUE(CodeShown());
  AnswerPoll(1, kScanned, kHeldMs);
  ASSERT_TRUE(PumpUntil([&] { return Status() == "Scanned"; }));
  AnswerPoll(2, kExpired, kHeldMs);
  ASSERT_TRUE(WaitForCount("qrconnect", 2));
  EXPECT_TRUE(Visible(u"weixinwait"));
  EXPECT_FALSE(Visible(u"weixincode"));
  EXPECT_EQ(Status(), "Init");
  m_wxLogin.Release("second page");
  ASSERT_TRUE(CodeShown());

  AnswerPoll(3, kExpired);
  ASSERT_TRUE(PumpUntil([&] { return Visible(u"weixinwait") && !Visible(u"weixincode"); }));
  Settle();
  EXPECT_EQ(Count("qrconnect"), 2u);
  Advance(CRetryPacer::kFirstWaitMs + 1);
  EXPECT_TRUE(WaitForCount("qrconnect", 3));
  EXPECT_TRUE(CodeShown());
  EXPECT_EQ(Login().GetState(), LoginState::Pending);
}

// Replies that come back at once without moving the login on, whichever step they lead back to
// (the same poll, the scan poll again, a new code; the code exchange gives a token and the login
// calls it void, which only the last case reaches): over a minute of ticks the login asks again
// after waits of 1, 2, 4, 8 and 16 s, and never in a tight loop.
struct QuickReplyCase {
  const char* name;
  std::string scanReply;
  std::string confirmReply;
  int pictureStatus;
  std::size_t pages, pictures, polls;
};

void PrintTo(const QuickReplyCase& c, std::ostream* out) { *out << c.name; }

class QuickReplyCases : public CWxLoginQrTest,
                        public testing::WithParamInterface<QuickReplyCase> {};

TEST_P(QuickReplyCases, AreAnsweredAtAPace) {
  const QuickReplyCase& c = GetParam();
  On("qrcode", [&c](const httplib::Request&, httplib::Response& res) {
    res.status = c.pictureStatus;
    if (c.pictureStatus == 200) res.set_content(Png(), "image/jpeg");
  });
  On("poll", [&c](const httplib::Request& req, httplib::Response& res) {
    const bool confirm = req.get_param_value("last") == "404";
    res.set_content(confirm ? c.confirmReply : c.scanReply, "text/javascript");
  });
  On("mmCallback", Reply(R"({"token":"qr-token"})"));
  On("login", Reply(R"({"errcode":-110,"errmsg":"void"})"));
  PinTicks();
  StartLogin();
  Settle();
  // A login that loops would flood on: stop counting well above what a paced one sends.
  constexpr std::size_t kFlood = 200;
  for (DWORD now = 0; now < 60000 && Requests() < kFlood; now += kStepMs) Advance(kStepMs);
  EXPECT_EQ(Count("qrconnect"), c.pages);
  EXPECT_EQ(Count("qrcode"), c.pictures);
  EXPECT_EQ(Count("poll"), c.polls);
  EXPECT_EQ(Login().GetState(), LoginState::Pending);
}

INSTANTIATE_TEST_SUITE_P(
    OverAMinute, QuickReplyCases,
    testing::Values(
        QuickReplyCase{"Expired", kExpired, "", 200, 6, 6, 6},
        QuickReplyCase{"ScannedThenCancelled", kScanned, "window.wx_errcode=403;", 200, 1, 1, 7},
        QuickReplyCase{"ScannedThenExpired", kScanned, kExpired, 200, 6, 6, 12},
        QuickReplyCase{"NothingNew", kNoNews, "", 200, 1, 1, 6},
        QuickReplyCase{"ConfirmedWithoutACode", kScanned, "window.wx_errcode=405;", 200, 1, 1, 7},
        QuickReplyCase{"PictureNotFound", kNoNews, "", 404, 6, 6, 0},
        QuickReplyCase{"TokenVoidAtOnce", kScanned, Confirmed(kCode), 200, 6, 6, 12}),
    [](const testing::TestParamInfo<QuickReplyCase>& info) { return info.param.name; });

// Code exchanges that give no token: three requests, paced, then the panel starts a new code and
// the count starts over.
class ExchangeCases : public CWxLoginQrTest, public testing::WithParamInterface<std::string> {};

TEST_P(ExchangeCases, ThreeExchangesThenANewCode) {
  const std::string body = GetParam();
  On("mmCallback", body.empty() ? Reply("", 500) : Reply(body));
  PinTicks();
  StartLogin();
  AnswerPoll(1, kScanned);
  AnswerPoll(2, Confirmed(kCode));
  ASSERT_TRUE(WaitForCount("mmCallback", 1));
  Settle();
  EXPECT_EQ(Count("mmCallback"), 1u);
  ASSERT_TRUE(AdvanceUntil([&] { return Count("qrconnect") == 2; }));
  EXPECT_EQ(Count("mmCallback"), 3u);
  EXPECT_EQ(Count("login"), 0u);
  EXPECT_EQ(g_mmCallbackTries, 0);
  EXPECT_EQ(Login().GetState(), LoginState::Pending);
  EXPECT_EQ(Status(), "Init");
  EXPECT_TRUE(CodeShown());
  EXPECT_TRUE(WaitForCount("poll", 3));
}

INSTANTIATE_TEST_SUITE_P(NoToken, ExchangeCases,
                         testing::Values("", R"({"result":{"uid":"u","token":"second"}})",
                                         R"({"result":"token"})", R"({"token":""})"));

// A login closed while its first, second or third code exchange is under way leaves no count
// behind: the next login's code gets all three exchanges before a new code.
class ExchangeCutShort : public CWxLoginQrTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(ExchangeCutShort, TheNextLoginsCodeGetsAllItsExchanges) {
  const std::size_t inFlight = GetParam();
  m_api.Hold("cut exchange");
  On("mmCallback", [this, inFlight](const httplib::Request&, httplib::Response& res) {
    if (Count("mmCallback") == inFlight) m_api.AwaitRelease("cut exchange");
    res.status = 500;
  });
  StartLogin();
  AnswerPoll(1, kScanned);
  AnswerPoll(2, Confirmed(kCode));
  ASSERT_TRUE(AdvanceUntil([&] { return Count("mmCallback") == inFlight; }));
  Click(Find(u"closeWXCUI"));
  EXPECT_EQ(Login().GetState(), LoginState::Idle);
  m_api.Release("cut exchange");

  StartLogin();
  ASSERT_TRUE(WaitForCount("qrconnect", 2));
  AnswerPoll(3, kScanned);
  AnswerPoll(4, Confirmed(kCode));
  ASSERT_TRUE(AdvanceUntil([&] { return Count("qrconnect") == 3; }));
  EXPECT_EQ(Count("mmCallback"), inFlight + 3);
  EXPECT_EQ(g_mmCallbackTries, 0);
  EXPECT_EQ(Login().GetState(), LoginState::Pending);
}

INSTANTIATE_TEST_SUITE_P(InFlight, ExchangeCutShort, testing::Values(1u, 2u, 3u));

TEST_F(CWxLoginQrTest, ClosingThePanelDuringAPollLeavesItsReplyUnheard) {
  StartLogin();
  ASSERT_TRUE(WaitForCount("poll", 1));
  Click(Find(u"closeWXCUI"));
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
  m_wxPoll.Script(kPolls, kScanned);
  Settle();
  EXPECT_EQ(Status(), "Init");
  EXPECT_EQ(Count("poll"), 1u);

  StartLogin();
  EXPECT_TRUE(Visible(u"weixinwait"));
  EXPECT_FALSE(Visible(u"weixincode"));
  EXPECT_EQ(Status(), "Init");
  EXPECT_TRUE(WaitForCount("qrconnect", 2));
  EXPECT_TRUE(CodeShown());
}

TEST_F(CWxLoginQrTest, ASecondShowLoginWhileRunningStartsNothingNew) {
  StartLogin();
  ASSERT_TRUE(WaitForCount("poll", 1));
  Click(Find(u"wxusername"));
  Settle();
  EXPECT_EQ(Count("qrconnect"), 1u);
  EXPECT_TRUE(Visible(u"weixincode"));
}

// A host that fails at once is asked again after 1, 2, 4, 8 and 16 seconds within the first
// minute, not in a tight loop; closing the panel starts the waits over.
TEST_F(CWxLoginQrTest, RetriesOfAFailingHostWaitLongerEachTime) {
  PinTicks();
  for (const char* route : {"poll", "qrconnect"}) {
    SCOPED_TRACE(route);
    On(route, Reply("", 503));
    if (!m_popup) Open();
    Click(Find(u"closeWXCUI"));
    const std::size_t before = Count(route);
    StartLogin();
    ASSERT_TRUE(WaitForCount(route, before + 1));
    // When each new request came, in milliseconds of the pinned clock.
    std::vector<int> at = {0};
    constexpr int kStepMs = 250;
    for (int now = kStepMs; now <= 60000; now += kStepMs) {
      Advance(kStepMs);
      while (Count(route) > before + at.size()) at.push_back(now);
    }
    const int waits[] = {1000, 2000, 4000, 8000, 16000};
    ASSERT_EQ(at.size(), std::size(waits) + 1) << "requests in one minute";
    for (std::size_t i = 0; i < std::size(waits); ++i) {
      EXPECT_GE(at[i + 1] - at[i], waits[i]) << i;
      EXPECT_LE(at[i + 1] - at[i], waits[i] + 2 * kStepMs) << i;
    }
  }
}

TEST_F(CWxLoginQrTest, AHeldLongPollIsSentAgainAtOnce) {
  PinTicks();
  StartLogin();
  AnswerPoll(1, kNoNews, kHeldMs);
  AnswerPoll(2, kNoNews, kHeldMs);
  EXPECT_TRUE(WaitForCount("poll", 3)) << "no tick moved after the replies";
}

}  // namespace
