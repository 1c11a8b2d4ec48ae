// The UI thread's longest single hold while the real main window takes each reply of the
// end-to-end HugeRepliesFlow table from the real stand-in servers (needs an X display): an
// ordinary list (the floor), 16 MiB of {} or of 0 as the goods, 16 MiB of real-looking goods,
// 16 MiB of {} as the lottery's prizes, and a login whose nickname is four million characters.
// A hold is the UI thread's own CPU time (CLOCK_THREAD_CPUTIME_ID) in one turn of its loop: one
// GetMessageW with what it serves on the way (sent messages: the bus's hand-overs) and the
// dispatch of the message it returns. Waiting costs no CPU, so a busy machine does not lengthen
// a hold, and a turn that serves several messages counts them as one.
// Usage: HugeRepliesBench [case name]

#include <httplib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "e2e/ChildProcess.h"
#include "foundation/CBackgroundJobs.h"
#include "foundation/CHttpClient.h"
#include "foundation/CObserverManage.h"
#include "shell/CTradeLarkMainWnd.h"
#include "support/MessagePump.h"
#include "support/PopupHost.h"
#include "support/TempExeFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Holds {
  double longestMs = 0;
  double totalMs = 0;
};

// Runs the loop until done holds (tested after each turn and on a 5 ms poll) or the reaper
// time-out passes, measuring every turn.
bool MeasureUntil(const std::function<bool()>& done, Holds& holds, int timeoutMs = 60000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const UINT_PTR poll = SetTimer(0, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {});
  bool held = done();
  while (!held && Clock::now() < deadline) {
    const double start = ThreadCpuMs();
    MSG msg{};
    if (!GetMessageW(&msg, 0, 0, 0)) break;
    DispatchMessageW(&msg);
    const double took = ThreadCpuMs() - start;
    holds.longestMs = std::max(holds.longestMs, took);
    holds.totalMs += took;
    held = done();
  }
  KillTimer(0, poll);
  return held;
}

bool Idle() { return CHttpClient::RequestsInFlight() == 0 && CBackgroundJobs::JobsInFlight() == 0; }

// The stand-in servers under one script, and the pop-up beside a host window against them.
struct Run {
  TempExeFolder folder;
  std::unique_ptr<ChildProcess> standIns;
  std::map<std::string, int> ports;
  PopupHost host;
  CTradeLarkMainWnd* popup = nullptr;
  DuiLib::CPaintManagerUI* pm = nullptr;

  explicit Run(const std::vector<std::string>& script) {
    folder.Write("standin.ini",
                 "[Settings]\nApiBase=http://127.0.0.1/linkHarbor\nWxAppId=wxbench\n"
                 "LoginSignKey=0123456789ABCDEF\n");
    std::vector<std::string> argv = {std::string(TRADELARK_BIN_DIR) + "/StandInServers",
                                     folder.File("standin.ini"), "--ports", "0,0,0,0"};
    for (const std::string& line : script) {
      argv.push_back("--set");
      argv.push_back(line);
    }
    standIns = std::make_unique<ChildProcess>(argv);
    for (const char* name : {"api", "crash", "wxlogin", "wxpoll"}) {
      const auto port = standIns->WaitForLine(std::string(name) + "-port ");
      if (!port) return;
      ports[name] = std::stoi(*port);
    }
    if (!standIns->WaitForLine("ready")) return;
    const std::string api = "http://127.0.0.1:" + std::to_string(ports["api"]) + "/linkHarbor";
    folder.Write("settings.ini",
                 "[Settings]\nApiBase=" + api + "\nWxAppId=wxbench\nWxLoginHost=127.0.0.1:" +
                     std::to_string(ports["wxlogin"]) + "\nWxPollHost=127.0.0.1:" +
                     std::to_string(ports["wxpoll"]) + "\nLoginSignKey=0123456789ABCDEF\n");
    popup = host.OpenPopup();
    if (!popup || !PumpUntil([&] { return IsWindowVisible(popup->GetHWND()); })) {
      popup = nullptr;
      return;
    }
    pm = DuiLib::CPaintManagerUI::FromWindow(popup->GetHWND());
  }
  ~Run() {
    if (popup) DestroyWindow(popup->GetHWND());
    host.CloseHost();
    // The window's end posts a quit meant for the program's loop: taken here (one quit stands
    // for any number posted), so that the next case's loop runs.
    PostQuitMessage(0);
    for (MSG msg{}; GetMessageW(&msg, 0, 0, 0);) DispatchMessageW(&msg);
  }

