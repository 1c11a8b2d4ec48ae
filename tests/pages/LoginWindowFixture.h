#pragma once
// The real main window, built from the skin archive beside a host window of the test, with its
// installation in a temporary folder whose settings.ini points at three loopback servers: the
// API server and WeChat's login and long-poll hosts. Each route answers with the handler the
// test gives it (404 while it has none); a handler may hold its reply on a Gate until the test
// opens it or the fixture ends. Time-driven behaviour is moved on with GetTickCount's offset.

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "foundation/Md5.h"
#include "foundation/TextConversion.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/PopupHost.h"
#include "support/TempExeFolder.h"
#include "win32/Ticks.h"

// A reply held until Open (or until the servers stop).
class Gate {
 public:
  void Open();
  // True when opened, false when the fixture ends first.
  bool Wait();
  void Stop();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
  bool m_stopped = false;
};

// Replies handed to held requests one at a time, in order; Take waits for the next.
class ReplyQueue {
 public:
  void Push(std::string body);
  // The next reply; nullopt when the fixture ends first.
  std::optional<std::string> Take();
  void Stop();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_replies;
  bool m_stopped = false;
};

class LoginWindowFixture : public testing::Test {
  using Handler = LoopbackServer::Handler;

  // Declared before the servers, so that it outlives their last request.
  std::mutex m_handlerMutex;
  std::map<std::string, Handler> m_handlers;
  std::map<std::string, std::vector<httplib::Request>> m_arrived;
  std::vector<std::unique_ptr<Gate>> m_gates;
  std::vector<std::unique_ptr<ReplyQueue>> m_queues;

 public:
  static constexpr char kAppId[] = "wxtestapp0000001";
  static constexpr char kSignKey[] = "0123456789ABCDEF";

 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Route names: "login", "mmCallback" (API), "qrconnect", "qrcode" (login host), "poll".
  void On(const std::string& route, Handler handler);
  // A gate and a queue that end with the fixture.
  Gate& NewGate();
  ReplyQueue& NewQueue();
  // settings.ini (hosts given as "host:port" replace the servers'), tongji.ini when given, then
  // the main window with its controls bound.
  void Open(const std::string& tongji = "");
  void WriteSettings(const std::map<std::string, std::string>& replaced = {});

  CWxLogin& Login() { return *m_popup->GetWxLogin(); }
  DuiLib::CControlUI* Find(const char16_t* name) const;
  bool Visible(const char16_t* name) const;
  std::string Text(const char16_t* name) const;
  // A click as the kit delivers it to the main window.
  void Click(const char16_t* name);
  // Stops GetTickCount where it is, so that only Advance moves it (real time then does not).
  void PinTicks();
  // Moves GetTickCount on and lets the software timers see it.
  void Advance(DWORD ms);

  // The requests of a route that reached its server (held ones included), in arrival order.
  std::vector<httplib::Request> Arrived(const std::string& route);
  std::size_t Count(const std::string& route) { return Arrived(route).size(); }
  bool WaitForCount(const std::string& route, std::size_t count);

  TempExeFolder m_folder;
  LoopbackServer m_api{8};
  LoopbackServer m_wxLogin{8};
  LoopbackServer m_wxPoll{8};
  CTradeLarkMainWnd* m_popup = nullptr;
  DuiLib::CPaintManagerUI* m_pm = nullptr;

 private:
  void Route(LoopbackServer& server, const std::string& pattern, const std::string& route);

  static inline std::string s_archive;
  PopupHost m_host;
  DWORD m_offset = 0;
  std::optional<DWORD> m_pinned;
};

// The login reply of an account, as the API server gives it.
std::string AccountReply(const std::string& nickname, const std::string& token);
// A body with the status and an optional Set-Cookie.
LoopbackServer::Handler Reply(std::string body, int status = 200, std::string setCookie = "");

inline void Gate::Open() {
  std::lock_guard lock(m_mutex);
  m_open = true;
  m_changed.notify_all();
}

inline bool Gate::Wait() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_open || m_stopped; });
  return m_open;
}

inline void Gate::Stop() {
  std::lock_guard lock(m_mutex);
  m_stopped = true;
  m_changed.notify_all();
}

inline void ReplyQueue::Push(std::string body) {
  std::lock_guard lock(m_mutex);
  m_replies.push_back(std::move(body));
  m_changed.notify_all();
}

inline std::optional<std::string> ReplyQueue::Take() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_replies.empty() || m_stopped; });
  if (m_replies.empty()) return std::nullopt;
  std::string body = std::move(m_replies.front());
  m_replies.pop_front();
  return body;
}

