/*
 * Implements ThreadQueue on a GLib main context. Posted messages sit in a deque that Get and Peek
 * drain, and sent messages wait in a second deque served by a custom high-priority GSource
 * whenever the context iterates. Timers are GLib timeout sources whose callback posts WM_TIMER.
 * The deques, the live-window set and the quit flag are shared across threads under m_mutex, while
 * the timer map is touched only by the owner thread.
 */
#include <glib.h>
#include <unistd.h>

#include <algorithm>

#include "MessageQueue.h"
#include "Threads.h"
#include "WindowRegistry.h"

namespace {

// Windows' floor for timer periods.
constexpr UINT kMinimumTimerMs = 10;

struct SentSource {
  GSource base;
  ThreadQueue* queue;
};

// Prepare and check both report ready whenever a sent message waits; the -1 timeout lets the
// context sleep until Wake from SendAndWait ends the sleep.
gboolean SentPrepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<SentSource*>(source)->queue->HasSent();
}

gboolean SentCheck(GSource* source) {
  return reinterpret_cast<SentSource*>(source)->queue->HasSent();
}

gboolean SentDispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<SentSource*>(source)->queue->ServeSent();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs g_sentFuncs = {SentPrepare, SentCheck, SentDispatch, nullptr, nullptr, nullptr};

}  // namespace

struct ThreadQueue::Timer {
  ThreadQueue* queue;
  HWND hwnd;
  UINT_PTR id;
  TIMERPROC proc;
  GSource* source = nullptr;
  bool pending = false;

  // Destroying the source detaches it from the context, so its callback, which holds this Timer's
  // address, can no longer fire.
  ~Timer() {
    g_source_destroy(source);
    g_source_unref(source);
  }
};

std::shared_ptr<ThreadQueue> ThreadQueue::ForCurrentThread() {
  // The main thread's queue is never destroyed: static destructors at exit (the timer manager's
  // kills its window timer) still reach it after thread-local objects are gone.
  if (static_cast<pid_t>(GetCurrentThreadId()) == getpid()) {
    static auto* mainQueue = new std::shared_ptr<ThreadQueue>(std::make_shared<ThreadQueue>());
    return *mainQueue;
  }
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

ThreadQueue::ThreadQueue()
    : m_threadId(GetCurrentThreadId()), m_context(g_main_context_ref_thread_default()) {
  m_sentSource = g_source_new(&g_sentFuncs, sizeof(SentSource));
  reinterpret_cast<SentSource*>(m_sentSource)->queue = this;
  // Sent messages come before GTK's redraws and input, as on Windows.
  g_source_set_priority(m_sentSource, G_PRIORITY_HIGH);
  g_source_attach(m_sentSource, m_context);
}

ThreadQueue::~ThreadQueue() {
  m_timers.clear();
  g_source_destroy(m_sentSource);
  g_source_unref(m_sentSource);
  g_main_context_unref(m_context);
}

void ThreadQueue::Wake() { g_main_context_wakeup(m_context); }

void ThreadQueue::Post(const MSG& msg) {
  {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(msg);
  }
  // The owner thread looks at the queue after each iteration of its context; only another
  // thread has to wake it (a wake-up per timer tick would cost a loop pass and two syscalls).
  if (GetCurrentThreadId() != m_threadId) Wake();
}

LRESULT ThreadQueue::SendAndWait(const MSG& msg) {
  auto sent = std::make_shared<SentMessage>();
  sent->msg = msg;
  std::unique_lock lock(m_mutex);
  // A window not yet added, or already forgotten, gets 0 at once without being queued.
  if (!m_liveWindows.contains(msg.hwnd)) return 0;
  m_sent.push_back(sent);
  // The lock is dropped around Wake and retaken before waiting; the predicate rechecks done, so a
  // reply given in between is not missed.
  lock.unlock();
  Wake();
  lock.lock();
  m_sentDone.wait(lock, [&] { return sent->done; });
  return sent->result;
}

bool ThreadQueue::HasSent() {
  std::lock_guard lock(m_mutex);
  return !m_sent.empty();
}

void ThreadQueue::ServeSent() {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard lock(m_mutex);
      if (m_sent.empty()) return;
      sent = m_sent.front();
      m_sent.pop_front();
    }
    // The procedure runs with no lock held, so it may post messages or run nested loops that serve
    // further sent messages.
    const LRESULT result =
        CallWindowProcedure(sent->msg.hwnd, sent->msg.message, sent->msg.wParam, sent->msg.lParam);
    {
      std::lock_guard lock(m_mutex);
      sent->result = result;
      sent->done = true;
    }
    m_sentDone.notify_all();
  }
}

