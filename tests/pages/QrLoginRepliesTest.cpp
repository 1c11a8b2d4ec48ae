/*
 * Checks the readers of the QR login's replies, which search raw text for fixed marks instead of
 * parsing it. They find the uuid after the QR path, the code after its mark, the outcome of each
 * poll, and the token in an exchange reply. Each test feeds crafted bodies and compares the result
 * with the expected one.
 */
#include <gtest/gtest.h>

#include "pages/QrLoginReplies.h"

namespace {

TEST(QrLoginRepliesTest, TheUuidIsAtMostSixteenCharactersAfterTheQrPath) {
  // Only the first occurrence of the path counts. At most 16 characters follow it, running over
  // quotes, slashes and even a second path. An embedded zero byte ends the uuid early.
  EXPECT_EQ(FindQrUuid(R"(<img src="/connect/qrcode/ABCDEFGHIJKLMNOPQRS" />)"), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(FindQrUuid("x/connect/qrcode/0123456789"), "0123456789");
  EXPECT_EQ(FindQrUuid("/connect/qrcode/first6chars/connect/qrcode/second"), "first6chars/conn");
  EXPECT_EQ(FindQrUuid("<p>no picture here</p>"), "");
  EXPECT_EQ(FindQrUuid("ends in /connect/qrcode/"), "");
  EXPECT_EQ(FindQrUuid(std::string("/connect/qrcode/abc\0def", 23)), "abc");
}

TEST(QrLoginRepliesTest, TheCodeIsAtMostThirtyTwoCharactersAfterItsMark) {
  const std::string forty(40, 'c');
  EXPECT_EQ(FindWxCode("window.wx_errcode=405;window.wx_code='" + forty + "';"),
            std::string(32, 'c'));
  // The code is cut at a fixed length, not at its closing quote, so a short code keeps the quote
  // and semicolon that follow it.
  EXPECT_EQ(FindWxCode("window.wx_errcode=405;window.wx_code='abc';"), "abc';");
  EXPECT_EQ(FindWxCode("window.wx_errcode=405;"), "");
  EXPECT_EQ(FindWxCode("window.wx_code='"), "");
}

// Each poller checks its codes in a fixed order, whatever their position in the body. The scan
// poller takes 404 over 402, and the confirm poller takes 402 or 403 over 405. Bare digits count
// without the errcode prefix, as "405 402" shows.
TEST(QrLoginRepliesTest, PollRepliesAreDecidedByTheFirstTextFoundInOrder) {
  struct Case {
    const char* body;
    ScanPoll scan;
    ConfirmPoll confirm;
  };
  const Case cases[] = {
      {"window.wx_errcode=408;window.wx_code='';", ScanPoll::NoNews, ConfirmPoll::NoNews},
      {"window.wx_errcode=404;", ScanPoll::Scanned, ConfirmPoll::NoNews},
      {"window.wx_errcode=402;window.wx_errcode=404;", ScanPoll::Scanned, ConfirmPoll::Expired},
      {"window.wx_errcode=402;", ScanPoll::Expired, ConfirmPoll::Expired},
      {"window.wx_errcode=405;window.wx_code='x';403", ScanPoll::NoNews, ConfirmPoll::Cancelled},
      {"405 402", ScanPoll::Expired, ConfirmPoll::Expired},
      {"window.wx_errcode=405;", ScanPoll::NoNews, ConfirmPoll::Confirmed},
      {"", ScanPoll::NoNews, ConfirmPoll::NoNews},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadScanPoll(c.body), c.scan) << c.body;
    EXPECT_EQ(ReadConfirmPoll(c.body), c.confirm) << c.body;
  }
}

TEST(QrLoginRepliesTest, TheTokenIsTheObjectThatBeginsWithItsKey) {
  struct Case {
    const char* body;
    const char* token;  // null: none found
  };
  // A token is found only when it is a non-empty string that opens the object holding it. A later
  // member, a wrong type or an unterminated string finds none, and text after the object is
  // ignored.
  const Case cases[] = {
      {R"({"token":"t1"})", "t1"},
      {R"({"result":{"token":"nested","more":1},"errcode":0})", "nested"},
      {R"({"result":{"uid":"u","token":"second"}})", nullptr},
      {R"({"result":"token"})", nullptr},
      {R"({"token":""})", nullptr},
      {R"({"token":5})", nullptr},
      {R"({"token":"t2"} trailing text is ignored)", "t2"},
      {"token", nullptr},
      {"no such member", nullptr},
      {R"({"token":"cut)", nullptr},
  };
  for (const Case& c : cases) {
    // Starting from "unchanged" shows that a failed read leaves the output untouched.
    std::string token = "unchanged";
    EXPECT_EQ(ReadExchangeToken(c.body, token), c.token != nullptr) << c.body;
    EXPECT_EQ(token, c.token ? c.token : "unchanged") << c.body;
  }
}

}  // namespace
