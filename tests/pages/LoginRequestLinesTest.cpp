// Every request of a QR-code login as it goes on the wire, byte for byte: against raw servers
// that answer each host's requests with one fixed reply that walks the login to its end.

#include <regex>

#include "LoginWindowFixture.h"
#include "foundation/TongjiStore.h"
#include "support/BlankPng.h"
#include "support/RawHttpServer.h"

namespace {

const std::string kUuid = "ABCDEFGHIJKLMNOP";
const std::string kCode = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";

std::string Host(const RawHttpServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
}

// The request with its time stamps written as TS, and the time stamp seen.
std::string WithoutTime(const std::string& request, std::string* ts = nullptr) {
  static const std::regex stamp(R"(([_s]=)(\d{10}000)([& ]))");
  std::smatch found;
  if (ts && std::regex_search(request, found, stamp)) *ts = found[2];
  return std::regex_replace(request, stamp, "$1TS$3");
}

using LoginRequestLinesTest = LoginWindowFixture;

TEST_F(LoginRequestLinesTest, EachRequestIsSentExactlyWithoutACookie) {
  RawHttpServer wxLogin(RawHttpServer::Response(
      200, R"(<img src="/connect/qrcode/)" + kUuid + R"("/>)", {"Content-Type: text/html"}));
  wxLogin.Answer("/connect/qrcode/", RawHttpServer::Response(200, BlankPng(8, 8)));
  RawHttpServer wxPoll(RawHttpServer::Response(
      200, "window.wx_errcode=404;window.wx_errcode=405;window.wx_code='" + kCode + "';"));
  RawHttpServer api(RawHttpServer::Response(200, R"({"result":{"token":"qr-token"}})"));

  WriteSettings({{"ApiBase", api.Url("/linkHarbor")},
                 {"WxLoginHost", "127.0.0.1:" + std::to_string(wxLogin.Port())},
                 {"WxPollHost", "127.0.0.1:" + std::to_string(wxPoll.Port())}});
  Open();
  Click(Find(u"wxusername"));

  // The login's requests to the API server; the other pages send theirs there too.
  const auto loginRequests = [&api] {
    std::vector<std::string> seen;
    for (const std::string& request : api.WaitForRequests(0, 0))
      if (request.rfind("GET /linkHarbor/api/user/", 0) == 0) seen.push_back(request);
    return seen;
  };
  // The replies reach the login through this thread's loop: pump while the requests come.
  ASSERT_TRUE(PumpUntil(
      [&] { return loginRequests().size() == 2 && Login().GetState() == LoginState::Idle; }));
  const std::vector<std::string> login = wxLogin.WaitForRequests(0, 0);
  const std::vector<std::string> polls = wxPoll.WaitForRequests(0, 0);
  const std::vector<std::string> apiSeen = loginRequests();
  ASSERT_EQ(login.size(), 2u);
  ASSERT_EQ(polls.size(), 2u);
  ASSERT_EQ(apiSeen.size(), 2u);

  const std::string accept =
      "Accept: */*\r\nAccept-Language: zh-cn\r\nAccept-Encoding:identity\r\n";
  EXPECT_EQ(login[0],
            "GET /connect/qrconnect?appid=wxtestapp0000001&redirect_uri=" + api.Url("/linkHarbor") +
                "/api/user/mmCallback&response_type=code&scope=snsapi_login&state=test"
                " HTTP/1.1\r\n" +
                Host(wxLogin) + accept + "\r\n");
  EXPECT_EQ(login[1], "GET /connect/qrcode/" + kUuid + " HTTP/1.1\r\n" + Host(wxLogin) +
                          "Accept: */*\r\n\r\n");
  EXPECT_EQ(WithoutTime(polls[0]), "GET /connect/l/qrconnect?uuid=" + kUuid + "&_=TS HTTP/1.1\r\n" +
                                       Host(wxPoll) + accept + "\r\n");
  EXPECT_EQ(WithoutTime(polls[1]), "GET /connect/l/qrconnect?uuid=" + kUuid +
                                       "&last=404&_=TS HTTP/1.1\r\n" + Host(wxPoll) + accept +
                                       "\r\n");
  EXPECT_EQ(apiSeen[0], "GET /linkHarbor/api/user/mmCallback?code=" + kCode +
                            "&state=test HTTP/1.1\r\n" + Host(api) + accept + "\r\n");

  std::string ts;
  const std::string signedLogin = WithoutTime(apiSeen[1], &ts);
  const std::string uid = GetDeviceGuid();
  const std::string text = std::string("privateKey=") + LoginWindowFixture::kSignKey +
                           "&token=qr-token&ts=" + ts + "&uid=" + uid;
  const std::string sign = Md5Hex(text);
  EXPECT_EQ(signedLogin, "GET /linkHarbor/api/user/login?token=qr-token&uid=" + uid +
                             "&ts=TS&sign=" + sign + "&LinkHarbVer=&SkyfernVer= HTTP/1.1\r\n" +
                             Host(api) + "Accept: */*\r\n\r\n");
}

}  // namespace
