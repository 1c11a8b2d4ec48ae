// The event bus's hand-over from a worker thread: CObserverManage::Notify raised on the
// benchmark thread, run on a UI thread that pumps its message loop, and back. Side by side: a
// bare GLib invoke-and-wait (g_main_context_invoke, then a condition variable) to the same kind
// of UI thread.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/CObserverManage.h"
#include "foundation/MainWindowHook.h"
#include "win32/Window.h"

namespace {

constexpr UINT WM_STOP = WM_USER + 50;

// A UI thread with the bus, a message-only main window and its loop.
class BusThread {
 public:
  BusThread() {
    m_thread = std::thread([this] {
      static const WNDCLASSW wc{0, &Proc, nullptr, nullptr, u"NotifyBench"};
      RegisterClassW(&wc);
      Singleton<CObserverManage>::CreateInstance();
      m_event = CObserverManage::GetInstance()->NewEventId();
      CObserverManage::GetInstance()->AddObserver(
          m_event,
          [this](int, ObserverWord, ObserverWord, ObserverWord, ObserverWord) {
            ++calls;
            return true;
          },
          0);
      m_window = CreateWindowExW(0, u"NotifyBench", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
      SetMainWindowHandle(m_window);
      m_ready = true;
      MSG msg{};
      while (GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
      SetMainWindowHandle(0);
      DestroyWindow(m_window);
      Singleton<CObserverManage>::DestroyInstance();
    });
    while (!m_ready) std::this_thread::yield();
  }
  ~BusThread() {
    PostMessageW(m_window, WM_STOP, 0, 0);
    m_thread.join();
  }
  int Event() const { return m_event; }
  std::atomic<long> calls{0};

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_OBSERVER_DISPATCH && wParam) {
      CObserverManage::Notify(*reinterpret_cast<ObserverEvent*>(wParam));
      return 0;
    }
    if (msg == WM_STOP) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  std::thread m_thread;
  std::atomic<bool> m_ready{false};
  HWND m_window = 0;
  int m_event = 0;
};

void BM_CrossThreadNotifyRoundTrip(benchmark::State& state) {
  BusThread ui;
  const ObserverEvent event{static_cast<ObserverWord>(ui.Event()), 1, 0, 0, 0};
  for (auto _ : state) CObserverManage::Notify(event);
  if (ui.calls.load() != static_cast<long>(state.iterations()))
    state.SkipWithError("callbacks went missing");
}
BENCHMARK(BM_CrossThreadNotifyRoundTrip)->UseRealTime();

// The baseline: a thread iterating its own GLib context, and a worker that invokes a function
// there and waits for it.
void BM_BareGlibInvokeAndWait(benchmark::State& state) {
  GMainContext* context = g_main_context_new();
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    g_main_context_push_thread_default(context);
    while (!stop) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
  });
  struct Call {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  for (auto _ : state) {
    Call call;
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          std::lock_guard lock(c->mutex);
          c->done = true;
          c->cv.notify_one();
          return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock lock(call.mutex);
    call.cv.wait(lock, [&] { return call.done; });
  }
  stop = true;
  g_main_context_wakeup(context);
  ui.join();
  g_main_context_unref(context);
}
BENCHMARK(BM_BareGlibInvokeAndWait)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