void ThreadQueue::AddWindow(HWND hwnd) {
  std::lock_guard lock(m_mutex);
  m_liveWindows.insert(hwnd);
}

void ThreadQueue::ForgetWindow(HWND hwnd) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    it = it->first.first == hwnd ? m_timers.erase(it) : std::next(it);
  }
  {
    std::lock_guard lock(m_mutex);
    m_liveWindows.erase(hwnd);
    std::erase_if(m_posted, [&](const MSG& msg) { return msg.hwnd == hwnd; });
    std::erase_if(m_sent, [&](const std::shared_ptr<SentMessage>& sent) {
      if (sent->msg.hwnd != hwnd) return false;
      sent->result = 0;
      sent->done = true;
      return true;
    });
  }
  m_sentDone.notify_all();
}

bool ThreadQueue::Get(MSG* msg) {
  for (;;) {
    // Sent messages are served before each look at the posted queue, so a sender is not held up by
    // posted traffic.
    ServeSent();
    {
      std::lock_guard lock(m_mutex);
      if (!m_posted.empty()) {
        *msg = TakeFirstPosted();
        return true;
      }
      if (m_quit) {
        // Clearing the flag makes a later Get block again instead of returning WM_QUIT forever.
        m_quit = false;
        *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0};
        return false;
      }
    }
    g_main_context_iteration(m_context, TRUE);
  }
}

MSG ThreadQueue::TakeFirstPosted() {
  MSG msg = m_posted.front();
  m_posted.pop_front();
  if (msg.message == WM_TIMER) {
    auto timer = m_timers.find({msg.hwnd, msg.wParam});
    if (timer != m_timers.end()) timer->second->pending = false;
  }
  return msg;
}

bool ThreadQueue::Peek(MSG* msg, bool remove) {
  // One non-blocking iteration lets due timers and GTK events run before the queue is read.
  g_main_context_iteration(m_context, FALSE);
  ServeSent();
  std::lock_guard lock(m_mutex);
  if (m_posted.empty()) return false;
  *msg = remove ? TakeFirstPosted() : m_posted.front();
  return true;
}

void ThreadQueue::Quit(int exitCode) {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_quitCode = exitCode;
  }
  Wake();
}

int ThreadQueue::OnTimeout(void* data) {
  auto* timer = static_cast<Timer*>(data);
  // While its last WM_TIMER is still queued, a tick is dropped rather than queued again; the
  // source keeps firing.
  if (!timer->pending) {
    timer->pending = true;
    timer->queue->Post(
        MSG{timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc)});
  }
  return G_SOURCE_CONTINUE;
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd == 0) {
    // A thread timer gets a fresh id, whatever the caller passed.
    id = m_nextThreadTimerId++;
  }
  KillTimer(hwnd, id);
  auto timer = std::make_unique<Timer>();
  timer->queue = this;
  timer->hwnd = hwnd;
  timer->id = id;
  timer->proc = proc;
  // Shorter periods are raised to the floor: 0 or 5 ms becomes 10 ms.
  timer->source = g_timeout_source_new(std::max(elapseMs, kMinimumTimerMs));
  g_source_set_callback(timer->source, &ThreadQueue::OnTimeout, timer.get(), nullptr);
  g_source_attach(timer->source, m_context);
  m_timers[{hwnd, id}] = std::move(timer);
  return id;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  if (m_timers.erase({hwnd, id}) == 0) return false;
  // A tick already posted is dropped too, so no WM_TIMER for this timer arrives after KillTimer
  // returns.
  RemovePostedTimer(hwnd, id);
  return true;
}

void ThreadQueue::RemovePostedTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_posted, [&](const MSG& msg) {
    return msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == id;
  });
}
