#include "support/popup/PopupFixture.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "duilib/PictureDecoder.h"
#include "duilib/UIText.h"
#include "foundation/CBackgroundJobs.h"
#include "foundation/CHttpClient.h"
#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "shell/CLinkWeb.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

using namespace DuiLib;

void PopupFixture::SetUpTestSuite() {
  if (!std::getenv("DISPLAY") || !s_archive.empty()) return;
  std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
  s_archive.assign(std::istreambuf_iterator<char>(file), {});
}

void PopupFixture::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
  ASSERT_TRUE(
      CPaintManagerUI::SetResourceZip(s_archive.data(), static_cast<unsigned>(s_archive.size())));
  Singleton<CObserverManage>::CreateInstance();
  ASSERT_NE(getcwd(m_previousDir, sizeof m_previousDir), nullptr);
  ASSERT_EQ(chdir(m_folder.path().c_str()), 0);
}

void PopupFixture::TearDown() {
  if (CLinkWeb* web = CLinkWeb::GetInstance(); web && web->GetHWND()) DestroyWindow(web->GetHWND());
  if (CTradeLarkMainWnd* mainWnd = CTradeLarkMainWnd::GetInstance(); mainWnd && mainWnd->GetHWND())
    DestroyWindow(mainWnd->GetHWND());
  m_popup = nullptr;
  m_probe.KillAllTimers();
  m_host.CloseHost();
  // The main window's end posts a quit meant for the program's loop: take it (one quit stands
  // for any number posted, ours too should the window never have been made), so that the pumps
  // below and the next test's run.
  TakeQuit();
  // A reply delivered after the test would reach the next test's windows.
  m_holdingServers.clear();
  Settle();
  TakeQuit();
  // Timers killed with the window go at a cycle, run at the real time so that the next test's
  // first cycle counts from now and its first timer starts the window timer again.
  tickcount_testing::Pin(std::nullopt);
  tickcount_testing::SetOffset(0);
  CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  if (CObserverManage::GetInstance()) Singleton<CObserverManage>::DestroyInstance();
  if (m_previousDir[0]) {
    EXPECT_EQ(chdir(m_previousDir), 0);
  }
}

void PopupFixture::TakeQuit() {
  PostQuitMessage(0);
  for (MSG msg{}; GetMessageW(&msg, 0, 0, 0);) DispatchMessageW(&msg);
}

void PopupFixture::Settle(DWORD timeoutMs) {
  ASSERT_TRUE(PumpUntil([this] { return Idle(); }, timeoutMs))
      << CHttpClient::RequestsInFlight() << " requests of the program still in flight";
}

// One test of each kind of work the program can still have going.
bool PopupFixture::Idle() const {
  // Requests, but for the replies the servers hold and those that wait for a worker: once every
  // transfer that runs is a held one, the waiting ones start only at a release. In flight is
  // read first, so that a transfer starting or ending meanwhile counts as still running.
  const int inFlight = CHttpClient::RequestsInFlight();
  const int waiting = CHttpClient::RequestsWaitingForWorker();
  std::size_t held = 0;
  for (const LoopbackServer* server : m_holdingServers) held += server->Waiting();
  if (inFlight - waiting > static_cast<int>(held)) return false;
  // Replies still being read, pictures still being decoded.
  if (CBackgroundJobs::JobsInFlight() != 0 || DuiLib::PictureDecoder::Pending() != 0) return false;
  // Messages for the loop: a press, work a callback posted.
  MSG msg{};
  return !PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
}

void PopupFixture::WriteSettings(const std::string& apiBase, const std::string& moreLines) {
  m_folder.Write("settings.ini", "[Settings]\nApiBase=" + apiBase + "\n" + moreLines);
}

void PopupFixture::SettlePictures() const {
  ASSERT_TRUE(PumpUntil([&] {
    const bool painted = !m_pm || m_pm->GetInvalidRect().right == 0 || !m_popup ||
                         !IsWindowVisible(m_popup->GetHWND());
    return DuiLib::PictureDecoder::Pending() == 0 && painted;
  }));
}

