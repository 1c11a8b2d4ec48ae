// The goods catalogue's own costs, each beside its baseline, in one run:
//   - a 10,000-goods list reply read and page 1 shown, beside jsoncpp parsing the same body;
//   - a real-looking list as long as the 16 MiB reply bound allows: read on the reading thread,
//     then taken by the page on the UI thread (that share must stay well within a frame); and
//     16 MiB of empty objects, refused before a node is built;
//   - a page turn with saved pictures, from the click to the painted frame, beside a full
//     repaint of the kit;
//   - nine page turns through goods whose thumbnails are 4096 x 4096 pixels: resident memory of
//     this process and of the X server, where the pictures live, and the longest frame;
//   - the UI thread's time of a page turn until its six new thumbnails are drawn, with small
//     thumbnails and with 4096 x 4096 ones (downloaded and decoded off the UI thread): all of it,
//     waiting for the pictures included, the share spent on the page's own work, and the longest
//     the UI thread is held in one go (one message handled, one frame painted).
// The page is bound to the main layout built off-screen, against a loopback server, with the
// event bus delivering its replies; frames are painted on an X pixmap (where the kit keeps its
// pictures) when there is a DISPLAY, else on an image surface.
//   GoodsPageBench --benchmark_counters_tabular=true

// The loopback server (cpp-httplib) before Xlib, whose macros break it; the kit's headers before
// GLib's, whose TRUE and FALSE macros would break the Win32 types.
// clang-format off
#include "support/BlankPng.h"
#include "support/LoopbackServer.h"
#include "support/TempExeFolder.h"
#include "foundation/CBackgroundJobs.h"
#include "duilib/PictureDecoder.h"
#include "duilib/UIlib.h"
#include "foundation/CHttpClient.h"
#include "foundation/InstallFolders.h"
#include "foundation/CObserverManage.h"
#include "foundation/MainWindowHook.h"
#include "pages/CGoodsPage.h"
#include "foundation/JsonReply.h"
#include "win32/Window.h"
// clang-format on

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <json/json.h>
#include <malloc.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "PaintTarget.h"

namespace {

using namespace DuiLib;

void Paint(PaintTarget& target, CPaintManagerUI& manager) {
  manager.Render(reinterpret_cast<HDC>(target.cr),
                 {0, 0, PaintTarget::kWidth, PaintTarget::kHeight});
  target.Finish();
}

constexpr int kWidth = PaintTarget::kWidth;
constexpr int kHeight = PaintTarget::kHeight;

cairo_status_t AppendPng(void* target, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Png(int index) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 110, 110);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, (index * 37 % 256) / 255.0, (index * 91 % 256) / 255.0, 0.5);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, 55, 55, 30 + index % 20, 0, 6.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_surface_destroy(surface);
  return png;
}

