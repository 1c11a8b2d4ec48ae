// The real pop-up against stand-in servers whose pictures would exhaust an unbounded program,
// each beside the idle pop-up of the same run (started, logged in, first page shown):
//   - the lottery opened with 1,000 prize items, each with a picture and an icon of its own,
//     until every one of them has been answered;
//   - 40 goods page turns through thumbnails of 4096 x 4096 pixels, each page's pictures landed;
//   - a page of thumbnails costly to decode (one kind a case), then the host killed with SIGKILL:
//     how long the pop-up outlives it (ended_ms; ms_to_target is that over the 1,000 ms target).
// Counters: resident memory (MiB) and threads of the pop-up idle, at most and at the end, the
// X server's resident memory, and the ratio of the most to the target (1.5 x idle, plus the
// picture cache's bound for memory): a ratio of 1 or less meets it.
//   PopupPicturesBench --benchmark_counters_tabular=true   (runs its own Xvfb)

#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "duilib/PictureCache.h"
#include "harness/Polling.h"
#include "harness/PopupRun.h"
#include "harness/PrivateDisplay.h"
#include "harness/ProcessUse.h"
#include "harness/StandIns.h"

namespace {

constexpr double kCacheBoundMiB = static_cast<double>(DuiLib::PictureCache::kByteBound) / (1 << 20);

// One run: its own display, the servers with the script and the pop-up, logged in.
struct PopupUnderLoad {
  PrivateDisplay display{1600, 900};
  std::unique_ptr<StandIns> servers;
  std::unique_ptr<PopupRun> popup;
  pid_t pid = 0;
  ProcessUse idle;
  double idleServerMiB = 0;
  ProcessUse most;
  double mostServerMiB = 0;

  bool Start(std::vector<std::string> script) {
    script.insert(script.end(), {"pollHoldMs=400", "scanAfterPolls=3", "confirmAfterPolls=2"});
    if (!display.Started()) return false;
    servers = std::make_unique<StandIns>(script);
    if (!servers->Ready()) return false;
    popup = std::make_unique<PopupRun>(*servers);
    if (!popup->Start()) return false;
    const auto line = popup->HostLines().WaitFor("popup-pid ");
    if (!line) return false;
    pid = std::stoi(line->substr(line->find("popup-pid ") + 10));
    const std::size_t mark = servers->Requests().Mark();
    if (!popup->Click("titleUI/wxusername") ||
        !servers->Requests().WaitFor("api GET /linkHarbor/api/user/login", mark, 20000) ||
        !servers->Requests().WaitFor("/img/goods/5.png", 0, 20000))
      return false;
    Settle();
    idle = most = ProcessUseOf(pid);
    idleServerMiB = mostServerMiB = ProcessUseOf(display.Pid()).residentMiB;
    return true;
  }
  // Half a second for the window to draw what has landed.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }
  void Sample() {
    const ProcessUse now = ProcessUseOf(pid);
    most.threads = std::max(most.threads, now.threads);
    most.descriptors = std::max(most.descriptors, now.descriptors);
    most.residentMiB = std::max(most.residentMiB, now.residentMiB);
    mostServerMiB = std::max(mostServerMiB, ProcessUseOf(display.Pid()).residentMiB);
  }
  void Report(benchmark::State& state) {
    Sample();
    const ProcessUse end = ProcessUseOf(pid);
    state.counters["idle_MiB"] = idle.residentMiB;
    state.counters["most_MiB"] = most.residentMiB;
    state.counters["end_MiB"] = end.residentMiB;
    state.counters["MiB_to_target"] = most.residentMiB / (1.5 * idle.residentMiB + kCacheBoundMiB);
    state.counters["idle_threads"] = static_cast<double>(idle.threads);
    state.counters["most_threads"] = static_cast<double>(most.threads);
    state.counters["threads_to_target"] = most.threads / (1.5 * idle.threads);
    state.counters["idle_fds"] = static_cast<double>(idle.descriptors);
    state.counters["most_fds"] = static_cast<double>(most.descriptors);
    state.counters["x_idle_MiB"] = idleServerMiB;
    state.counters["x_most_MiB"] = mostServerMiB;
  }
};

void BM_LotteryOfAThousandPrizes(benchmark::State& state) {
  for (auto _ : state) {
    PopupUnderLoad run;
    if (!run.Start({"prizeCount=1000"})) return state.SkipWithError("the pop-up did not start");
    const std::size_t mark = run.servers->Requests().Mark();
    if (!run.popup->Click("titleUI/loterynum")) return state.SkipWithError("no lottery badge");
    // Every picture and icon answered, or the pop-up's byte bound reached: the count stops.
    int answered = 0;
    for (int quiet = 0; answered < 2000 && quiet < 20;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      run.Sample();
      const int now = run.servers->Requests().Count("/img/prize/", mark) +
                      run.servers->Requests().Count("/img/icon/", mark);
      quiet = now == answered ? quiet + 1 : 0;
      answered = now;
    }
    PopupUnderLoad::Settle();
    state.counters["pictures_answered"] = answered;
    run.Report(state);
  }
}
BENCHMARK(BM_LotteryOfAThousandPrizes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FortyPageTurnsOfLargeThumbnails(benchmark::State& state) {
  for (auto _ : state) {
    PopupUnderLoad run;
    if (!run.Start({"goodsCount=100", "goodsPictureSize=4096"}))
      return state.SkipWithError("the pop-up did not start");
    // Fifteen pages on, fifteen back and ten on again, among the 17 pages.
    int page = 0;
    for (int turn = 0; turn < 40; ++turn) {
      const bool forward = turn < 15 || turn >= 30;
      page += forward ? 1 : -1;
      const std::size_t mark = run.servers->Requests().Mark();
      run.popup->Click(forward ? "tradelark/next_page" : "tradelark/last_page");
      // A new page asks for its last thumbnail; one seen before has its pictures saved already.
      if (turn < 15)
        run.servers->Requests().WaitFor("/img/goods/" + std::to_string(page * 6 + 5) + ".png", mark,
                                        10000);
      PopupUnderLoad::Settle();
      run.Sample();
    }
    run.Report(state);
  }
}
BENCHMARK(BM_FortyPageTurnsOfLargeThumbnails)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr const char* kHostilePictureKinds[] = {"svg-turbulence", "svg-blur", "gif-4096",
                                                "png-4096",       "png-8192", "jpeg-8000"};

void BM_EndAfterAKilledHostWithCostlyThumbnails(benchmark::State& state) {
  const char* kind = kHostilePictureKinds[state.range(0)];
  state.SetLabel(kind);
  for (auto _ : state) {
    PopupUnderLoad run;
    if (!run.Start({"goodsCount=12", std::string("goodsPictureKind=") + kind}))
      return state.SkipWithError("the pop-up did not start");
    const auto killed = std::chrono::steady_clock::now();
    kill(run.popup->HostPid(), SIGKILL);
    if (!WaitForProcessEnd(run.pid, 30000))
      return state.SkipWithError("the pop-up outlived its host");
    const double endedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - killed)
            .count();
    state.counters["ended_ms"] = endedMs;
    state.counters["ms_to_target"] = endedMs / 1000;
  }
}
BENCHMARK(BM_EndAfterAKilledHostWithCostlyThumbnails)
    ->DenseRange(0, std::size(kHostilePictureKinds) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
