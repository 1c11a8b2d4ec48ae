// One cycle of the software timers with 10 timers that are all due, each tick travelling through
// the event bus to its callback, as the 20 ms window timer drives it.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/CObserverManage.h"
#include "foundation/CTimerManager.h"
#include "foundation/CTimerObserver.h"
#include "win32/Ticks.h"

namespace {

void BM_TimerManagerCycleTenTimers(benchmark::State& state) {
  Singleton<CObserverManage>::CreateInstance();
  DWORD now = 1000;
  tickcount_testing::Pin(now);
  long fired = 0;
  std::vector<std::unique_ptr<CTimerObserver>> observers;
  for (int i = 0; i < 10; ++i) {
    observers.push_back(std::make_unique<CTimerObserver>());
    observers.back()->SetTimer(10, false, [&](unsigned long) { ++fired; });
  }
  for (auto _ : state) {
    now += TIMER_MANAGER_ELAPSE;
    tickcount_testing::Pin(now);
    CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  }
  if (fired != 10 * static_cast<long>(state.iterations()))
    state.SkipWithError("timers did not all fire");
  observers.clear();
  CTimerManager::GetInstance()->OnTimer(ID_TIMER_MANAGER);
  Singleton<CObserverManage>::DestroyInstance();
  tickcount_testing::Pin(std::nullopt);
}
BENCHMARK(BM_TimerManagerCycleTenTimers);

}  // namespace

BENCHMARK_MAIN();
