#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
  std::thread other([&] { PostMessageW(window, WM_PROBE, 4, 0); });
  other.join();
  PostQuitMessage(18);
  MSG msg{};
  std::vector<WPARAM> order;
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
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result.load(), 100);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].thread, GetCurrentThreadId()) << "handled on the window's thread";
}

TEST_F(MessageLoopTest, ASendToAWindowDestroyedMeanwhileReturnsZero) {
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessageW(window, WM_PROBE, 50, 0); });
  const auto queue = ThreadQueue::ForCurrentThread();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!queue->HasSent() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(queue->HasSent());
  DestroyWindow(window);
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(g_seen.empty());

  // And a send to a handle that is gone returns at once.
  EXPECT_EQ(SendMessageW(window, WM_PROBE, 1, 0), 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoopTest, ATimerKeepsAtMostOneMessagePendingAndKillTimerDropsIt) {
  ASSERT_EQ(SetTimer(window, 9, 10, nullptr), 9u);
  // Let the timer come due several times without taking its message.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  MSG peeked{};
  while (std::chrono::steady_clock::now() < until) PeekMessageW(&peeked, 0, 0, 0, PM_NOREMOVE);
  PostQuitMessage(0);
  MSG msg{};
  int timers = 0;
  while (GetMessageW(&msg, 0, 0, 0)) timers += msg.message == WM_TIMER;
  EXPECT_EQ(timers, 1);

  ASSERT_TRUE(PumpUntil([&] { return !g_seen.empty(); }));
  EXPECT_EQ(g_seen.back().msg, static_cast<UINT>(WM_TIMER));
  EXPECT_TRUE(KillTimer(window, 9));
  EXPECT_FALSE(KillTimer(window, 9));
  const size_t seen = g_seen.size();
  PumpFor(40);
  EXPECT_EQ(g_seen.size(), seen);
}

TEST_F(MessageLoopTest, ThreadTimersCallTheirProcedure) {
  static int calls = 0;
  calls = 0;
  const UINT_PTR id = SetTimer(0, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return calls >= 2; }));
  KillTimer(0, id);
  EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0u) << "no timer for a window that is not ours";
}

TEST(TickCountTest, OffsetWrapsAndPinHoldsTheValue) {
  const DWORD before = GetTickCount();
  tickcount_testing::SetOffset(0xFFFFFFFFu - before + 1);  // lands just past the wrap
  EXPECT_LT(GetTickCount(), 1000u);
  tickcount_testing::SetOffset(0);
  tickcount_testing::Pin(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  tickcount_testing::Pin(std::nullopt);
  EXPECT_GE(GetTickCount() - before, 0u);
  EXPECT_LT(GetTickCount() - before, 60000u);
}

TEST(ThreadsTest, IdsDifferPerThreadAndCountersAreAtomic) {
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_NE(GetCurrentThreadId(), 0u);

  volatile LONG counter = 1;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40001);
  EXPECT_EQ(InterlockedDecrement(&counter), 40000);
}

}  // namespace
