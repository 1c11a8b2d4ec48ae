// The web window's first opening, on the current X display (scripts/bench.sh gives it an
// Xvfb): from a real pointer click on the pop-up's rule button to the rule page painted in the
// web window, beside a bare WebKitGTK window loading the same page (from the line that tells it
// to open to the page painted; it loads WebKit then, as the pop-up does on its first opening,
// and once more with WebKit loaded before, for reference). The page itself reports its first
// painted frame to the benchmark's loopback server (two animation frames after its load). Each
// round starts a fresh program, so each opening is a first one: the pop-up has never mapped WebKit
// before it. The pop-up's memory just before the click, and whether WebKit is mapped then, come
// with it. Usage: WebWindowBench [rounds]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"
#include "support/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kBin = TRADELARK_BIN_DIR;

// A page with some text and styles, like the rule page, that says when it was first painted.
constexpr char kRulePage[] =
    "<html><head><meta charset='utf-8'><style>body{font:14px sans-serif;margin:24px}"
    "h1{color:#5093ee}li{margin:6px 0}</style></head><body><h1>如何获取抽奖机会</h1><ol>"
    "<li>登录后浏览商品详情，每天可获得抽奖机会。</li><li>抽奖机会当天有效。</li>"
    "<li>奖品以话费形式发放到账户余额。</li></ol><script>addEventListener('load', () => "
    "requestAnimationFrame(() => requestAnimationFrame(() => fetch('/painted', "
    "{cache: 'no-store'}))));</script></body></html>";

class PaintClock {
 public:
  void Painted() {
    std::lock_guard lock(m_mutex);
    m_times.push_back(Clock::now());
    m_arrived.notify_all();
  }
  // The time of the next report after the `seen` ones; nullopt after 30 s.
  std::optional<Clock::time_point> Next(std::size_t seen) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, std::chrono::seconds(30), [&] { return m_times.size() > seen; }))
      return std::nullopt;
    return m_times[seen];
  }
  std::size_t Count() {
    std::lock_guard lock(m_mutex);
    return m_times.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<Clock::time_point> m_times;
};

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

long Kib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

bool MapsWebKit(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(in, line);)
    if (line.find("TradeLarkBrowser") != std::string::npos ||
        line.find("libwebkit2gtk") != std::string::npos)
      return true;
  return false;
}

// The program and its browser module in a folder of their own, whose settings.ini points the API
// base at the loopback server.
std::filesystem::path InstallPopup(const std::string& apiBase) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tradelark-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* file : {"TradeLark", "TradeLarkBrowser.so"})
    std::filesystem::copy_file(kBin + "/" + file, folder / file,
                               std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "settings.ini") << "[Settings]\nApiBase=" << apiBase << "\n";
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "WebWindowBench needs an X display\n");
    return 1;
  }
  PaintClock painted;
  LoopbackServer server;
  server.KeepRequests(false);
  server.Get("/linkHarbor/intro.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(kRulePage, "text/html; charset=utf-8");
  });
  server.Get("/painted", [&](const httplib::Request&, httplib::Response& response) {
    painted.Painted();
    response.status = 204;
  });
  server.Start();
  const std::filesystem::path folder = InstallPopup(server.Url("/linkHarbor"));
  std::system("xdotool mousemove 5 5");

  // The host at 800,100, 300 wide: the pop-up docks at 1100,100; its rule button's middle is at
  // 310,19 in the pop-up.
  const std::string click = "xdotool mousemove 1410 119 click 1 mousemove 5 5";
  std::vector<double> popupMs, bareMs, preloadedMs;
  long rss = -1, pss = -1;
  bool webkitBeforeClick = false;
  for (int round = 0; round < rounds; ++round) {
    for (bool preloaded : {false, true}) {
      std::vector<std::string> args = {kBin + "/BareWebKitWindow",
                                       server.Url("/linkHarbor/intro.html")};
      if (preloaded) args.push_back("--preloaded");
      ChildProcess bare(args);
      if (!bare.WaitForLine("ready", 30000)) return 1;
      usleep(300 * 1000);
      const std::size_t seen = painted.Count();
      const auto start = Clock::now();
      bare.Send("go");
      const auto end = painted.Next(seen);
      if (!end) return 1;
      (preloaded ? preloadedMs : bareMs).push_back(Ms(start, *end));
    }
    {
      ChildProcess host({kBin + "/LinkHarbor", "--popup", (folder / "TradeLark").string(),
                         "--geometry", "800,100,300,300"},
                        folder.string());
      const auto popupPid = host.WaitForLine("popup-pid ");
      if (!popupPid || !host.WaitForLine("attached 0x")) return 1;
      usleep(500 * 1000);  // docked and painted
      const pid_t popup = static_cast<pid_t>(std::stoi(*popupPid));
      webkitBeforeClick = webkitBeforeClick || MapsWebKit(popup);
      if (round == 0) {
        rss = Kib(popup, "Rss");
        pss = Kib(popup, "Pss");
      }
      const std::size_t seen = painted.Count();
      const auto start = Clock::now();
      if (std::system(click.c_str()) != 0) return 1;
      const auto end = painted.Next(seen);
      if (!end) return 1;
      popupMs.push_back(Ms(start, *end));
      host.Send("quit");
      host.WaitForExit();
    }
  }
  std::filesystem::remove_all(folder);

  const double popupFirst = Median(popupMs), bareFirst = Median(bareMs);
  const double preloadedFirst = Median(preloadedMs);
  std::printf(
      "web window, first opening to the page painted (median of %d): TradeLark %.1f ms from the "
      "click; bare WebKitGTK window %.1f ms, loading WebKit as the pop-up does: ratio %.2f "
      "(target 1.3): %s\n",
      rounds, popupFirst, bareFirst, popupFirst / bareFirst,
      popupFirst <= 1.3 * bareFirst ? "met" : "missed");
  std::printf("  bare WebKitGTK window with WebKit loaded before: %.1f ms (ratio %.2f)\n",
              preloadedFirst, popupFirst / preloadedFirst);
  auto rows = [](const char* name, const std::vector<double>& values) {
    std::printf("  each round, %s:", name);
    for (double ms : values) std::printf(" %.0f", ms);
    std::printf(" ms\n");
  };
  rows("TradeLark", popupMs);
  rows("bare", bareMs);
  rows("bare, WebKit loaded before", preloadedMs);
  std::printf("pop-up before the web window opens: RSS %ld KiB, PSS %ld KiB, WebKit %s\n", rss, pss,
              webkitBeforeClick ? "mapped" : "not mapped (target: not mapped)");
  return 0;
}
