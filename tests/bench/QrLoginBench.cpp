// Figures of the QR-code login in the real main window (needs an X display), against the real
// stand-in servers on loopback, in one run:
//  - the time from the click on the account name to the QR picture set on the panel and to it
//    painted, beside the two transfers it needs (the QR page and the picture) made alone with the
//    HTTP client against the same stand-in, and beside a whole repaint of the same window with
//    nothing else to do (medians of several rounds), with the ratios;
//  - while the stand-in holds the scan poll: the threads the program adds, and its CPU time per
//    second beside the same window idle with the panel closed.
// Usage: QrLoginBench [rounds] [seconds]

#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "e2e/ChildProcess.h"
#include "foundation/CHttpClient.h"
#include "foundation/CObserverManage.h"
#include "foundation/InstallFolders.h"
#include "replies/QrLoginReplies.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/MessagePump.h"
#include "support/PopupHost.h"
#include "support/TempExeFolder.h"
#include "support/ThreadCount.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

// CPU milliseconds the process spends per second while the loop runs for the given time.
double CpuPerSecond(int seconds) {
  const double before = CpuMs();
  PumpFor(static_cast<DWORD>(seconds) * 1000);
  return (CpuMs() - before) / seconds;
}

// The QR page and its picture fetched one after the other, as the login does, timed alone.
double TransfersAlone(const std::string& pageUrl, const std::string& loginHost) {
  CHttpClient owner;
  bool done = false;
  const std::string path = GetLotteryFolder() + "bench.jpg";
  const auto start = Clock::now();
  CHttpClient::GetWithAcceptHeaders(
      &owner, pageUrl.c_str(), [&](bool ok, const char* body, unsigned long, const char*) {
        const std::string uuid = ok && body ? ReadQrPage(body).uuid : "";
        if (uuid.empty()) return done = true;
        const std::string url = "https://" + loginHost + "/connect/qrcode/" + uuid;
        CHttpClient::Download(&owner, url.c_str(), path.c_str(),
                              [&](int, const char*) { return done = true; });
        return true;
      });
  PumpUntil([&] { return done; });
  return Ms(Clock::now() - start);
}

void Control(int port, const std::string& lines) {
  httplib::Client client("127.0.0.1", port);
  client.Post("/__control", lines, "text/plain");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "QrLoginBench needs an X display\n");
    return 1;
  }
  TempExeFolder folder;
  folder.Write("standin.ini",
               "[Settings]\nApiBase=http://127.0.0.1/linkHarbor\nWxAppId=wxbench\n"
               "LoginSignKey=0123456789ABCDEF\n");
  // Codes are never scanned, and a poll is held for 20 s, as WeChat holds it.
  ChildProcess standIns({std::string(TRADELARK_BIN_DIR) + "/StandInServers",
                         folder.File("standin.ini"), "--ports", "0,0,0,0", "--set",
                         "pollHoldMs=20000", "--set", "scanAfterPolls=1000"});
  std::map<std::string, int> ports;
  for (const char* name : {"api", "crash", "wxlogin", "wxpoll"}) {
    const auto port = standIns.WaitForLine(std::string(name) + "-port ");
    if (!port) return 1;
    ports[name] = std::stoi(*port);
  }
  if (!standIns.WaitForLine("ready")) return 1;
  const std::string api = "http://127.0.0.1:" + std::to_string(ports["api"]) + "/linkHarbor";
  const std::string loginHost = "127.0.0.1:" + std::to_string(ports["wxlogin"]);
  folder.Write("settings.ini", "[Settings]\nApiBase=" + api +
                                   "\nWxAppId=wxbench\nWxLoginHost=" + loginHost +
                                   "\nWxPollHost=127.0.0.1:" + std::to_string(ports["wxpoll"]) +
                                   "\nLoginSignKey=0123456789ABCDEF\n");

  std::ifstream skin(TRADELARK_SKIN_ZIP, std::ios::binary);
  std::string archive{std::istreambuf_iterator<char>(skin), {}};
  DuiLib::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
  Singleton<CObserverManage>::CreateInstance();
  PopupHost host;
  CTradeLarkMainWnd* popup = host.OpenPopup();
  if (!popup || !PumpUntil([&] { return IsWindowVisible(popup->GetHWND()); })) return 1;
  DuiLib::CPaintManagerUI* pm = DuiLib::CPaintManagerUI::FromWindow(popup->GetHWND());
  DuiLib::CControlUI* code = pm->FindControl(u"weixincode");
  const auto click = [&](const char16_t* name) {
    DuiLib::TNotifyUI msg;
    msg.sType = u"click";
    msg.pSender = pm->FindControl(name);
    popup->Notify(msg);
  };
  PumpFor(300);

  const std::string pageUrl = "https://" + loginHost +
                              "/connect/qrconnect?appid=wxbench&redirect_uri=" + api +
                              "/api/user/mmCallback&response_type=code&scope=snsapi_login"
                              "&state=test#wechat_redirect";
  Control(ports["api"], "pollHoldMs=0");
  std::vector<double> alone, login, shown, repaint;
  for (int i = 0; i < rounds; ++i) {
    alone.push_back(TransfersAlone(pageUrl, loginHost));
    PumpFor(20);
    const auto start = Clock::now();
    click(u"wxusername");
    PumpUntil([&] { return code->IsVisible(); });
    shown.push_back(Ms(Clock::now() - start));
    PumpUntil([&] { return pm->GetInvalidRect().right == 0; });
    login.push_back(Ms(Clock::now() - start));
    // The same window repainted whole with nothing else to do: the window system's share.
    const auto repaintStart = Clock::now();
    pm->Invalidate(RECT{0, 0, 384, 480});
    PumpUntil([&] { return pm->GetInvalidRect().right == 0; });
    repaint.push_back(Ms(Clock::now() - repaintStart));
    click(u"closeWXCUI");
    PumpFor(20);
  }
  std::printf("QR page and picture alone:        %.2f ms (median of %d)\n", Median(alone), rounds);
  std::printf("click to QR picture set:          %.2f ms (median of %d)\n", Median(shown), rounds);
  std::printf("click to QR picture painted:      %.2f ms (median of %d)\n", Median(login), rounds);
  std::printf("a whole repaint alone:            %.2f ms (median of %d)\n", Median(repaint),
              rounds);
  std::printf("ratio painted / transfers alone:  %.2f\n", Median(login) / Median(alone));
  std::printf("ratio set / transfers alone:      %.2f\n", Median(shown) / Median(alone));

  Control(ports["api"], "pollHoldMs=20000");
  PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; });
  PumpFor(500);
  const std::size_t idleThreads = CountThreads();
  const double idleCpu = CpuPerSecond(seconds);
  click(u"wxusername");
  PumpUntil([&] { return code->IsVisible(); });
  PumpFor(300);
  const std::size_t heldThreads = CountThreads();
  const std::size_t workers = CountThreads(kWorkerThreadName);
  const double heldCpu = CpuPerSecond(seconds);
  std::printf("threads idle / during a held poll: %zu / %zu (%zu request worker)\n", idleThreads,
              heldThreads, workers);
  std::printf("CPU idle / during a held poll:     %.2f / %.2f ms per s (over %d s each)\n", idleCpu,
              heldCpu, seconds);

  click(u"closeWXCUI");
  DestroyWindow(popup->GetHWND());
  host.CloseHost();
  PumpFor(50);
  return 0;
}
