#pragma once
// The real pop-up with its settings pointing at three loopback servers: the API server and
// WeChat's login and long-poll hosts. Each route answers with the handler the test gives it
// (404 while it has none); a handler holds its reply the loopback servers' way (Hold and
// AwaitRelease, Script and AwaitScripted), and the fixture lets every held reply go at its end.
// Time-driven behaviour is moved on with GetTickCount's offset or pin.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Md5.h"
#include "foundation/TextConversion.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/popup/PopupFixture.h"

class LoginWindowFixture : public PopupFixture {
  using Handler = LoopbackServer::Handler;

  // Declared before the servers, so that they outlive their last request.
  std::mutex m_handlerMutex;
  std::map<std::string, Handler> m_handlers;
  std::map<std::string, std::vector<httplib::Request>> m_arrived;

 public:
  static constexpr char kAppId[] = "wxtestapp0000001";
  static constexpr char kSignKey[] = "0123456789ABCDEF";

 protected:
  void SetUp() override;
  // Lets every held reply go before the windows end.
  void TearDown() override;

  // Route names: "login", "mmCallback" (API), "qrconnect", "qrcode" (login host), "poll".
  void On(const std::string& route, Handler handler);
  // settings.ini (hosts given as "host:port" replace the servers'), tongji.ini when given, then
  // the main window with its controls bound (not waited for: pinned ticks hold off its showing).
  void Open(const std::string& tongji = "");
  void WriteSettings(const std::map<std::string, std::string>& replaced = {});

  CWxLogin& Login() { return *m_popup->GetWxLogin(); }

  // The requests of a route that reached its server (held ones included), in arrival order.
  std::vector<httplib::Request> Arrived(const std::string& route);
  std::size_t Count(const std::string& route) { return Arrived(route).size(); }
  bool WaitForCount(const std::string& route, std::size_t count);

  LoopbackServer m_api{8};
  LoopbackServer m_wxLogin{8};
  LoopbackServer m_wxPoll{8};

 private:
  void Route(LoopbackServer& server, const std::string& pattern, const std::string& route);
};

// The login reply of an account, as the API server gives it.
std::string AccountReply(const std::string& nickname, const std::string& token);
// A body with the status and an optional Set-Cookie.
LoopbackServer::Handler Reply(std::string body, int status = 200, std::string setCookie = "");

inline void LoginWindowFixture::Route(LoopbackServer& server, const std::string& pattern,
                                      const std::string& route) {
  server.Get(pattern, [this, route](const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
      std::lock_guard lock(m_handlerMutex);
      m_arrived[route].push_back(req);
      const auto found = m_handlers.find(route);
      if (found != m_handlers.end()) handler = found->second;
    }
    if (!handler) return void(res.status = 404);
    handler(req, res);
  });
}

inline void LoginWindowFixture::SetUp() {
  PopupFixture::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  g_autoLoginTicksLeft = 10;
  g_mmCallbackTries = 0;
  Route(m_api, "/linkHarbor/api/user/login", "login");
  Route(m_api, "/linkHarbor/api/user/mmCallback", "mmCallback");
  Route(m_wxLogin, "/connect/qrconnect", "qrconnect");
  Route(m_wxLogin, R"(/connect/qrcode/(.*))", "qrcode");
  Route(m_wxPoll, "/connect/l/qrconnect", "poll");
  for (LoopbackServer* server : {&m_api, &m_wxLogin, &m_wxPoll}) {
    server->Start();
    SettleBeside(*server);
  }
}

inline void LoginWindowFixture::TearDown() {
  for (LoopbackServer* server : {&m_api, &m_wxLogin, &m_wxPoll}) server->EndHolds();
  PopupFixture::TearDown();
}

inline void LoginWindowFixture::On(const std::string& route, Handler handler) {
  std::lock_guard lock(m_handlerMutex);
  m_handlers[route] = std::move(handler);
}

inline void LoginWindowFixture::WriteSettings(const std::map<std::string, std::string>& replaced) {
  std::map<std::string, std::string> settings = {
      {"ApiBase", m_api.Url("/linkHarbor")},
      {"WxAppId", kAppId},
      {"WxLoginHost", "127.0.0.1:" + std::to_string(m_wxLogin.Port())},
      {"WxPollHost", "127.0.0.1:" + std::to_string(m_wxPoll.Port())},
      {"LoginSignKey", kSignKey},
  };
  for (const auto& [key, value] : replaced) settings[key] = value;
  const std::string apiBase = settings.extract("ApiBase").mapped();
  std::string lines;
  for (const auto& [key, value] : settings) lines += key + "=" + value + "\n";
  PopupFixture::WriteSettings(apiBase, lines);
}

inline void LoginWindowFixture::Open(const std::string& tongji) {
  if (!m_folder.Read("settings.ini").size()) WriteSettings();
  if (!tongji.empty()) m_folder.Write("tongji.ini", "[Tongji]\n" + tongji);
  MakePopup();
}

inline std::vector<httplib::Request> LoginWindowFixture::Arrived(const std::string& route) {
  std::lock_guard lock(m_handlerMutex);
  return m_arrived[route];
}

inline bool LoginWindowFixture::WaitForCount(const std::string& route, std::size_t count) {
  return PumpUntil([&] { return Count(route) >= count; });
}

inline std::string AccountReply(const std::string& nickname, const std::string& token) {
  return R"({"nickname":")" + nickname + R"(","headimg":"","sex":1,"token":")" + token + "\"}";
}

inline LoopbackServer::Handler Reply(std::string body, int status, std::string setCookie) {
  return [body, status, setCookie](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    if (!setCookie.empty()) res.set_header("Set-Cookie", setCookie);
    res.set_content(body, "application/json; charset=utf-8");
  };
}
