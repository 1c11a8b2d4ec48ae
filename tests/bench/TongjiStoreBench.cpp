// Reading a value of tongji.ini at start: from an ordinary file (device id, a token of 303
// characters, its cookie), and from files that no ordinary run leaves: a saved token of sixteen
// million characters, a value of 50 MB before the device id. Beside the time: the resident memory
// the reads leave behind (nothing of the file may stay).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "foundation/TongjiStore.h"
#include "support/TempExeFolder.h"

namespace {

constexpr char kGuid[] = "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D";

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void ReadFrom(benchmark::State& state, const std::string& file, const char16_t* key) {
  TempExeFolder exe;
  exe.Write("tongji.ini", file);
  const double before = ResidentMiB();
  for (auto _ : state) benchmark::DoNotOptimize(ReadTongji(key, u"0"));
  state.counters["kept_MiB"] = ResidentMiB() - before;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void BM_ReadTongjiOrdinary(benchmark::State& state) {
  ReadFrom(state,
           std::string("[Tongji]\r\nGuid=") + kGuid + "\r\ntoke=" + std::string(303, 't') +
               "\r\nCookie=koa:sess=" + std::string(200, 'c') + "\r\n",
           u"toke");
}
BENCHMARK(BM_ReadTongjiOrdinary);

void BM_ReadTongjiSixteenMillionCharacterToken(benchmark::State& state) {
  ReadFrom(state,
           std::string("[Tongji]\r\nGuid=") + kGuid + "\r\ntoke=" + std::string(16000000, 't') +
               "\r\nCookie=koa:sess=abc\r\n",
           u"toke");
}
BENCHMARK(BM_ReadTongjiSixteenMillionCharacterToken)->Unit(benchmark::kMillisecond);

void BM_ReadTongjiGuidAfterAFiftyMegabyteValue(benchmark::State& state) {
  ReadFrom(state,
           "[Tongji]\r\nCookie=" + std::string(50u << 20, 'c') + "\r\nGuid=" + kGuid + "\r\n",
           u"Guid");
}
BENCHMARK(BM_ReadTongjiGuidAfterAFiftyMegabyteValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
