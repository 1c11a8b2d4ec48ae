// The lottery's spin, in one run:
//  - one spin step (the page's own tick: hide the highlight, show the next one) with the repaint
//    of what it changed, beside a full repaint of the pop-up with the lottery panel, both on an
//    image surface of a window-less main layout;
//  - the CPU of a whole 72-step spin in the real main window (needs DISPLAY), as a share of one
//    core over the spin, beside the idle pop-up's over the same time.
//   LotterySpinBench [repaints]

#include <cairo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "duilib/UIlib.h"
#include "foundation/CObserverManage.h"
#include "pages/CLottery.h"
#include "shell/CTradeLarkMainWnd.h"
#include "shell/Startup.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/PopupHost.h"
#include "support/TempExeFolder.h"

namespace {

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 384;
constexpr int kHeight = 480;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Body>
double MicrosecondsEach(int count, Body body) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) body();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

void PaintFigures(int repaints) {
  CPaintManagerUI manager;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(u"TradeLarkMain.xml", nullptr, nullptr, &manager);
  if (!root) {
    std::fprintf(stderr, "no main layout\n");
    std::exit(1);
  }
  manager.AttachDialog(root);
  for (const char16_t* name : {u"prizelistUI", u"TradelarkDetailInfo", u"linkmengchengUI"})
    manager.FindControl(name)->SetVisible(false);
  // The catalogue below the lottery panel as the pop-up first shows it.
  auto* goods = static_cast<CContainerUI*>(manager.FindControl(u"tradelark"));
  for (char16_t i = u'1'; i <= u'6'; ++i) {
    auto* cell = static_cast<CContainerUI*>(
        goods->FindSubControl((u"goods_" + std::u16string(1, i)).c_str()));
    cell->FindSubControl(u"goods_image")->SetBkImage(u"tradelark/imageloading.png");
    cell->FindSubControl(u"goods_info")->SetText(u"精选好物 限时特价 第二件半价");
  }
  CLottery lottery;
  lottery.Bind(static_cast<CContainerUI*>(manager.FindControl(u"lotteryAllUI")));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  auto full = [&] {
    manager.Render(reinterpret_cast<HDC>(cr), {0, 0, kWidth, kHeight});
    cairo_surface_flush(surface);
  };
  // The spin runs on past its target here (no main window shows a result), so the steps keep
  // coming, the slow-downs and the end of a spin among them.
  auto step = [&] {
    lottery.OnSpinTimer(0);
    manager.Render(reinterpret_cast<HDC>(cr), manager.GetInvalidRect());
    cairo_surface_flush(surface);
  };
  full();  // the first frame decodes the pictures
  for (int i = 0; i < 100; ++i) step();
  double fullUs = 1e9, stepUs = 1e9;
  for (int round = 0; round < 5; ++round) {
    fullUs = std::min(fullUs, MicrosecondsEach(repaints, full));
    stepUs = std::min(stepUs, MicrosecondsEach(repaints * 10, step));
  }
  std::printf("image surface: full repaint of the pop-up %.1f us, one spin step %.1f us: %.1fx\n",
              fullUs, stepUs, fullUs / stepUs);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void SpinCpuFigures() {
  if (!std::getenv("DISPLAY")) {
    std::printf("spin CPU: skipped, no X display\n");
    return;
  }
  TempExeFolder folder;
  LoopbackServer server;
  server.Get("/linkHarbor/api/treasure/getLotteryInfo", [](const auto&, auto& res) {
    // Item 7 is the no-prize one: a draw without a reply runs to step 71.
    std::string items;
    for (int i = 0; i < 8; ++i)
      items += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) +
               ",\"prizeType\":" + (i == 7 ? "0" : "1") + "}";
    res.set_content("{\"itemsHash\":\"bench\",\"items\":[" + items + "]}", "application/json");
  });
  server.Get("/linkHarbor/api/treasure/draw", [](const auto&, auto& res) { res.status = 500; });
  server.Start();
  folder.Write("settings.ini", "[Settings]\r\nApiBase=" + server.Url("/linkHarbor") + "\r\n");

  Singleton<CObserverManage>::CreateInstance();
  PopupHost host;
  CTradeLarkMainWnd* popup = host.OpenPopup();
  if (!popup || !PumpUntil([&] { return IsWindowVisible(popup->GetHWND()); })) {
    std::fprintf(stderr, "no pop-up\n");
    std::exit(1);
  }
  CPaintManagerUI* pm = CPaintManagerUI::FromWindow(popup->GetHWND());
  CLottery* lottery = popup->GetLottery();
  lottery->Show();
  PumpFor(1000);
  auto* lotteryUI = static_cast<CContainerUI*>(pm->FindControl(u"lotteryUI"));
  CControlUI* start = lotteryUI->FindSubControl(u"lotterystart");
  CControlUI* noPrize = static_cast<CContainerUI*>(pm->FindControl(u"linkmengchengUI"))
                            ->FindSubControl(u"unprizetipsUI");

  lottery->SetChances(1);
  double cpu = CpuSeconds();
  auto begin = Clock::now();
  pm->SendNotify(start, u"click");
  PumpUntil([&] { return noPrize->IsVisible(); }, 60000);
  const double spinWall = std::chrono::duration<double>(Clock::now() - begin).count();
  const double spinCpu = CpuSeconds() - cpu;

  pm->SendNotify(static_cast<CContainerUI*>(noPrize)->FindSubControl(u"okBtn"), u"click");
  PumpFor(500);
  cpu = CpuSeconds();
  begin = Clock::now();
  PumpFor(static_cast<DWORD>(spinWall * 1000));
  const double idleWall = std::chrono::duration<double>(Clock::now() - begin).count();
  const double idleCpu = CpuSeconds() - cpu;
  std::printf(
      "real window: a 72-step spin over %.1f s takes %.2f %% of one core; the idle pop-up over "
      "%.1f s %.2f %%\n",
      spinWall, 100.0 * spinCpu / spinWall, idleWall, 100.0 * idleCpu / idleWall);

  DestroyWindow(popup->GetHWND());
  host.CloseHost();
}

}  // namespace

int main(int argc, char** argv) {
  const int repaints = argc > 1 ? std::atoi(argv[1]) : 200;
  std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
  static std::string archive(std::istreambuf_iterator<char>(file), {});
  CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
  Singleton<CObserverManage>::CreateInstance();
  PaintFigures(repaints);
  Singleton<CObserverManage>::DestroyInstance();
  SpinCpuFigures();
  return 0;
}
