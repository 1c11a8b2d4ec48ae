#pragma once
// The real pop-up for the lottery's tests (needs DISPLAY): the main window built from the skin
// archive beside a host window of the test, in a temporary executable folder whose settings
// point at a loopback server that plays the API server's lottery routes and pictures.
//
// Time is the test's: once the window shows, GetTickCount is pinned, so no software timer fires
// unless the test moves the clock on. Cycle() moves it and waits for exactly one cycle of the
// timer service; Step() moves it by the spin's current interval, so that each call is one tick
// of the spin.

#include <cairo.h>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "duilib/UIText.h"
#include "duilib/UIlib.h"
#include "foundation/CTimerManager.h"
#include "foundation/InstallFolders.h"
#include "pages/CLottery.h"
#include "shell/CTradeLarkMainWnd.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/popup/PopupFixture.h"

// A picture the loopback server hands out: a square of one colour a number, so that cells differ.
inline std::string SquarePng(int size, int number) {
  static const double palette[][3] = {{0.91, 0.30, 0.24}, {0.90, 0.49, 0.13}, {0.95, 0.77, 0.06},
                                      {0.18, 0.80, 0.44}, {0.10, 0.74, 0.61}, {0.20, 0.60, 0.86},
                                      {0.61, 0.35, 0.71}, {0.93, 0.44, 0.63}};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(surface);
  const double* c = palette[number % 8];
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
  cairo_paint(cr);
  // A white bar a number, so that pictures of the same colour still differ.
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int i = 0; i <= number / 8 && i < 4; ++i)
    cairo_rectangle(cr, size / 6.0, size / 6.0 + i * size / 6.0, size * 4 / 6.0, size / 12.0);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

struct ScriptedReply {
  int status = 200;
  std::string body;
  bool held = false;  // answered only once the test releases it
};

// The key under which the loopback server holds the n-th held draw reply (from 0).
inline std::string DrawHold(int n) { return "draw " + std::to_string(n); }

