// Figures of the running pop-up on the current X display (scripts/bench.sh gives it an Xvfb):
//  - the time from start to the first painted frame (the median of several starts), side by side
//    with two bare GTK3 windows: one that paints one rectangle, and one that shows the first
//    frame's Chinese texts in labels in the layout's fonts, so that both sides load fonts. The
//    pop-up waits for its first docking tick before it shows (the 20 ms window timer fires the
//    30 ms docking timer on its second cycle); its figure net of that wait is set against the
//    text window;
//  - the idle CPU of the docked pop-up over 20 s while the host stands still (its 20 ms and
//    30 ms ticks), and how many times it repainted meanwhile (the DAMAGE extension counts it).
// Usage: PopupBench [idle seconds] [starts]

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const std::string kBin = TRADELARK_BIN_DIR;

pid_t Spawn(std::vector<std::string> argv, int* stdoutFd = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int out[2] = {-1, -1};
  if (stdoutFd) {
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutFd) {
    close(out[1]);
    *stdoutFd = out[0];
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The next line of a child's output that starts with prefix, without it ("" on its end).
std::string ReadLine(int fd, const std::string& prefix) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    line.clear();
  }
  return "";
}

class DamageWatch {
 public:
  explicit DamageWatch(Display* display) : m_display(display) {
    int error = 0;
    XDamageQueryExtension(display, &m_eventBase, &error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }

  void Watch(Window window) {
    XDamageCreate(m_display, window, XDamageReportNonEmpty);
    XSync(m_display, False);
  }

  // Milliseconds until the first damage of a window created from now on; -1 on time-out.
  double UntilFirstDamageOfANewWindow(Clock::time_point start, int timeoutMs) {
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    const auto since = [&] {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    while (Clock::now() < deadline) {
      while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == CreateNotify) {
          Watch(event.xcreatewindow.window);
        } else if (event.type == MapNotify && m_mappedMs < 0) {
          m_mappedMs = since();
        } else if (event.type == m_eventBase + XDamageNotify) {
          return since();
        }
      }
      pollfd entry{ConnectionNumber(m_display), POLLIN, 0};
      poll(&entry, 1, 5);
    }
    return -1;
  }

  // Damage events of watched windows during the given time.
  int CountDamage(int ms) {
    int count = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_eventBase + XDamageNotify) {
          auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
          XDamageSubtract(m_display, damage->damage, None, None);
          ++count;
        }
      }
      pollfd entry{ConnectionNumber(m_display), POLLIN, 0};
      poll(&entry, 1, 50);
    }
    return count;
  }

  // When the first window was mapped during UntilFirstDamageOfANewWindow (-1: none was).
  double MappedMs() const { return m_mappedMs; }

 private:
  Display* m_display;
  int m_eventBase = 0;
  double m_mappedMs = -1;
};

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.rfind(')') == std::string::npos) return -1;  // the process is gone
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) {
      stime = std::stoul(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// Two cycles of the 20 ms window timer: the prescribed wait before the first docking tick.
constexpr double kDockingWaitMs = 40;

struct FirstFrame {
  double ms;        // from the program's start to the first damage of a window it makes
  double afterMap;  // from the window's map (for the pop-up: its first docking tick) to then
};

FirstFrame FirstFrameOf(Display* display, std::vector<std::string> argv) {
  DamageWatch watch(display);
  const auto start = Clock::now();
  int out = -1;  // the bare windows report their first frame on standard output; the server tells
  const pid_t child = Spawn(std::move(argv), &out);
  const double ms = watch.UntilFirstDamageOfANewWindow(start, 10000);
  Stop(child);
  close(out);
  return {ms, ms - watch.MappedMs()};
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int starts = argc > 2 ? std::atoi(argv[2]) : 7;
  Display* display = XOpenDisplay(nullptr);
  // Windows come and go while we watch them (and some take no damage): ignore such errors.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (!display) {
    std::fprintf(stderr, "PopupBench needs an X display\n");
    return 1;
  }

  // The pointer away from the pop-up: hovering is not idling.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 5, 5);
  XSync(display, False);

  // A host that stays for every start.
  int hostOut = -1;
  const pid_t host =
      Spawn({kBin + "/LinkHarbor", "--no-popup", "--geometry", "100,100,400,300"}, &hostOut);
  const std::string hostWindow = ReadLine(hostOut, "host 0x");
  char pidArg[32];
  std::snprintf(pidArg, sizeof pidArg, "-pid%x", static_cast<unsigned>(host));

  std::vector<double> popupMs, popupAfterMap, bareMs, textMs;
  for (int i = 0; i < starts; ++i) {
    bareMs.push_back(FirstFrameOf(display, {kBin + "/BareGtkWindow"}).ms);
    textMs.push_back(FirstFrameOf(display, {kBin + "/BareGtkTextWindow"}).ms);
    const FirstFrame popup =
        FirstFrameOf(display, {kBin + "/TradeLark", pidArg, "-hwnd" + hostWindow, "-dpi0"});
    popupMs.push_back(popup.ms);
    popupAfterMap.push_back(popup.afterMap);
  }
  Stop(host);
  close(hostOut);

  const double popupFirst = Median(popupMs), bareFirst = Median(bareMs);
  const double textFirst = Median(textMs), popupNet = popupFirst - kDockingWaitMs;
  std::printf("first painted frame (median of %d starts):\n", starts);
  std::printf(
      "  TradeLark %.1f ms; net of the %.0f ms docking wait %.1f ms; from the docking tick's map "
      "%.1f ms\n",
      popupFirst, kDockingWaitMs, popupNet, Median(popupAfterMap));
  std::printf("  bare GTK3 window %.1f ms: ratio %.2f (whole)\n", bareFirst,
              popupFirst / bareFirst);
  std::printf(
      "  bare GTK3 window with the Chinese texts %.1f ms: ratio %.2f (net, target 1.3): %s\n",
      textFirst, popupNet / textFirst, popupNet <= 1.3 * textFirst ? "met" : "missed");

  // Idle: the docked pop-up with a host that stands still.
  int out = -1;
  const pid_t dockHost = Spawn({kBin + "/LinkHarbor", "--geometry", "100,100,400,300"}, &out);
  const pid_t popup = static_cast<pid_t>(std::stoi(ReadLine(out, "popup-pid ")));
  const Window popupWindow = std::stoul(ReadLine(out, "attached 0x"), nullptr, 16);
  DamageWatch watch(display);
  watch.CountDamage(2000);  // let the first frames settle
  watch.Watch(popupWindow);
  // A new damage object reports what the window already shows once; that is no repaint.
  const int initial = watch.CountDamage(200);
  const double cpuBefore = CpuSeconds(popup);
  const auto idleStart = Clock::now();
  const int repaints = watch.CountDamage(idleSeconds * 1000);
  const double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double cpu = CpuSeconds(popup) - cpuBefore;
  std::printf(
      "idle over %.1f s: CPU %.3f %% of one core, %d repaints while the host stood still"
      " (%d damage reports on watching)\n",
      wall, 100.0 * cpu / wall, repaints, initial);
  Stop(dockHost);
  close(out);
  XCloseDisplay(display);
  return 0;
}