  void Click(const char16_t* name) {
    DuiLib::TNotifyUI msg;
    msg.sType = u"click";
    msg.pSender = pm->FindControl(name);
    popup->Notify(msg);
  }

  void Control(const std::string& lines) {
    httplib::Client client("127.0.0.1", ports["api"]);
    client.Post("/__control", lines, "text/plain");
  }
};

enum class Reply { GoodsList, LotteryConfig, Login };

struct Case {
  const char* name;
  const char* script;
  Reply reply;
};

const Case kCases[] = {
    {"OrdinaryGoodsList", "goodsCount=40", Reply::GoodsList},
    {"EmptyObjectsAsGoods", "flood.query_goods_list=objects", Reply::GoodsList},
    {"ZerosAsGoods", "flood.query_goods_list=zeros", Reply::GoodsList},
    {"EmptyObjectsAsPrizes", "flood.getLotteryInfo=objects", Reply::LotteryConfig},
    {"LongNickname", "nicknameLength=4000000", Reply::Login},
    {"RealGoodsList", "flood.query_goods_list=goods", Reply::GoodsList},
};

// The list is held until the window stands, so that only its reply is measured.
constexpr int kListDelayMs = 1000;

// The UI thread's holds while the case's reply is taken; false when the run did not get there.
bool Measure(const Case& c, Holds& holds) {
  std::vector<std::string> script = {"pollHoldMs=400", "scanAfterPolls=3", "confirmAfterPolls=2",
                                     c.script};
  if (c.reply == Reply::GoodsList)
    script.push_back("delay.query_goods_list=" + std::to_string(kListDelayMs));
  Run run(script);
  if (!run.popup) return false;
  PumpFor(300);
  CWxLogin* login = run.popup->GetWxLogin();
  switch (c.reply) {
    case Reply::GoodsList: {
      const auto start = Clock::now();
      return MeasureUntil(
          [&] {
            return Clock::now() - start > std::chrono::milliseconds(kListDelayMs + 500) && Idle();
          },
          holds);
    }
    case Reply::LotteryConfig:
      run.Click(u"wxusername");
      if (!PumpUntil([&] { return login->IsLoggedIn() && Idle(); }, 60000)) return false;
      run.Click(u"loterynum");
      return MeasureUntil([] { return Idle(); }, holds);
    case Reply::Login:
      run.Click(u"wxusername");
      return MeasureUntil([&] { return login->IsLoggedIn() && Idle(); }, holds);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "HugeRepliesBench needs an X display\n");
    return 1;
  }
  std::ifstream skin(TRADELARK_SKIN_ZIP, std::ios::binary);
  std::string archive{std::istreambuf_iterator<char>(skin), {}};
  DuiLib::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
  Singleton<CObserverManage>::CreateInstance();
  std::printf("%-22s %18s %16s\n", "reply", "longest hold ms", "UI CPU ms");
  int failed = 0;
  for (const Case& c : kCases) {
    if (argc > 1 && std::strcmp(argv[1], c.name) != 0) continue;
    Holds holds;
    if (!Measure(c, holds)) {
      std::printf("%-22s %18s\n", c.name, "did not finish");
      ++failed;
      continue;
    }
    std::printf("%-22s %18.1f %16.1f\n", c.name, holds.longestMs, holds.totalMs);
    std::fflush(stdout);
  }
  return failed == 0 ? 0 : 1;
}