// pictures: the folder of the server's goods pictures, "/img/" (110 x 110) or "/big/".
std::string ListBody(const std::string& timestamp, int count, const LoopbackServer& server,
                     const std::string& pictures = "/img/") {
  Json::Value root;
  root["result"]["timestamp"] = timestamp;
  Json::Value& list = root["result"]["list"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < count; ++i) {
    Json::Value item;
    item["goods_id"] = static_cast<Json::Int64>(9100000000001 + i);
    item["goods_name"] = "加厚保温杯 不锈钢 500ml 家庭装 第" + std::to_string(i + 1) + "款";
    item["goods_thumbnail_url"] = server.Url(pictures + std::to_string(i % 100) + ".png");
    item["bigimage_url"] = item["goods_thumbnail_url"];
    item["min_group_price"] = 2990 + i;
    item["discount_price"] = 1990 + i;
    item["single_url"] = server.Url("/shop/goods?goods_id=" + std::to_string(i));
    item["group_url"] = server.Url("/shop/goods?goods_id=" + std::to_string(i) + "&group=1");
    list.append(item);
  }
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

LRESULT BusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_OBSERVER_DISPATCH && wParam != 0) {
    if (CObserverManage* bus = CObserverManage::GetInstance())
      bus->Notify(*reinterpret_cast<ObserverEvent*>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs what has arrived: replies handed over by the workers, posted messages.
void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The main layout off-screen with the goods page bound to it, as the main window binds it.
struct Catalogue {
  TempExeFolder exe;
  LoopbackServer server;
  std::string archive;
  HWND busWindow = 0;
  CPaintManagerUI manager;
  std::unique_ptr<CGoodsPage> page;

  Catalogue() {
    for (int i = 0; i < 100; ++i) {
      const std::string png = Png(i);
      server.Get("/img/" + std::to_string(i) + ".png",
                 [png](const auto&, auto& res) { res.set_content(png, "image/png"); });
    }
    const std::string blank = BlankPng(4096, 4096);
    server.Get(R"(/big/\d+\.png)",
               [blank](const auto&, auto& res) { res.set_content(blank, "image/png"); });
    server.Get(R"(/linkHarbor/api/.*)", [](const auto&, auto& res) {
      res.set_content(R"({"errcode":-1})", "application/json");
    });
    server.KeepRequests(false);
    server.Start();
    exe.Write("settings.ini", "[Settings]\nApiBase=" + server.Url("/linkHarbor") + "\n");

    Singleton<CObserverManage>::CreateInstance();
    static const WNDCLASSW wc{0, &BusProc, nullptr, nullptr, u"GoodsPageBenchBus"};
    RegisterClassW(&wc);
    busWindow = CreateWindowExW(0, u"GoodsPageBenchBus", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    SetMainWindowHandle(busWindow);

    std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(file), {});
    CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
    CDialogBuilder builder;
    CControlUI* root = builder.Create(u"TradeLarkMain.xml", nullptr, nullptr, &manager);
    manager.AttachDialog(root);
    for (const char16_t* name :
         {u"lotteryAllUI", u"prizelistUI", u"TradelarkDetailInfo", u"linkmengchengUI"})
      manager.FindControl(name)->SetVisible(false);
    page = std::make_unique<CGoodsPage>();
    page->Bind(static_cast<CContainerUI*>(manager.FindControl(u"tradelark")));
    page->BindDetail(static_cast<CContainerUI*>(manager.FindControl(u"TradelarkDetailInfo")));
  }
  ~Catalogue() {
    page.reset();
    SetMainWindowHandle(0);
    DestroyWindow(busWindow);
    Singleton<CObserverManage>::DestroyInstance();
  }
  // The reply, and its reading on a thread of its own until the page has taken it. The UI
  // thread waits in its loop meanwhile, as the program's does (a 1 ms timer wakes it to look).
  void Reply(const std::string& body) {
    page->OnGoodsListReply(true, body.c_str(), static_cast<unsigned long>(body.size()), "");
    const UINT_PTR poll = SetTimer(0, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {});
    MSG msg{};
    while (CBackgroundJobs::JobsInFlight() != 0 && GetMessageW(&msg, 0, 0, 0) > 0)
      DispatchMessageW(&msg);
    KillTimer(0, poll);
    Pump();
  }
  void AwaitJobThreads() {
    while (CBackgroundJobs::ThreadsAtWork() != 0) {
      Pump();
      usleep(100);
    }
  }
  // A 4096 x 4096 PNG is decoded whole before it is reduced (gdk-pixbuf's PNG loader cannot
  // scale as it reads): 48 MiB while it decodes, which is no memory the page holds.
  void AwaitDecodes() {
    while (PictureDecoder::Pending() != 0) {
      Pump();
      usleep(1000);
    }
  }
  // Lets every download of the page land, so that its pictures are saved.
  void SettlePictures(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
      Pump();
      usleep(1000);
    }
  }
};

// jsoncpp's own parse, as the reply's reading calls it, without the bounds around it.
void BM_ParseListReplyAlone(benchmark::State& state) {
  LoopbackServer server;
  const std::string body = ListBody("1", static_cast<int>(state.range(0)), server);
  for (auto _ : state) {
    Json::Value root;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    benchmark::DoNotOptimize(reader.parse(body.data(), body.data() + body.size(), root, true));
#pragma GCC diagnostic pop
  }
  state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseListReplyAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadListReplyAndShowPageOne(benchmark::State& state) {
  Catalogue catalogue;
  const int count = static_cast<int>(state.range(0));
  // Two versions in turn, so that every reply is read and shown.
  const std::string bodies[2] = {ListBody("1", count, catalogue.server),
                                 ListBody("2", count, catalogue.server)};
  int turn = 0;
  for (auto _ : state) {
    catalogue.Reply(bodies[turn ^= 1]);
    Pump();
    // The reading's thread frees the list replaced after the page is shown; a list comes every
    // half hour, so the next one finds that done.
    state.PauseTiming();
    catalogue.AwaitJobThreads();
    state.ResumeTiming();
  }
  catalogue.SettlePictures(200);
}
// Its work is on the reading thread: iterations counted by the wall clock, not this thread's time.
BENCHMARK(BM_ReadListReplyAndShowPageOne)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A list of these goods as long as the reply bound allows.
std::string SixteenMiBList(const std::string& timestamp, const LoopbackServer& server) {
  const std::size_t perGoods = ListBody(timestamp, 1000, server).size() / 1000;
  return ListBody(timestamp, static_cast<int>(CHttpClient::kMaxBodyBytes * 49 / 50 / perGoods),
                  server);
}

void BM_ReadSixteenMiBListOnItsThread(benchmark::State& state) {
  LoopbackServer server;
  const std::string body = SixteenMiBList("1", server);
  std::size_t goods = 0;
  for (auto _ : state) {
    const ReplyMemoryRelease release(body.size());
    goods = ReadGoodsList(body).goods.size();
  }
  state.counters["bytes"] = static_cast<double>(body.size());
  state.counters["goods"] = static_cast<double>(goods);
}
BENCHMARK(BM_ReadSixteenMiBListOnItsThread)->Unit(benchmark::kMillisecond);

void BM_TakeSixteenMiBListOnTheUiThread(benchmark::State& state) {
  Catalogue catalogue;
  const std::string bodies[2] = {SixteenMiBList("1", catalogue.server),
                                 SixteenMiBList("2", catalogue.server)};
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<CGoodsPage::GoodsList> list = CGoodsPage::ReadPageList(bodies[turn ^= 1]);
    state.ResumeTiming();
    catalogue.page->ParseGoodsList(*list);
    Pump();
    // The list replaced goes with its reading's thread.
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  catalogue.SettlePictures(200);
}
// The reading is left out of the timing, so a fixed count: gbench would run it until the timed
// share alone filled its minimum time, some minutes of readings.
BENCHMARK(BM_TakeSixteenMiBListOnTheUiThread)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RefuseSixteenMiBOfEmptyObjects(benchmark::State& state) {
  std::string body = R"({"result":{"timestamp":"1","list":[{})";
  while (body.size() + 6 < CHttpClient::kMaxBodyBytes) body += ",{}";
  body += "]}}";
  for (auto _ : state) benchmark::DoNotOptimize(ReadGoodsList(body));
}
BENCHMARK(BM_RefuseSixteenMiBOfEmptyObjects)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
  Catalogue catalogue;
  PaintTarget frame(true);
  catalogue.Reply(ListBody("1", 12, catalogue.server));
  catalogue.SettlePictures(300);
  Paint(frame, catalogue.manager);
  for (auto _ : state) Paint(frame, catalogue.manager);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_PageTurnToPaintedFrame(benchmark::State& state) {
  Catalogue catalogue;
  PaintTarget frame(true);
  catalogue.Reply(ListBody("1", 12, catalogue.server));
  CControlUI* next = catalogue.manager.FindControl(u"next_page");
  CControlUI* previous = catalogue.manager.FindControl(u"last_page");
  // Both pages shown once, their pictures saved and painted.
  catalogue.SettlePictures(300);
  Paint(frame, catalogue.manager);
  catalogue.page->OnClick(next);
  catalogue.SettlePictures(300);
  Paint(frame, catalogue.manager);
  bool forward = false;
  for (auto _ : state) {
    catalogue.page->OnClick((forward = !forward) ? previous : next);
    Paint(frame, catalogue.manager);
    Pump();
  }
}
BENCHMARK(BM_PageTurnToPaintedFrame)->Unit(benchmark::kMicrosecond);

// VmRSS of a process (0: this one) in MiB, 0 when it cannot be read.
double ResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// The X server at the other end of a local connection.
pid_t ServerPid(Display* display) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
             ? peer.pid
             : 0;
}

void BM_NinePageTurnsOfLargePictures(benchmark::State& state) {
  // What the benchmarks before this one freed is handed back first, so that only what this one
  // holds is counted.
  malloc_trim(0);
  Catalogue catalogue;
  PaintTarget frame(true);
  if (!frame.display) return state.SkipWithError("no X display");
  const pid_t xServer = ServerPid(frame.display);
  CControlUI* next = catalogue.manager.FindControl(u"next_page");
  double selfAtStart = 0, serverAtStart = 0, selfMost = 0, serverMost = 0, longestFrame = 0;
  for (auto _ : state) {
    catalogue.Reply(ListBody("1", 60, catalogue.server, "/big/"));
    catalogue.SettlePictures(500);
    catalogue.AwaitDecodes();
    Paint(frame, catalogue.manager);
    selfAtStart = ResidentMiB(0);
    serverAtStart = ResidentMiB(xServer);
    for (int turn = 0; turn < 9; ++turn) {
      catalogue.page->OnClick(next);
      catalogue.SettlePictures(500);
      catalogue.AwaitDecodes();
      const auto start = std::chrono::steady_clock::now();
      Paint(frame, catalogue.manager);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longestFrame = std::max(longestFrame, took.count());
      selfMost = std::max(selfMost, ResidentMiB(0));
      serverMost = std::max(serverMost, ResidentMiB(xServer));
    }
  }
  state.counters["self_MiB_page1"] = selfAtStart;
  state.counters["self_MiB_most"] = selfMost;
  state.counters["x_MiB_page1"] = serverAtStart;
  state.counters["x_MiB_most"] = serverMost;
  state.counters["longest_frame_ms"] = longestFrame;
}
BENCHMARK(BM_NinePageTurnsOfLargePictures)->Iterations(1)->Unit(benchmark::kMillisecond);

double UiThreadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The page's six cells show the goods' saved thumbnails and the decoder has handed them over.
bool PageReady(CPaintManagerUI& manager, int page) {
  if (PictureDecoder::Pending() > 0) return false;
  for (int cell = 1; cell <= 6; ++cell) {
    auto* goods = static_cast<CContainerUI*>(
        manager.FindControl((u"goods_" + std::u16string(1, u'0' + cell)).c_str()));
    const std::string want = GetSmallImageFolder() + std::to_string((page - 1) * 6 + cell) + ".png";
    if (goods->FindSubControl(u"goods_image")->GetBkImage() !=
        std::u16string(want.begin(), want.end()))
      return false;
  }
  return true;
}

// Runs the message loop until the page is ready, painting whenever something was marked for it
// (as a window paints), then paints the frame that shows it. The loop sleeps between messages,
// and a 5 ms timer wakes it to look. Adds the UI thread's time in painting and in the messages'
// handlers (the replies' callbacks, the pictures handed over) to work, and keeps the longest of
// those steps: the longest the UI thread is held in one go, counted in its own CPU time.
struct UiWork {
  double totalMs = 0;
  double longestMs = 0;
  template <typename Step>
  void Time(Step&& step) {
    const double start = UiThreadMs();
    step();
    const double took = UiThreadMs() - start;
    totalMs += took;
    longestMs = std::max(longestMs, took);
  }
};

void ShowWhenReady(Catalogue& catalogue, PaintTarget& frame, int page, UiWork& work) {
  auto timed = [&work](auto&& step) { work.Time(step); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const UINT_PTR poll = SetTimer(0, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {});
  while (!PageReady(catalogue.manager, page) && std::chrono::steady_clock::now() < deadline) {
    if (catalogue.manager.GetInvalidRect().right > 0)
      timed([&] { Paint(frame, catalogue.manager); });
    // Waiting costs no CPU time; what GetMessageW runs itself (the bus's sent replies, the
    // decoder's hand-backs) counts as one hold, an upper bound of each of them.
    MSG msg{};
    BOOL got = FALSE;
    timed([&] { got = GetMessageW(&msg, 0, 0, 0); });
    if (got > 0) timed([&] { DispatchMessageW(&msg); });
  }
  KillTimer(0, poll);
  timed([&] { Paint(frame, catalogue.manager); });
}

void BM_PageTurnUiTime(benchmark::State& state) {
  Catalogue catalogue;
  PaintTarget frame(true);
  const char* pictures = state.range(0) ? "/big/" : "/img/";
  CControlUI* next = catalogue.manager.FindControl(u"next_page");
  constexpr int kPages = 10;
  int version = 0, page = kPages;
  double uiMost = 0, wallTotal = 0, workTotal = 0, holdMost = 0;
  for (auto _ : state) {
    if (page == kPages) {
      // A new list: its thumbnails are downloaded and decoded anew, under the same file names.
      catalogue.Reply(ListBody(std::to_string(++version), kPages * 6, catalogue.server, pictures));
      page = 1;
      UiWork ignored;
      ShowWhenReady(catalogue, frame, page, ignored);
    }
    const double uiStart = UiThreadMs();
    const auto wallStart = std::chrono::steady_clock::now();
    UiWork work;
    work.Time([&] { catalogue.page->OnClick(next); });
    ShowWhenReady(catalogue, frame, ++page, work);
    workTotal += work.totalMs;
    holdMost = std::max(holdMost, work.longestMs);
    const double ui = UiThreadMs() - uiStart;
    wallTotal +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    uiMost = std::max(uiMost, ui);
    state.SetIterationTime(ui / 1e3);
  }
  state.counters["ui_ms_most"] = uiMost;
  state.counters["ui_hold_ms_most"] = holdMost;
  state.counters["ui_work_ms_mean"] = workTotal / static_cast<double>(state.iterations());
  state.counters["wall_ms_mean"] = wallTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PageTurnUiTime)
    ->ArgName("large")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(18)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