class LotteryPageFixture : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ServeRoutes();
    SettleBeside(m_server);
    WriteSettings(m_server.Url("/linkHarbor"));
    OpenPopup();
    if (HasFatalFailure()) return;
    m_lottery = m_popup->GetLottery();
    for (int n = 1; n <= 8; ++n) {
      auto* cell = Container(Find((u"prize_" + std::u16string(1, u'0' + n)).c_str(), u"lotteryUI"));
      ASSERT_NE(cell, nullptr);
      m_highlights.push_back(cell->FindSubControl(u"prize_select"));
      m_pictures.push_back(cell->FindSubControl(u"prize_info"));
    }
    PinTicks();
  }

  void TearDown() override {
    m_server.EndHolds();
    PopupFixture::TearDown();
  }

  // --- the loopback server ---------------------------------------------------------------------

  void ServeRoutes() {
    m_server.Get("/linkHarbor/api/treasure/getLotteryInfo",
                 [this](const httplib::Request&, httplib::Response& res) {
                   std::lock_guard lock(m_mutex);
                   res.set_content(m_config, "application/json");
                 });
    m_server.Get("/linkHarbor/api/user/getProgress",
                 [this](const httplib::Request&, httplib::Response& res) {
                   std::lock_guard lock(m_mutex);
                   res.set_content(m_progress, "application/json");
                 });
    m_server.Get("/linkHarbor/api/treasure/draw",
                 [this](const httplib::Request&, httplib::Response& res) {
                   ScriptedReply reply{500, "", false};
                   int heldAs = -1;
                   {
                     std::lock_guard lock(m_mutex);
                     ++m_drawsAsked;
                     if (!m_draws.empty()) {
                       reply = m_draws.front();
                       m_draws.pop_front();
                     }
                     if (reply.held) heldAs = m_heldDrawsAsked++;
                   }
                   if (heldAs >= 0) m_server.AwaitRelease(DrawHold(heldAs));
                   res.status = reply.status;
                   res.set_content(reply.body, "application/json");
                 });
    m_server.Get(R"(/linkHarbor/img/(prize|icon)/(\d+)\.png)", [](const httplib::Request& req,
                                                                  httplib::Response& res) {
      const bool icon = req.matches[1] == "icon";
      res.set_content(SquarePng(icon ? 48 : 64, std::stoi(req.matches[2])), "image/png");
    });
    // A picture the server cannot give.
    m_server.Get(R"(/linkHarbor/img/broken/(\d+)\.png)",
                 [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    m_server.Start();
  }

  // Eight items numbered 0 to 7 in cell order, item 7 the no-prize one, with the given hash.
  std::string EightItems(const std::string& hash, int count = 8, bool withPictures = true) const {
    std::string items;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      if (i) items += ",";
      items += "{\"id\":" + n + ",\"prizeType\":" + (i == 7 ? "0" : "1") + ",\"prizeImage\":\"" +
               (withPictures ? m_server.Url("/linkHarbor/img/prize/" + n + ".png") : "") +
               "\",\"prizeIcon\":\"" + m_server.Url("/linkHarbor/img/icon/" + n + ".png") + "\"}";
    }
    return "{\"itemsHash\":\"" + hash + "\",\"items\":[" + items + "]}";
  }

  void SetConfig(const std::string& body) {
    std::lock_guard lock(m_mutex);
    m_config = body;
  }
  void SetProgress(const std::string& body) {
    std::lock_guard lock(m_mutex);
    m_progress = body;
  }
  void ScriptDraw(ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    if (reply.held) m_server.Hold(DrawHold(m_heldDrawsScripted++));
    m_draws.push_back(std::move(reply));
  }
  // Lets the oldest held draw reply not yet released go.
  void Release() {
    std::lock_guard lock(m_mutex);
    m_server.Release(DrawHold(m_heldDrawsReleased++));
  }
  // Draw requests that reached the server, held ones included.
  int DrawsAsked() {
    std::lock_guard lock(m_mutex);
    return m_drawsAsked;
  }
  // Paths of the requests served so far, in order.
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const httplib::Request& request : m_server.WaitForRequests(0, 0))
      paths.push_back(request.path);
    return paths;
  }
  // --- time --------------------------------------------------------------------------------------

  // One cycle of the timer service with the clock moved on by ms (at least 2).
  void Cycle(DWORD ms) {
    AdvanceTicks(ms);
    RunTimerCycle();
  }
  // The interval of the running spin timer, 0 when none runs.
  static unsigned SpinInterval() {
    unsigned interval = 0;
    for (const CTimerManager::TimerItem& item : CTimerManager::GetInstance()->GetTimers())
      if (item.active && (item.uElapse == 100 || item.uElapse == 200 || item.uElapse == 400)) {
        EXPECT_EQ(interval, 0u) << "one spin timer at a time";
        interval = item.uElapse;
      }
    return interval;
  }
  // One tick of the running spin.
  void Step() {
    const unsigned interval = SpinInterval();
    ASSERT_NE(interval, 0u) << "no spin runs";
    Cycle(interval + 1);
  }

  // --- the window --------------------------------------------------------------------------------

  static DuiLib::CContainerUI* Container(DuiLib::CControlUI* control) {
    return dynamic_cast<DuiLib::CContainerUI*>(control);
  }
  DuiLib::CControlUI* StartButton() const { return Find(u"lotterystart", u"lotteryUI"); }
  // The cells whose highlight shows.
  std::vector<int> Highlighted() const {
    std::vector<int> cells;
    for (int i = 0; i < 8; ++i)
      if (m_highlights[i]->IsVisible()) cells.push_back(i);
    return cells;
  }
  // The one page of the mask that shows, or null.
  DuiLib::CControlUI* ShownPage() const {
    DuiLib::CControlUI* shown = nullptr;
    if (!Find(u"linkmengchengUI")->IsVisible()) return nullptr;
    for (const char16_t* page : {u"wxlogincodeUI", u"loginErrorUI", u"prizetipsUI",
                                 u"unprizetipsUI", u"nochanceUI", u"exitUI"})
      if (auto* control = Find(page, u"linkmengchengUI"); control->IsVisible()) shown = control;
    return shown;
  }
  DuiLib::CControlUI* Page(const char16_t* name) const { return Find(name, u"linkmengchengUI"); }
  std::string Text(DuiLib::CControlUI* control) const { return DuiLib::ToUtf8(control->GetText()); }
  std::string Chances() const { return Text(Find(u"loterynum", u"titleUI")); }
  std::string Remaining() const { return Text(Find(u"leftnum", u"lotteryUI")); }
  std::string Balance() const { return Text(Find(u"Telephonebalance", u"titleUI")); }
  std::string PictureOf(int cell) const { return DuiLib::ToUtf8(m_pictures[cell]->GetBkImage()); }
  std::string LotteryFile(const std::string& name) const { return GetLotteryFolder() + name; }

  LoopbackServer m_server;
  CLottery* m_lottery = nullptr;
  std::vector<DuiLib::CControlUI*> m_highlights;
  std::vector<DuiLib::CControlUI*> m_pictures;

  std::mutex m_mutex;
  int m_drawsAsked = 0;
  int m_heldDrawsScripted = 0;
  int m_heldDrawsAsked = 0;
  int m_heldDrawsReleased = 0;
  std::string m_config = "{}";
  std::string m_progress = "{}";
  std::deque<ScriptedReply> m_draws;
};
