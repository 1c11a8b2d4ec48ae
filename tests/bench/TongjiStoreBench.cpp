// Reading a value of tongji.ini at start: from an ordinary file (device id, a token of 303
// characters, its cookie), and from files that no ordinary run leaves: a saved token of sixteen
// million characters, a value of 50 MB before the device id, the device id followed by 16 MiB of
// empty lines (the token looked up after them), a million short keys before the device id. Beside
// the time: the resident memory the reads leave behind (nothing of the file may stay) and the
// peak a read reached above the start (the file's own bytes, and no record of each line).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

// The peak resident memory since the last reset (VmHWM), which a write of "5" to clear_refs
// brings down to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

void ReadFrom(benchmark::State& state, const std::string& file, const char16_t* key) {
  TempExeFolder exe;
  exe.Write("tongji.ini", file);
  const double before = ResidentMiB();
  ResetPeak();
  for (auto _ : state) benchmark::DoNotOptimize(ReadTongji(key, u"0"));
  state.counters["kept_MiB"] = ResidentMiB() - before;
  state.counters["peak_MiB"] = PeakMiB() - before;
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

void BM_ReadTongjiAfterSixteenMebibytesOfEmptyLines(benchmark::State& state) {
  ReadFrom(state, std::string("[Tongji]\r\nGuid=") + kGuid + "\r\n" + std::string(16u << 20, '\n'),
           u"toke");
}
BENCHMARK(BM_ReadTongjiAfterSixteenMebibytesOfEmptyLines)->Unit(benchmark::kMillisecond);

void BM_ReadTongjiGuidAfterAMillionShortKeys(benchmark::State& state) {
  std::string file = "[Tongji]\r\n";
  for (int i = 0; i < 1000000; ++i) file += "k" + std::to_string(i) + "=v\r\n";
  ReadFrom(state, file + "Guid=" + kGuid + "\r\n", u"Guid");
}
BENCHMARK(BM_ReadTongjiGuidAfterAMillionShortKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