void PopupFixture::SettleScreen() const {
  SettlePictures();
  gdk_display_sync(gdk_display_get_default());
}

void PopupFixture::OpenPopup(int x, int y, DWORD watchedPid) {
  ASSERT_NO_FATAL_FAILURE(MakePopup(x, y, watchedPid));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_popup->GetHWND()); }));
}

void PopupFixture::OpenPopupOnPinnedTicks(int x, int y) {
  ASSERT_NO_FATAL_FAILURE(MakePopup(x, y));
  PinTicks();
  RECT host{};
  ASSERT_TRUE(GetWindowRect(m_host.GetHWND(), &host));
  ASSERT_TRUE(DockedAt(host.right, host.top));
}

bool PopupFixture::DockedAt(int x, int y) {
  const auto shown = [&] {
    return IsWindowVisible(m_popup->GetHWND()) &&
           RectIs(m_popup->GetHWND(), {x, y, x + 384, y + 480});
  };
  for (int tick = 0; tick < 2 && !shown(); ++tick) Advance(kDockingTickMs);
  return shown();
}

void PopupFixture::MakePopup(int x, int y, DWORD watchedPid) {
  m_popup = m_host.OpenPopup(x, y, watchedPid);
  ASSERT_NE(m_popup, nullptr);
  m_pm = CPaintManagerUI::FromWindow(m_popup->GetHWND());
  ASSERT_NE(m_pm, nullptr);
}

CControlUI* PopupFixture::Find(const char16_t* name, const char16_t* below) const {
  if (!below) return m_pm->FindControl(name);
  auto* container = dynamic_cast<CContainerUI*>(m_pm->FindControl(below));
  return container ? container->FindSubControl(name) : nullptr;
}

bool PopupFixture::Visible(const char16_t* name, const char16_t* below) const {
  CControlUI* control = Find(name, below);
  return control && control->IsVisible();
}

std::string PopupFixture::Text(const char16_t* name, const char16_t* below) const {
  return Text(Find(name, below));
}

std::string PopupFixture::Text(CControlUI* control) {
  return control ? ToUtf8(control->GetText().c_str()) : "<none>";
}

void PopupFixture::Click(CControlUI* control) {
  ASSERT_NE(control, nullptr) << "no control to click";
  m_pm->SendNotify(control, u"click");
}

void PopupFixture::Press(const char16_t* name, const char16_t* below) {
  CControlUI* control = Find(name, below);
  ASSERT_NE(control, nullptr) << "no control to click";
  const RECT& rc = control->GetPos();
  const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
    PostMessageW(m_popup->GetHWND(), msg, 0, point);
}

bool PopupFixture::RectIs(HWND hwnd, RECT expected) {
  RECT rc{};
  return GetWindowRect(hwnd, &rc) && rc.left == expected.left && rc.top == expected.top &&
         rc.right == expected.right && rc.bottom == expected.bottom;
}

void PopupFixture::PinTicks() {
  m_pinned = true;
  m_ticks = GetTickCount();
  tickcount_testing::Pin(m_ticks);
  // A cycle at the pin, so that the next one counts from it: the real time since the last one
  // would otherwise come with the first move, however late that is.
  CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  m_probe.SetTimer(1, false, [this](unsigned long) { ++m_cycles; });
}

void PopupFixture::AdvanceTicks(DWORD ms) {
  m_ticks += ms;
  if (m_pinned)
    tickcount_testing::Pin(m_ticks);
  else
    tickcount_testing::SetOffset(m_ticks);
}

void PopupFixture::Advance(DWORD ms) {
  if (!m_pinned) PinTicks();
  AdvanceTicks(ms);
  RunTimerCycle();
  Settle();
}

void PopupFixture::RunTimerCycle() {
  ASSERT_TRUE(m_pinned) << "cycles are counted with the ticks pinned";
  const int before = m_cycles;
  PostMessageW(m_popup->GetHWND(), WM_TIMER, ID_TIMER_MANAGER, 0);
  ASSERT_TRUE(PumpUntil([&] { return m_cycles > before; }));
}
