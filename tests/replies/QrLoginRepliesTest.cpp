/*
 * Checks the QR login readers, which search the raw text rather than parse it. ReadQrPage takes
 * the uuid after the QR path. The two poll readers decide by errcode texts. ReadCodeExchange takes
 * a token only from an object that begins with it.
 */
#include <gtest/gtest.h>

#include "replies/QrLoginReplies.h"

namespace {

// The uuid is up to 16 characters after the first "/connect/qrcode/", slashes included, and it
// stops at a NUL. If nothing follows the path, the page is Unreadable.
TEST(QrLoginRepliesTest, TheUuidIsAtMostSixteenCharactersAfterTheQrPath) {
  const struct {
    std::string page;
    const char* uuid;  // "": Unreadable
  } cases[] = {
      {R"(<img src="/connect/qrcode/ABCDEFGHIJKLMNOPQRS" />)", "ABCDEFGHIJKLMNOP"},
      {"x/connect/qrcode/0123456789", "0123456789"},
      {"/connect/qrcode/first6chars/connect/qrcode/second", "first6chars/conn"},
      {"<p>no picture here</p>", ""},
      {"ends in /connect/qrcode/", ""},
      {std::string("/connect/qrcode/abc\0def", 23), "abc"},
      {"\xFF/connect/qrcode/abc", "abc"},
  };
  for (const auto& c : cases) {
    const QrPageReply reply = ReadQrPage(c.page);
    // A case with an empty uuid expects the page to be Unreadable.
    EXPECT_EQ(reply.kind, *c.uuid ? ReplyKind::Accepted : ReplyKind::Unreadable) << c.page;
    EXPECT_EQ(reply.uuid, c.uuid) << c.page;
  }
}

// For the scan poll, 404 wins over 402 and gives Accepted, 402 gives Refused, and anything else is
// Unreadable. For the confirm poll, 402 (expired) and 403 (cancelled) win over 405, and 405 is
// Accepted only when a non-empty code follows "wx_code='".
TEST(QrLoginRepliesTest, PollRepliesAreDecidedByTheFirstTextFoundInOrder) {
  const std::string forty(40, 'c');
  const std::string confirmed = "window.wx_errcode=405;window.wx_code='" + forty + "';";
  enum Confirm { NoNews, Cancelled, Expired, Confirmed };
  struct Case {
    std::string body;
    ReplyKind scan;
    Confirm confirm;
    std::string code = "";
  };
  const Case cases[] = {
      {"window.wx_errcode=408;window.wx_code='';", ReplyKind::Unreadable, NoNews},
      {"window.wx_errcode=404;", ReplyKind::Accepted, NoNews},
      {"window.wx_errcode=402;window.wx_errcode=404;", ReplyKind::Accepted, Expired},
      {"window.wx_errcode=402;", ReplyKind::Refused, Expired},
      {"window.wx_errcode=405;window.wx_code='x';403", ReplyKind::Unreadable, Cancelled},
      {"405 402", ReplyKind::Refused, Expired},
      {confirmed, ReplyKind::Unreadable, Confirmed, std::string(32, 'c')},
      {"window.wx_errcode=405;window.wx_code='abc';", ReplyKind::Unreadable, Confirmed, "abc';"},
      {"window.wx_errcode=405;", ReplyKind::Unreadable, NoNews},
      {"window.wx_errcode=405;window.wx_code='", ReplyKind::Unreadable, NoNews},
      {std::string("408\0 404", 8), ReplyKind::Unreadable, NoNews},
      {"", ReplyKind::Unreadable, NoNews},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadScanPoll(c.body).kind, c.scan) << c.body;
    const ConfirmPollReply reply = ReadConfirmPoll(c.body);
    // Maps each expected outcome to a kind: no news is Unreadable, confirmed is Accepted, and
    // cancelled or expired is Refused.
    const ReplyKind kind = c.confirm == NoNews      ? ReplyKind::Unreadable
                           : c.confirm == Confirmed ? ReplyKind::Accepted
                                                    : ReplyKind::Refused;
    EXPECT_EQ(reply.kind, kind) << c.body;
    if (kind == ReplyKind::Refused) {
      EXPECT_EQ(reply.expired, c.confirm == Expired) << c.body;
    }
    // The code is up to 32 characters after the quote, running to the end of the text: 40 c's give
    // 32 of them, and "abc';" keeps its closing quote and semicolon.
    EXPECT_EQ(reply.code, c.code) << c.body;
  }
}

// A token is found only in an object whose first member is "token", and only when its value is
// non-empty text; any text after that object is ignored.
TEST(QrLoginRepliesTest, TheTokenIsTheObjectThatBeginsWithItsKey) {
  struct Case {
    const char* body;
    const char* token;  // null: none found
  };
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
    const CodeExchangeReply reply = ReadCodeExchange(c.body);
    EXPECT_EQ(reply.kind, c.token ? ReplyKind::Accepted : ReplyKind::Unreadable) << c.body;
    EXPECT_EQ(reply.token, c.token ? c.token : "") << c.body;
  }
}

}  // namespace
