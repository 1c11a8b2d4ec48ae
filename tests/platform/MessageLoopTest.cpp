/*
 * Tests the message queue: posted messages keep their order across threads and the loop ends on
 * WM_QUIT with its code, SendMessageW runs the procedure on the window's thread, timers coalesce
 * and stop when killed, and GetTickCount follows the monotonic clock plus a test offset or a
 * pinned value. Each fixture test gets a fresh message-only window whose procedure records into
 * g_seen. TearDown destroys that window and clears the tick-count overrides.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

#include "support/MessagePump.h"
#include "win32/MessageQueue.h"
#include "win32/Threads.h"
#include "win32/Ticks.h"
#include "win32/Window.h"

namespace {

constexpr UINT WM_PROBE = WM_USER + 7;

struct Seen {
  UINT msg;
  WPARAM wParam;
  DWORD thread;
};
std::vector<Seen> g_seen;

// Records user and timer messages along with the thread that handled them, and answers twice the
// wParam, so a send of 21 returns 42 and one of 50 returns 100. Every other message goes to the
// default procedure.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER || msg == WM_TIMER) {
    g_seen.push_back({msg, wParam, GetCurrentThreadId()});
    return static_cast<LRESULT>(wParam * 2);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MessageLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    static const WNDCLASSW wc{0, &RecordingProc, nullptr, nullptr, u"MessageLoopTest"};
    RegisterClassW(&wc);
    g_seen.clear();
    window = CreateWindowExW(0, u"MessageLoopTest", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    DestroyWindow(window);
    tickcount_testing::SetOffset(0);
    tickcount_testing::Pin(std::nullopt);
  }
  HWND window = 0;
};

TEST_F(MessageLoopTest, PostedMessagesArriveInOrderAndQuitEndsTheLoopWithItsCode) {
  for (WPARAM i = 1; i <= 3; ++i) PostMessageW(window, WM_PROBE, i, 0);
  // The thread is joined before the quit is posted, so the fourth message, posted from another
  // thread, is queued after the first three and before WM_QUIT.
  std::thread other([&] { PostMessageW(window, WM_PROBE, 4, 0); });
  other.join();
  PostQuitMessage(18);
  MSG msg{};
  std::vector<WPARAM> order;
  // GetMessageW returns zero for WM_QUIT, so the loop ends with msg holding the quit message and
  // the code passed to PostQuitMessage.
  while (GetMessageW(&msg, 0, 0, 0)) {
    order.push_back(msg.wParam);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4}));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 18u);
  EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(MessageLoopTest, SendMessageCallsDirectlyOnTheUiThreadAndBlocksFromOthers) {
  EXPECT_EQ(SendMessageW(window, WM_PROBE, 21, 0), 42);
  ASSERT_EQ(g_seen.size(), 1u);

  std::atomic<LRESULT> result{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessageW(window, WM_PROBE, 50, 0);
    done = true;
  });
  // The worker's send is handled only while this thread pumps its queue, so the test pumps until
  // the worker reports done.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result.load(), 100);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].thread, GetCurrentThreadId()) << "handled on the window's thread";
}

TEST_F(MessageLoopTest, ASendToAWindowDestroyedMeanwhileReturnsZero) {
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessageW(window, WM_PROBE, 50, 0); });
  // Waits, for at most kReaperMs, until the worker's send is pending in this thread's queue, so
  // the window is destroyed while the send waits rather than before it arrives.
  const auto queue = ThreadQueue::ForCurrentThread();
  const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (!queue->HasSent() && std::chrono::steady_clock::now() < reaper) std::this_thread::yield();
  ASSERT_TRUE(queue->HasSent());
  DestroyWindow(window);
  worker.join();
  // The pending send is answered with zero, and the procedure never ran.
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(g_seen.empty());

  // And a send to a handle that is gone returns at once.
  EXPECT_EQ(SendMessageW(window, WM_PROBE, 1, 0), 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoopTest, ATimerKeepsAtMostOneMessagePendingAndKillTimerDropsIt) {
  ASSERT_EQ(SetTimer(window, 9, 10, nullptr), 9u);
  // Let the timer come due several times without taking its message: a timeout of the same
  // period on the same loop counts its turns.
  int due = 0;
  // A glib timeout with the timer's 10 ms period, on this thread's context, counts elapsed
  // periods. PeekMessageW with PM_NOREMOVE runs the loop without taking the WM_TIMER message, so
  // five periods pass with the message left queued.
  GSource* witness = g_timeout_source_new(10);
  g_source_set_callback(
      witness,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &due, nullptr);
  g_source_attach(witness, ThreadQueue::ForCurrentThread()->Context());
  const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  MSG peeked{};
  while (due < 5 && std::chrono::steady_clock::now() < reaper)
    PeekMessageW(&peeked, 0, 0, 0, PM_NOREMOVE);
  g_source_destroy(witness);
  g_source_unref(witness);
  ASSERT_EQ(due, 5);
  PostQuitMessage(0);
  MSG msg{};
  int timers = 0;
  while (GetMessageW(&msg, 0, 0, 0)) timers += msg.message == WM_TIMER;
  EXPECT_EQ(timers, 1);

  // The loop above only counted messages and never dispatched them, so the procedure sees a timer
  // message only once pumping resumes.
  ASSERT_TRUE(PumpUntil([&] { return !g_seen.empty(); }));
  EXPECT_EQ(g_seen.back().msg, static_cast<UINT>(WM_TIMER));
  EXPECT_TRUE(KillTimer(window, 9));
  EXPECT_FALSE(KillTimer(window, 9));
  const size_t seen = g_seen.size();
  ASSERT_TRUE(PumpForPeriods(10));
  EXPECT_EQ(g_seen.size(), seen);
}

TEST_F(MessageLoopTest, ThreadTimersCallTheirProcedure) {
  static int calls = 0;
  calls = 0;
  // A timer with no window is given a fresh nonzero id rather than the 0 passed in, and its
  // procedure is called as it fires.
  const UINT_PTR id = SetTimer(0, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return calls >= 2; }));
  KillTimer(0, id);
  EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0u) << "no timer for a window that is not ours";
}

// CLOCK_MONOTONIC in milliseconds, as GetTickCount reads it before its offset.
DWORD MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// A GetTickCount read between two readings of the clock, each moved by the offset: exact however
// long the reads took, across the wrap too.
void ExpectTicksFollowTheClock(DWORD offset) {
  const DWORD low = MonotonicMs() + offset;
  const DWORD ticks = GetTickCount();
  const DWORD high = MonotonicMs() + offset;
  // Unsigned differences keep the check right across the wrap. With low 0xFFFFFFFE, ticks 1 and
  // high 3, ticks - low is 3 and high - low is 5, so the check passes.
  EXPECT_LE(static_cast<DWORD>(ticks - low), static_cast<DWORD>(high - low))
      << ticks << " is not within [" << low << ", " << high << "]";
}

TEST(TickCountTest, OffsetWrapsAndPinHoldsTheValue) {
  // Lands just past the wrap.
  const DWORD offset = 0xFFFFFFFFu - MonotonicMs() + 1;
  tickcount_testing::SetOffset(offset);
  ExpectTicksFollowTheClock(offset);
  tickcount_testing::Pin(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u) << "a pinned count does not move";
  tickcount_testing::Pin(std::nullopt);
  ExpectTicksFollowTheClock(offset);
  tickcount_testing::SetOffset(0);
  ExpectTicksFollowTheClock(0);
}

}  // namespace
