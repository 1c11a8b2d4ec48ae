// The real TradeLark started by the stand-in host under the test display: where the pop-up
// appears, how it follows the host, and how it ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ChildProcess.h"
#include "harness/ProcessUse.h"
#include "support/TempExeFolder.h"
#include "support/XClient.h"

namespace {

const std::string kBin = TRADELARK_BIN_DIR;

struct Placement {
  int x, y;
  unsigned width, height;
  bool viewable;
};

class DockingTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_DISPLAY(x); }

  // Starts the host at 100,100 400x300, the program in an installation of its own (without
  // settings, which docking needs none of; its log lands there), and waits for the pop-up to
  // announce itself.
  void StartHost(std::vector<std::string> extra = {}) {
    std::filesystem::copy_file(kBin + "/TradeLark", installation.File("TradeLark"));
    std::vector<std::string> argv = {kBin + "/LinkHarbor", "--popup",
                                     installation.File("TradeLark"), "--geometry",
                                     "100,100,400,300"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    host = std::make_unique<ChildProcess>(argv, installation.path());
    ASSERT_TRUE(host->Started());
    const auto hostLine = host->WaitForLine("host 0x");
    ASSERT_TRUE(hostLine);
    hostWindow = std::stoul(*hostLine, nullptr, 16);
    const auto pid = host->WaitForLine("popup-pid ");
    ASSERT_TRUE(pid);
    popupPid = std::stoi(*pid);
    const auto attached = host->WaitForLine("attached 0x");
    ASSERT_TRUE(attached) << "WM_POPUP_ATTACHED reaches the host";
    popup = std::stoul(*attached, nullptr, 16);
  }

  Placement Where() {
    XSync(x.display, False);
    Placement p{};
    p.viewable = x.Viewable(popup) && x.Geometry(popup, &p.x, &p.y, &p.width, &p.height);
    return p;
  }

  // Polls the server until the pop-up is shown at (wantX, wantY); the time-out bounds a failure.
  bool ShownAt(int wantX, int wantY, int timeoutMs = kReaperMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      const Placement p = Where();
      if (p.viewable && p.x == wantX && p.y == wantY) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Several docking ticks, to show that something does not happen: the pop-up's loop, woken by
  // its 20 ms timer at the least, has waited for its next message 20 times.
  void SeveralTicks() const { ASSERT_TRUE(AwaitLoopWaits(popupPid, 20)) << "the loop did not run"; }

  TempExeFolder installation;
  XClient x;
  std::unique_ptr<ChildProcess> host;
  Window hostWindow = 0;
  Window popup = 0;
  pid_t popupPid = 0;
};

TEST_F(DockingTest, AppearsAtTheHostsTopRightCornerWithTheLayoutsSize) {
  StartHost();
  ASSERT_TRUE(ShownAt(500, 100));
  const Placement p = Where();
  EXPECT_EQ(p.width, 384u);
  EXPECT_EQ(p.height, 480u);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(x.display, popup, &owner));
  EXPECT_EQ(owner, hostWindow);
}

struct EdgeCase {
  const char* name;
  const char* command;  // to the host
  bool follows;
  int x, y;  // where the pop-up then is
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class DockingEdgeTest : public DockingTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(DockingEdgeTest, OnlyTheRightAndTopEdgesMoveThePopup) {
  const EdgeCase& c = GetParam();
  StartHost();
  ASSERT_TRUE(ShownAt(500, 100));
  host->Send(c.command);
  ASSERT_TRUE(host->WaitForLine("geometry "));
  if (c.follows) {
    EXPECT_TRUE(ShownAt(c.x, c.y));
    EXPECT_TRUE(host->WaitForLine("attached 0x")) << "every docking move tells the host";
  } else {
    SeveralTicks();
    const Placement p = Where();
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DockingEdgeTest,
    testing::Values(EdgeCase{"MoveHost", "move 250 180", true, 650, 180},
                    EdgeCase{"DragRightEdge", "resize 520 300", true, 620, 100},
                    EdgeCase{"DragTopEdge", "top 60", true, 500, 60},
                    EdgeCase{"DragLeftEdge", "left 40", false, 500, 100},
                    EdgeCase{"DragBottomEdge", "resize 400 420", false, 500, 100}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST_F(DockingTest, FollowsTheKeyboardMovedHost) {
  StartHost();
  ASSERT_TRUE(ShownAt(500, 100));
  const std::string command = "xdotool key --window " + std::to_string(hostWindow) + " Right";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(ShownAt(510, 100));
}

TEST_F(DockingTest, HostPlaceShowsThePopupAtThePointAndTheDockingTickLeavesItThere) {
  StartHost();
  ASSERT_TRUE(ShownAt(500, 100));
  host->Send("place 40 60");
  ASSERT_TRUE(ShownAt(40, 60));
  SeveralTicks();
  const Placement p = Where();
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 60);
  EXPECT_EQ(p.width, 384u);
  host->Send("move 110 100");
  EXPECT_TRUE(ShownAt(510, 100)) << "a change of the right edge docks it again";
}

TEST_F(DockingTest, ClosingTheHostWindowEndsTheProgramWithCodeOne) {
  StartHost();
  ASSERT_TRUE(ShownAt(500, 100));
  host->Send("close");
  const auto code = host->WaitForLine("popup-exited ");
  ASSERT_TRUE(code) << "the docking tick sees the host window gone";
  EXPECT_EQ(*code, "1");
}

TEST_F(DockingTest, KillingTheHostProcessEndsTheProgramThroughTheWatcher) {
  // The host's window outlives its process here, so only the process's end can tell the pop-up.
  StartHost({"--retain-window"});
  ASSERT_TRUE(ShownAt(500, 100));
  kill(host->Pid(), SIGKILL);
  host->WaitForExit();
  EXPECT_TRUE(WaitForProcessEnd(popupPid));
  XWindowAttributes attributes{};
  EXPECT_TRUE(XGetWindowAttributes(x.display, hostWindow, &attributes))
      << "the host window was still there";
  XKillClient(x.display, hostWindow);
  XSync(x.display, False);
}

}  // namespace
