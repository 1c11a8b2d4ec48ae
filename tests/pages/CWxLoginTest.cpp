// The account session and the token login of the real main window, against a loopback API
// server: what a saved session starts, what each login reply does, the auto-login's ten ticks,
// and the close button.

#include <unistd.h>

#include "LoginWindowFixture.h"
#include "foundation/CHttpClient.h"
#include "foundation/TongjiStore.h"
#include "pages/CWxLogin.h"

namespace {

// Key lines handed to Open as the saved session; ReadTongji later reads the same toke and Cookie
// keys back to show what the login kept or rewrote.
const char kSession[] = "toke=saved-token\nCookie=koa:sess=saved\n";

class CWxLoginTest : public LoginWindowFixture {
 protected:
  // Needs at least one login request as well as a state other than Pending, so an Idle state from
  // before the first request goes out cannot end the wait early.
  bool Settled() {
    return PumpUntil(
        [&] { return Count("login") > 0 && Login().GetState() != LoginState::Pending; });
  }
};

// Each parameter is the body of the Tongji section, written straight into tongji.ini before the
// window opens.
class NoSavedSession : public CWxLoginTest, public testing::WithParamInterface<const char*> {};

TEST_P(NoSavedSession, SendsNothingAndRunsNoTimer) {
  m_folder.Write("tongji.ini", std::string("[Tongji]\n") + GetParam());
  Open();
  // Two steps of just over ten seconds each, so a running auto-login timer would have ticked
  // twice; the tick count staying at 10 shows it never started.
  Advance(10001);
  Advance(10001);
  EXPECT_EQ(Count("login"), 0u);
  EXPECT_EQ(g_autoLoginTicksLeft, 10);
  EXPECT_TRUE(Visible(u"weixininit"));
  EXPECT_FALSE(Visible(u"weixinsuccess"));
  EXPECT_FALSE(Visible(u"weixincancle"));
}

// None of these holds a usable pair: no keys, a token without a Cookie, a Cookie of "0", or a
// token of "0", so a "0" in either key counts as no saved session.
INSTANTIATE_TEST_SUITE_P(Tongji, NoSavedSession,
                         testing::Values("", "toke=abc\n", "toke=abc\nCookie=0\n",
                                         "toke=0\nCookie=x\n"));

// An empty token, unlike "0", still counts as saved, so it is sent; the 500 reply leaves the login
// Idle, and the request after one more tick shows the timer was armed.
TEST_F(CWxLoginTest, AnEmptySavedTokenIsSentAndArmsTheTimer) {
  On("login", Reply("", 500));
  Open("toke=\nCookie=koa:sess=saved\n");
  ASSERT_TRUE(WaitForCount("login", 1));
  const httplib::Request first = Arrived("login")[0];
  EXPECT_TRUE(first.has_param("token"));
  EXPECT_EQ(first.get_param_value("token"), "");
  // The saved cookie is not carried as a header on this login request.
  EXPECT_FALSE(first.has_header("Cookie"));
  ASSERT_TRUE(Settled());
  Advance(10001);
  EXPECT_TRUE(WaitForCount("login", 2));
}

// Three outcomes are checked: logged in with the fresh session saved, session cleared with a QR
// scan started, or neither, with the saved pair left as it was.
struct ReplyCase {
  const char* name;
  std::string body;
  const char* setCookie;
  bool loggedIn;
  bool sessionCleared;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class LoginReplyCases : public CWxLoginTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(LoginReplyCases, EachReplyLeavesTheSessionAsItSays) {
  const ReplyCase& c = GetParam();
  On("login", Reply(c.body, 200, c.setCookie));
  Open(kSession);
  // A cleared session opens the scan panel instead of settling, so the test waits for the QR page
  // request rather than calling Settled.
  if (c.sessionCleared) {
    // A void token asks for a new scan at once: the panel shows and a QR page is requested.
    ASSERT_TRUE(WaitForCount("qrconnect", 1));
    EXPECT_TRUE(Visible(u"linkmengchengUI"));
    EXPECT_TRUE(Visible(u"wxlogincodeUI"));
    EXPECT_EQ(Login().GetState(), LoginState::Pending);
  } else {
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Count("qrconnect"), 0u);
    EXPECT_FALSE(Visible(u"linkmengchengUI"));
  }
  EXPECT_EQ(Login().IsLoggedIn(), c.loggedIn);
  if (c.loggedIn) {
    EXPECT_EQ(Login().GetState(), LoginState::LoggedIn);
    EXPECT_EQ(ReadTongji(u"toke", u"0"), "fresh-token");
    EXPECT_EQ(ReadTongji(u"Cookie", u"0"), "koa:sess=fresh");
    EXPECT_EQ(Login().GetToken(), "fresh-token");
    EXPECT_EQ(Login().GetUserInfo().nickname, "小明");
    EXPECT_EQ(Text(u"wxusername"), "小明");
    EXPECT_FALSE(Visible(u"getTelephonebalance"));
    // Logging out keeps the cookie and the saved session.
    Login().Logout();
    EXPECT_FALSE(Login().IsLoggedIn());
    EXPECT_EQ(Login().GetCookie(), "koa:sess=fresh");
    EXPECT_EQ(ReadTongji(u"toke", u"0"), "fresh-token");
  } else if (c.sessionCleared) {
    // A cleared session is written back as "0" in both keys, the value NoSavedSession treats as
    // absent.
    EXPECT_EQ(ReadTongji(u"toke", u"x"), "0");
    EXPECT_EQ(ReadTongji(u"Cookie", u"x"), "0");
    EXPECT_EQ(Login().GetToken(), "");
    EXPECT_EQ(Login().GetCookie(), "");
  } else {
    EXPECT_EQ(Login().GetState(), LoginState::Idle);
    EXPECT_EQ(ReadTongji(u"toke", u"0"), "saved-token");
    EXPECT_EQ(ReadTongji(u"Cookie", u"0"), "koa:sess=saved");
    EXPECT_EQ(Login().GetCookie(), "");
  }
}

const std::string kAccount = AccountReply("小明", "fresh-token");
const char kFresh[] = "koa:sess=fresh; path=/; httponly";

// Only -110 and -119 clear the session, even when a Set-Cookie comes with them; a success needs
// the session cookie, and any errcode, a nickname of another type, an errcode written as text or a
// non-JSON body all leave the saved pair alone.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginReplyCases,
    testing::Values(ReplyCase{"Success", kAccount, kFresh, true, false},
                    ReplyCase{"SuccessWithoutSessionCookie", kAccount, "", false, false},
                    ReplyCase{"TokenErrorMinus110", R"({"errcode":-110,"errmsg":"x"})", "", false,
                              true},
                    ReplyCase{"TokenErrorMinus119", R"({"errcode":-119})", kFresh, false, true},
                    ReplyCase{"SessionErrorMinus109", R"({"errcode":-109})", "", false, false},
                    ReplyCase{"ErrorMinus120", R"({"errcode":-120})", "", false, false},
                    ReplyCase{"ErrcodeBesideAToken", R"({"errcode":5,"token":"fresh-token"})",
                              kFresh, false, false},
                    ReplyCase{"NicknameOfAnotherType", R"({"nickname":5,"token":"fresh-token"})",
                              kFresh, false, false},
                    ReplyCase{"ErrcodeAsText", R"({"errcode":"-110"})", kFresh, false, false},
                    ReplyCase{"NotJson", "<html>", kFresh, false, false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(CWxLoginTest, ALongNicknameIsShownCutToWhatTheTitleBarHolds) {
  std::string nickname;
  // 20000 repetitions of two characters: a 40000-character nickname.
  for (int i = 0; i < 20000; ++i) nickname += "小明";
  On("login", Reply(AccountReply(nickname, "fresh-token"), 200, kFresh));
  Open(kSession);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Login().GetUserInfo().nickname, nickname) << "the account keeps its name whole";
  std::string shown;
  // 16 repetitions give the 32 characters the label keeps.
  for (int i = 0; i < 16; ++i) shown += "小明";
  EXPECT_EQ(Text(u"wxusername"), shown) << "32 characters";
}

// A session the server gives that tongji.ini would not give back byte for byte, or whose token no
// login URL could carry: the run is logged in with it, but the saved session goes whole (the
// older pair is not kept beside it, nor is one of its halves), the device id stays, and the log
// says why once, without the values. Tokens up to the URL's bound are saved and sent whole.
struct SessionCase {
  const char* name;
  // JSON text, so the escape "\\r\\n" here reaches the reply as \r\n and decodes to a real CR LF
  // in token.
  std::string json;   // the token as the reply's JSON writes it
  std::string token;  // as read
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SessionStoreCases : public CWxLoginTest, public testing::WithParamInterface<SessionCase> {
 protected:
  // The Guid line must outlive every rewrite of the session keys (checked after each login).
  static constexpr char kGuid[] = "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D";
  const std::string m_before = std::string("Guid=") + kGuid + "\n" + kSession;

  // The longest token whose login URL the HTTP client still sends.
  std::size_t LongestSentToken() {
    // Writes the settings and the ini first so this probe CWxLogin reads the same state as the
    // window; the bound minus the URL an empty token makes is the token length that fills the URL
    // exactly.
    WriteSettings();
    m_folder.Write("tongji.ini", "[Tongji]\n" + m_before);
    CWxLogin probe;
    return CHttpClient::kMaxUrlLength - probe.BuildLoginUrl("").size();
  }

  // Logs in with the saved session; the reply gives the token.
  void LogInGiving(const std::string& json) {
    // The reply's token is the JSON text given; the Set-Cookie provides the session's cookie half.
    On("login", Reply(AccountReply("n", json), 200, kFresh));
    Open(m_before);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(Login().IsLoggedIn());
  }

  // Counts each occurrence of the refusal line in kiki.log; searching on from at + 1 finds every
  // later one.
  std::size_t Refusals() {
    const std::string log = m_folder.Read("kiki.log");
    std::size_t count = 0;
    for (std::size_t at = log.find("session not saved"); at != std::string::npos;
         at = log.find("session not saved", at + 1))
      ++count;
    return count;
  }

  void SetUp() override {
    CWxLoginTest::SetUp();
    // The current folder is process-wide, so it is saved here and restored in TearDown before
    // later tests run.
    ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
    ASSERT_EQ(chdir(m_folder.path().c_str()), 0);  // kiki.log goes to the current folder
  }
  void TearDown() override {
    CWxLoginTest::TearDown();
    ASSERT_EQ(chdir(m_previous), 0);
  }

 private:
  // getcwd fails with nullptr on a longer path, which the assertion in SetUp turns into a failure.
  char m_previous[4096];
};

TEST_P(SessionStoreCases, ASessionTongjiCannotGiveBackIsNotSavedAndTheOldOneGoes) {
  const SessionCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LogInGiving(c.json));
  EXPECT_EQ(Login().GetToken(), c.token) << "the run has the session the server gave";
  EXPECT_EQ(ReadTongji(u"toke", u"x"), "0");
  EXPECT_EQ(ReadTongji(u"Cookie", u"x"), "0");
  EXPECT_EQ(ReadTongji(u"Guid", u"x"), kGuid);
  EXPECT_EQ(Refusals(), 1u) << m_folder.Read("kiki.log");
  EXPECT_EQ(m_folder.Read("kiki.log").find(c.token), std::string::npos) << "no secret in the log";
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, SessionStoreCases,
    testing::Values(SessionCase{"LineBreaks", "NEW\\r\\nTAIL", "NEW\r\nTAIL"},
                    SessionCase{"Zero", "NEW\\u0000TAIL", std::string("NEW\0TAIL", 8)},
                    SessionCase{"Quotes", "\\\"quoted\\\"", "\"quoted\""},
                    SessionCase{"Blanks", " padded\\t", " padded\t"},
                    SessionCase{"Of65535", std::string(65535, 't'), std::string(65535, 't')},
                    SessionCase{"Of65536", std::string(65536, 't'), std::string(65536, 't')}),
    [](const testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// The loopback server takes no URL of that length, so the bound shows in the URL the saved token
// makes.
TEST_F(SessionStoreCases, ATokenUpToTheUrlBoundIsSavedOneMoreIsNot) {
  // Guards against a bound so small that the URL alone would leave little room for a token.
  const std::size_t longest = LongestSentToken();
  ASSERT_GT(longest, 1000u);
  const std::string token(longest, 't');
  ASSERT_NO_FATAL_FAILURE(LogInGiving(token));
  EXPECT_EQ(ReadTongji(u"toke", u"0"), token);
  EXPECT_EQ(ReadTongji(u"Cookie", u"0"), "koa:sess=fresh");
  EXPECT_EQ(ReadTongji(u"Guid", u"x"), kGuid);
  EXPECT_EQ(Refusals(), 0u);
  // A token of exactly the computed length makes a login URL of exactly the client's bound.
  EXPECT_EQ(Login().BuildLoginUrl(CWxLogin::SavedSessionToken().value_or("")).size(),
            CHttpClient::kMaxUrlLength)
      << "the saved token's login goes whole";

  // One character longer than the saved token that just fitted.
  const std::string longer(longest + 1, 't');
  On("login", Reply(AccountReply("n", longer), 200, kFresh));
  // Logs out and logs in again with any token so that the stubbed reply hands back the longer one.
  Login().Logout();
  Login().LoginWithToken("short");
  ASSERT_TRUE(WaitForCount("login", 2));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Login().GetToken(), longer);
  EXPECT_EQ(ReadTongji(u"toke", u"x"), "0");
  EXPECT_EQ(ReadTongji(u"Cookie", u"x"), "0");
  EXPECT_EQ(ReadTongji(u"Guid", u"x"), kGuid);
  // One refusal line in total: the earlier token of the longest length wrote none.
  EXPECT_EQ(Refusals(), 1u);
}

TEST_F(CWxLoginTest, AFailingServerGetsTenLoginsTenSecondsApartThenTheTimerEnds) {
  On("login", Reply("", 500));
  Open(kSession);
  ASSERT_TRUE(WaitForCount("login", 1));
  // Each round waits for Idle before ticking, because a pending login lets a tick pass without a
  // new request (next test).
  for (int tick = 1; tick <= 9; ++tick) {
    ASSERT_TRUE(PumpUntil([&] { return Login().GetState() == LoginState::Idle; })) << tick;
    Advance(10001);
    ASSERT_TRUE(WaitForCount("login", tick + 1u)) << tick;
    EXPECT_EQ(g_autoLoginTicksLeft, 10 - tick);
  }
  ASSERT_TRUE(PumpUntil([&] { return Login().GetState() == LoginState::Idle; }));
  Advance(10001);
  EXPECT_EQ(g_autoLoginTicksLeft, 0);
  Advance(10001);
  Advance(10001);
  Settle();
  // Ten requests in all: the one Open sends and one for each of the first nine ticks; the tenth
  // tick takes the count to zero without a request, and the later ticks add none.
  EXPECT_EQ(Count("login"), 10u);
  EXPECT_EQ(g_autoLoginTicksLeft, 0);
  for (const httplib::Request& req : Arrived("login"))
    EXPECT_EQ(req.get_param_value("token"), "saved-token");
}

TEST_F(CWxLoginTest, AServerThatNeverAnswersKeepsTheFirstLoginPendingThroughEveryTick) {
  m_api.Hold("login");
  On("login", [this](const httplib::Request&, httplib::Response&) { m_api.AwaitRelease("login"); });
  Open(kSession);
  ASSERT_TRUE(WaitForCount("login", 1));
  // Twelve ticks run the count down to zero, yet the held first request stays the only one.
  for (int tick = 1; tick <= 12; ++tick) Advance(10001);
  EXPECT_EQ(g_autoLoginTicksLeft, 0);
  EXPECT_EQ(Count("login"), 1u);
  EXPECT_EQ(Login().GetState(), LoginState::Pending);
}

TEST_F(CWxLoginTest, AfterATokenErrorAndAClosedPanelTheNextTickSendsTheTokenReadAtStart) {
  On("login", Reply(R"({"errcode":-110})"));
  Open(kSession);
  ASSERT_TRUE(WaitForCount("qrconnect", 1));
  Click(Find(u"closeWXCUI"));
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
  EXPECT_EQ(Login().GetState(), LoginState::Idle);
  Advance(10001);
  ASSERT_TRUE(WaitForCount("login", 2));
  // The tick sends the token held since start-up, although tongji.ini now holds "0".
  EXPECT_EQ(Arrived("login")[1].get_param_value("token"), "saved-token");
  EXPECT_EQ(ReadTongji(u"toke", u"x"), "0");
}

TEST_F(CWxLoginTest, ClosingThePanelWhilePendingDropsTheLoginReply) {
  m_api.Hold("login");
  On("login", [this](const httplib::Request& req, httplib::Response& res) {
    if (m_api.AwaitRelease("login")) Reply(kAccount, 200, kFresh)(req, res);
  });
  Open(kSession);
  ASSERT_TRUE(WaitForCount("login", 1));
  // Reopens the panel while the login is still pending; a click on the code picture is then not
  // handled.
  m_popup->ShowPage(true, Find(u"wxlogincodeUI"));
  EXPECT_FALSE(Login().OnClick(Find(u"weixincode")));
  Click(Find(u"closeWXCUI"));
  EXPECT_EQ(Login().GetState(), LoginState::Idle);
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
  m_api.Release("login");
  // The reply arrives after the close and changes nothing: no login, and the saved cookie stays.
  Settle();
  EXPECT_FALSE(Login().IsLoggedIn());
  EXPECT_EQ(Login().GetState(), LoginState::Idle);
  EXPECT_EQ(ReadTongji(u"Cookie", u"0"), "koa:sess=saved");
  // Idle: the click still closes the mask and counts as handled.
  m_popup->ShowPage(true, Find(u"wxlogincodeUI"));
  EXPECT_TRUE(Login().OnClick(Find(u"closeWXCUI")));
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
}

// A token of over a thousand characters is signed whole; one with characters that would break
// the request goes out escaped and is signed as it is.
TEST_F(CWxLoginTest, TheSignatureCoversTheWholeTokenAsItIs) {
  // Every login fails at once, so each reaches Idle and the next LoginWithToken can start.
  On("login", Reply("", 500));
  Open();
  const std::string tokens[] = {std::string(1200, 'k') + "end", "tok en#1&x?y"};
  for (const std::string& token : tokens) {
    const std::size_t before = Count("login");
    Login().LoginWithToken(token);
    ASSERT_TRUE(WaitForCount("login", before + 1));
    const httplib::Request req = Arrived("login")[before];
    EXPECT_EQ(req.get_param_value("token"), token);
    const std::string uid = req.get_param_value("uid"), ts = req.get_param_value("ts");
    EXPECT_EQ(uid, GetDeviceGuid());
    EXPECT_EQ(uid.size(), 36u);
    // Thirteen digits ending in "000": a millisecond time taken from whole seconds.
    EXPECT_EQ(ts.size(), 13u);
    EXPECT_EQ(ts.substr(10), "000");
    // The signed text lists privateKey, token, ts and uid in that order with the token unescaped,
    // so the server checks it against the decoded parameter.
    EXPECT_EQ(req.get_param_value("sign"), Md5Hex(std::string("privateKey=") + kSignKey +
                                                  "&token=" + token + "&ts=" + ts + "&uid=" + uid));
    ASSERT_TRUE(PumpUntil([&] { return Login().GetState() == LoginState::Idle; }));
  }
}

}  // namespace
