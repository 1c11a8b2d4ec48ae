// 50 GETs started at once against a loopback server, run by the client's few workers, their
// results handed to the UI thread through the event bus. Reports the time a batch takes, and the
// threads and resident memory before and after, to show that workers end and nothing piles up
// once the bus has swept the subscriptions of finished requests.
//
// 1,000 picture downloads asked at once against a server that holds its replies, as a lottery
// configuration with a thousand prizes would: threads, descriptors and resident memory while
// they wait and after, and the time from the release until the last file is written.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/CHttpClient.h"
#include "foundation/CObserverManage.h"
#include "foundation/MainWindowHook.h"
#include "support/HoldingServer.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/ThreadCount.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

namespace {

constexpr int kConcurrentRequests = 50;

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_OBSERVER_DISPATCH && wParam != 0) {
    CObserverManage::Notify(*reinterpret_cast<ObserverEvent*>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

double ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A reply the size of one goods-list page.
std::string GoodsPage() {
  std::string body = "{\"data\":[";
  for (int i = 0; i < 6; ++i) {
    body += std::string(i ? "," : "") + "{\"goods_id\":" + std::to_string(1000 + i) +
            ",\"title\":\"" + std::string(200, 'g') +
            "\",\"price\":1999,\"pic\":\"http://127.0.0.1/p.png\"}";
  }
  return body + "]}";
}

void RunBatch(CHttpClient& owner, const std::string& url) {
  int done = 0, ok = 0;
  for (int i = 0; i < kConcurrentRequests; ++i) {
    CHttpClient::Get(&owner, url.c_str(),
                     [&](bool success, const char*, unsigned long, const char*) {
                       ++done;
                       ok += success ? 1 : 0;
                       return true;
                     });
  }
  PumpUntil([&] { return done == kConcurrentRequests; }, 60000);
  PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }, 60000);
  if (ok != kConcurrentRequests) std::abort();
}

// A bus and a message-only main window for the benchmark's requests.
class BusWindow {
 public:
  BusWindow() {
    static const WNDCLASSW wc{0, &MainWindowProc, nullptr, nullptr, u"BenchMainWindow"};
    RegisterClassW(&wc);
    Singleton<CObserverManage>::CreateInstance();
    m_window = CreateWindowExW(0, u"BenchMainWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
    SetMainWindowHandle(m_window);
  }
  ~BusWindow() {
    SetMainWindowHandle(0);
    DestroyWindow(m_window);
    Singleton<CObserverManage>::DestroyInstance();
  }

 private:
  HWND m_window;
};

double OpenDescriptors() {
  std::error_code error;
  return static_cast<double>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd", error), {}));
}

void BM_FiftyConcurrentGets(benchmark::State& state) {
  LoopbackServer server(kConcurrentRequests);
  server.KeepRequests(false);
  const std::string page = GoodsPage();
  server.Get("/linkHarbor/api/qlk/query_goods_list",
             [&](const httplib::Request&, httplib::Response& response) {
               response.set_content(page, "application/json");
             });
  server.Start();
  BusWindow busWindow;
  CHttpClient owner;
  const std::string url = server.Url("/linkHarbor/api/qlk/query_goods_list?pageIndex=1&pageSize=6");

  RunBatch(owner, url);  // warm-up: the library, the server's pool and the allocator's arenas
  malloc_trim(0);
  const double threadsBefore = static_cast<double>(CountThreads());
  const double residentBefore = ResidentKiB();
  for (auto _ : state) RunBatch(owner, url);
  malloc_trim(0);
  state.counters["threads_before"] = threadsBefore;
  state.counters["threads_after"] = static_cast<double>(CountThreads());
  state.counters["rss_before_KiB"] = residentBefore;
  state.counters["rss_after_KiB"] = ResidentKiB();
  // Finished requests leave their subscriptions marked, for the bus's five-minute sweep; run it.
  tickcount_testing::SetOffset(OBSERVER_SWEEP_INTERVAL + 1000);
  CObserverManage::Notify(ObserverEvent{0, 0, 0, 0, 0});
  tickcount_testing::SetOffset(0);
  malloc_trim(0);
  state.counters["rss_after_sweep_KiB"] = ResidentKiB();
  state.counters["requests_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kConcurrentRequests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiftyConcurrentGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandHeldDownloads(benchmark::State& state) {
  constexpr int kDownloads = 1000;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("http-bench-" + std::to_string(getpid()));
  BusWindow busWindow;
  CHttpClient owner;
  const double threadsIdle = static_cast<double>(CountThreads());
  const double descriptorsIdle = OpenDescriptors();
  double threadsWaiting = 0, descriptorsWaiting = 0, residentWaiting = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::create_directories(folder);
    HoldingServer server;
    server.Server().KeepRequests(false);
    server.Hold(R"(/p/\d+\.png)");
    server.Start();
    int done = 0;
    for (int i = 0; i < kDownloads; ++i) {
      const std::string name = std::to_string(i) + ".png";
      CHttpClient::Download(&owner, server.Url("/p/" + name).c_str(), (folder / name).c_str(),
                            [&](int code, const char*) {
                              if (code != 0) std::abort();
                              return ++done, true;
                            });
    }
    server.WaitForArrivals(CHttpClient::kMaxBackgroundTransfersPerHost);
    threadsWaiting = static_cast<double>(CountThreads());
    descriptorsWaiting = OpenDescriptors();
    residentWaiting = ResidentKiB();
    state.ResumeTiming();
    server.Release();
    PumpUntil([&] { return done == kDownloads; }, 120000);
    PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }, 60000);
    if (done != kDownloads) std::abort();
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.counters["threads_idle"] = threadsIdle;
  state.counters["threads_waiting"] = threadsWaiting;
  state.counters["fds_idle"] = descriptorsIdle;
  state.counters["fds_waiting"] = descriptorsWaiting;
  state.counters["rss_waiting_KiB"] = residentWaiting;
  state.counters["downloads_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kDownloads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandHeldDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