inline void ReplyQueue::Stop() {
  std::lock_guard lock(m_mutex);
  m_stopped = true;
  m_changed.notify_all();
}

inline void LoginWindowFixture::SetUpTestSuite() {
  std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
  s_archive.assign(std::istreambuf_iterator<char>(file), {});
  DuiLib::CPaintManagerUI::SetResourceZip(s_archive.data(),
                                          static_cast<unsigned>(s_archive.size()));
}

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
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  g_autoLoginTicksLeft = 10;
  g_mmCallbackTries = 0;
  Singleton<CObserverManage>::CreateInstance();
  Route(m_api, "/linkHarbor/api/user/login", "login");
  Route(m_api, "/linkHarbor/api/user/mmCallback", "mmCallback");
  Route(m_wxLogin, "/connect/qrconnect", "qrconnect");
  Route(m_wxLogin, R"(/connect/qrcode/(.*))", "qrcode");
  Route(m_wxPoll, "/connect/l/qrconnect", "poll");
  m_api.Start();
  m_wxLogin.Start();
  m_wxPoll.Start();
}

inline void LoginWindowFixture::TearDown() {
  {
    std::lock_guard lock(m_handlerMutex);
    for (auto& gate : m_gates) gate->Stop();
    for (auto& queue : m_queues) queue->Stop();
  }
  if (m_popup && m_popup->GetHWND()) DestroyWindow(m_popup->GetHWND());
  m_popup = nullptr;
  m_host.CloseHost();
  PumpFor(50);
  // The main window's end posts a quit, which would end the next test's first pump: take it
  // (one quit stands for any number posted).
  PostQuitMessage(0);
  for (MSG msg{}; GetMessageW(&msg, 0, 0, 0);) DispatchMessageW(&msg);
  // Timers killed with the window go at a cycle; run one so that the next window's first timer
  // starts the window timer again.
  CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  Singleton<CObserverManage>::DestroyInstance();
  tickcount_testing::Pin(std::nullopt);
  tickcount_testing::SetOffset(0);
}

inline void LoginWindowFixture::On(const std::string& route, Handler handler) {
  std::lock_guard lock(m_handlerMutex);
  m_handlers[route] = std::move(handler);
}

inline Gate& LoginWindowFixture::NewGate() {
  std::lock_guard lock(m_handlerMutex);
  m_gates.push_back(std::make_unique<Gate>());
  return *m_gates.back();
}

inline ReplyQueue& LoginWindowFixture::NewQueue() {
  std::lock_guard lock(m_handlerMutex);
  m_queues.push_back(std::make_unique<ReplyQueue>());
  return *m_queues.back();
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
  std::string text = "[Settings]\n";
  for (const auto& [key, value] : settings) text += key + "=" + value + "\n";
  m_folder.Write("settings.ini", text);
}

inline void LoginWindowFixture::Open(const std::string& tongji) {
  if (!m_folder.Read("settings.ini").size()) WriteSettings();
  if (!tongji.empty()) m_folder.Write("tongji.ini", "[Tongji]\n" + tongji);
  m_popup = m_host.OpenPopup();
  ASSERT_NE(m_popup, nullptr);
  m_pm = DuiLib::CPaintManagerUI::FromWindow(m_popup->GetHWND());
  ASSERT_NE(m_pm, nullptr);
}

inline DuiLib::CControlUI* LoginWindowFixture::Find(const char16_t* name) const {
  return m_pm->FindControl(name);
}

inline bool LoginWindowFixture::Visible(const char16_t* name) const {
  DuiLib::CControlUI* control = Find(name);
  return control && control->IsVisible();
}

inline std::string LoginWindowFixture::Text(const char16_t* name) const {
  DuiLib::CControlUI* control = Find(name);
  return control ? UnicodeToAnsi(control->GetText()) : "";
}

inline void LoginWindowFixture::Click(const char16_t* name) {
  DuiLib::TNotifyUI msg;
  msg.sType = u"click";
  msg.pSender = Find(name);
  ASSERT_NE(msg.pSender, nullptr);
  m_popup->Notify(msg);
}

inline void LoginWindowFixture::PinTicks() {
  m_pinned = GetTickCount();
  tickcount_testing::Pin(m_pinned);
}

inline void LoginWindowFixture::Advance(DWORD ms) {
  if (m_pinned) {
    tickcount_testing::Pin(*m_pinned += ms);
  } else {
    m_offset += ms;
    tickcount_testing::SetOffset(m_offset);
  }
  // Two cycles of the 20 ms window timer: the first sees the jump.
  PumpFor(45);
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
