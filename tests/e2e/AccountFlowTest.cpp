// The account as a user meets it in the real program: the QR-code login that the stand-in
// confirms, the title bar with the account, a session error from the server, and the exit
// through the menu.

#include <fstream>
#include <iterator>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

// The head picture, the name and the login page are control paths in the pop-up; the QR code
// itself sits in the login page's "weixincode" child.
const char* const kHead = "titleUI/wxuserhead";
const char* const kName = "titleUI/wxusername";
const char* const kLoginPage = "linkmengchengUI/wxlogincodeUI";
// Turns of the pop-up's loop, woken by its 20 ms timer at the least, after which what a click or
// a reply would set going has gone.
constexpr std::size_t kLoopWaits = 20;

// Adds to PopupFlow the checks on the title bar's two badges and the step that opens the menu,
// which the tests below share.
class AccountFlow : public PopupFlow {
 protected:
  // The badges' pictures sit one pixel inside their buttons.
  bool BadgesShown() {
    // Both badges must show for true, while AnyBadgeShownUnderVeil is true if either shows, so a
    // check that both are hidden fails as soon as one of them is still drawn.
    return ShowsNow("titleUI/Telephonebalance", "title/话费正常.png", 1, 1) &&
           ShowsNow("titleUI/loterynum", "title/抽奖正常.png", 1, 1);
  }
  bool AnyBadgeShownUnderVeil() {
    return ShowsUnderVeil("titleUI/Telephonebalance", "title/话费正常.png", 1, 1) ||
           ShowsUnderVeil("titleUI/loterynum", "title/抽奖正常.png", 1, 1);
  }
  // False if the click fails or the menu's first entry picture, at 11 x 8 inside it, never
  // appears.
  bool OpenMenu() {
    return popup->Click("titleUI/listbtn") &&
           Shows("prizelistUI", "menu/lotteryhistory_normal.png", 11, 8);
  }
};

TEST_F(AccountFlow, TheStandInConfirmsTheScanAndTheTitleBarShowsTheAccount) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const ScreenPicture loggedOut = popup->LookAtPopup();
  // Taken before the click, so WaitFor only matches requests made after it and not those of the
  // start.
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click(kName));
  const auto picture = servers->Requests().WaitFor("wxlogin GET /connect/qrcode/", mark);
  ASSERT_TRUE(picture) << "a click on the name starts the QR-code login";
  // The uuid is the 16 characters after the last '/' of the QR-picture request; a shorter tail
  // gives whatever is left.
  const std::string uuid = picture->substr(picture->rfind('/') + 1, 16);
  std::optional<std::string> decoded;
  // The lambda returns the optional, true once a code is read, and leaves the read text in decoded
  // for the check below.
  EXPECT_TRUE(
      WaitUntil([&] { return (decoded = DecodeQrCode(std::string(kLoginPage) + "/weixincode")); }));
  // value_or("") turns a code never read into a failed comparison rather than an exception.
  EXPECT_EQ(decoded.value_or(""), "http://127.0.0.1:" + std::to_string(servers->Port("wxlogin")) +
                                      "/connect/confirm?uuid=" + uuid);
  SaveScreenshot("qr-code");

  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/login", mark));
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/getProgress", mark));
  EXPECT_TRUE(WaitForColour(kHead, HeadPictureColour())) << "the head picture shows";
  EXPECT_TRUE(WaitUntil([&] { return BadgesShown(); })) << "balance and chances show";
  EXPECT_TRUE(WaitUntil([&] { return !Veiled(); })) << "the login page has closed";
  // More than 2% of the pixels in the name's area must differ from the logged-out picture.
  EXPECT_GT(popup->LookAtPopup().ShareDiffering(loggedOut, PopupRun::InPopup(kName)), 0.02)
      << "the nickname replaces the log-in prompt";
  EXPECT_EQ(popup->Tongji("toke").size(), 32u) << "the session is kept for the next start";
  // rfind from position 0 only matches at the start, so this is a prefix check.
  EXPECT_EQ(popup->Tongji("Cookie").rfind("koa:sess=", 0), 0u) << popup->Tongji("Cookie");
  SaveScreenshot("signed-in");
}

TEST_F(AccountFlow, ASessionErrorFromTheServerShowsTheErrorPageAndResetsTheTitleBar) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(LogInByQrCode());
  ASSERT_TRUE(WaitUntil([&] { return BadgesShown(); }));
  ASSERT_TRUE(servers->Control("error.checkOnlineStatus=-110"));
  ASSERT_TRUE(OpenMenu());
  // Taken after the menu opens, so the wait covers only what the history click sends.
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("prizelistUI/lotteryhistorybtn"));
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/checkOnlineStatus", mark));
  EXPECT_TRUE(Shows("linkmengchengUI/loginErrorUI", "wxlogonerror/logonerror_bg.png"));
  EXPECT_TRUE(WaitUntil([&] { return popup->Tongji("toke") == "0"; }))
      << "a token error voids the saved session";
  EXPECT_EQ(popup->Tongji("Cookie"), "0");
  EXPECT_TRUE(ShowsUnderVeil(kHead, "title/head.png")) << "the head picture is the layout's again";
  EXPECT_FALSE(AnyBadgeShownUnderVeil()) << "balance and chances are hidden";
  // Without these turns, the WebPlace check could pass only because a page that would open had not
  // opened yet.
  ASSERT_TRUE(AwaitLoopWaits(PopupPid(), kLoopWaits)) << "the pop-up's loop did not run";
  EXPECT_FALSE(popup->WebPlace()) << "no account page opens";
  SaveScreenshot("session-error");

  const std::size_t beforeOk = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("linkmengchengUI/loginErrorUI/okBtn"));
  EXPECT_TRUE(servers->Requests().WaitFor("wxlogin GET /connect/qrconnect", beforeOk))
      << "OK leads to the QR-code login";
  EXPECT_TRUE(Shows(kLoginPage, "wxlogon/wxlogintitle1.png", 62, 31));
}

TEST_F(AccountFlow, TheMenusExitAndItsConfirmationClearTheSessionAndEndTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(LogInByQrCode());
  ASSERT_EQ(popup->Tongji("toke").size(), 32u);

  ASSERT_TRUE(OpenMenu());
  EXPECT_TRUE(Shows("prizelistUI/closebtn", "menu/close_normal.png"))
      << "signed in, the menu's last entry is the exit";
  ASSERT_TRUE(popup->Click("prizelistUI/closebtn"));
  ASSERT_TRUE(Shows("linkmengchengUI/exitUI", "exit/exitbg.png"));
  // Cancel is tried first, so the same exit page is reached twice and both of its buttons are
  // checked.
  ASSERT_TRUE(popup->Click("linkmengchengUI/exitUI/exitcancleBtn"));
  EXPECT_TRUE(WaitUntil([&] { return !Veiled(); })) << "cancel goes back to the pop-up";
  EXPECT_TRUE(AwaitLoopWaits(PopupPid(), kLoopWaits)) << "and the program goes on";

  ASSERT_TRUE(OpenMenu());
  ASSERT_TRUE(popup->Click("prizelistUI/closebtn"));
  ASSERT_TRUE(Shows("linkmengchengUI/exitUI", "exit/exitbg.png"));
  SaveScreenshot("exit-page");
  ASSERT_TRUE(popup->Click("linkmengchengUI/exitUI/exitsureBtn"));
  // 1 is the message loop's end, as opposed to 128 plus a signal for a killed program.
  EXPECT_EQ(popup->WaitForExit(), 1) << "the message loop's end gives exit code 1";
  EXPECT_EQ(popup->Tongji("toke"), "0");
  EXPECT_EQ(popup->Tongji("Cookie"), "0");
}

// A login saves a long token and session cookie (common lengths); the next start, after the host
// went away, logs in with the token whole, which the stand-in knows and whose signature it checks,
// and does not fall back to the QR-code login.
struct SessionLengths {
  std::size_t token;
  std::size_t cookie;  // the whole text, "koa:sess=<value>; koa:sess.sig=<32 digits>"
};

// Lets gtest print a case as its two lengths in failure messages.
void PrintTo(const SessionLengths& lengths, std::ostream* os) {
  *os << "token " << lengths.token << ", cookie " << lengths.cookie;
}

class LongSessionFlow : public AccountFlow, public testing::WithParamInterface<SessionLengths> {};

TEST_P(LongSessionFlow, TheSavedSessionLogsInAgainAtTheNextStart) {
  const std::size_t length = GetParam().token, cookieLength = GetParam().cookie;
  // The fixed text "koa:sess=; koa:sess.sig=" is 24 characters and the signature 32, so a
  // 303-character cookie leaves a 247-character session value and a 4000-character one leaves
  // 3944.
  const std::size_t sessionLength =
      cookieLength - std::string("koa:sess=; koa:sess.sig=").size() - 32;
  std::vector<std::string> script = QuickLogin();
  script.push_back("tokenLength=" + std::to_string(length));
  script.push_back("sessionLength=" + std::to_string(sessionLength));
  ASSERT_NO_FATAL_FAILURE(StartProgram(script));
  ASSERT_TRUE(LogInByQrCode());
  const std::string token = popup->Tongji("toke");
  ASSERT_EQ(token.size(), length);
  ASSERT_EQ(popup->Tongji("Cookie").size(), cookieLength) << popup->Tongji("Cookie");
  // The saved file is read before the reset ends the first run, and the second run is started with
  // its bytes.
  std::ifstream saved(popup->Folder() / "tongji.ini", std::ios::binary);
  const std::string tongji((std::istreambuf_iterator<char>(saved)), {});
  popup.reset();

  const std::size_t mark = servers->Requests().Mark();
  popup = std::make_unique<PopupRun>(*servers, tongji);
  ASSERT_TRUE(popup->Start());
  const auto login = servers->Requests().WaitFor("api GET /linkHarbor/api/user/login?", mark);
  ASSERT_TRUE(login) << "the saved session logs in at start";
  // The token must sit unchanged between "&token=" and "&ts=", which shows it was not cut.
  EXPECT_NE(login->find("&token=" + token + "&ts="), std::string::npos) << "the token goes whole";
  EXPECT_TRUE(WaitForColour(kHead, HeadPictureColour())) << "the account shows";
  EXPECT_TRUE(WaitUntil([&] { return BadgesShown(); })) << "the new session's cookie works";
  EXPECT_EQ(popup->Tongji("toke"), token);
  EXPECT_EQ(popup->Tongji("Cookie").size(), cookieLength);
  ASSERT_TRUE(AwaitLoopWaits(PopupPid(), kLoopWaits)) << "the pop-up's loop did not run";
  // Counted from the mark before the second start, so any QR-code login during the restart makes
  // this nonzero.
  EXPECT_EQ(servers->Requests().Count("wxlogin GET /connect/qrconnect", mark), 0)
      << "no QR-code login";
  EXPECT_FALSE(Veiled());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongSessionFlow,
                         testing::Values(SessionLengths{303, 303}, SessionLengths{1500, 4000},
                                         SessionLengths{4000, 4000}),
                         [](const auto& info) {
                           // Gives names such as Token1500Cookie4000, one per case.
                           return "Token" + std::to_string(info.param.token) + "Cookie" +
                                  std::to_string(info.param.cookie);
                         });

}  // namespace
