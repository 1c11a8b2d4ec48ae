#pragma once
// Inside the layer: the message queue of one UI thread, served on that thread's GLib main
// context. Posted messages wait for GetMessageW; messages sent from other threads are handled
// whenever the context iterates (also inside GTK's own nested loops), so a worker blocked in
// SendMessageW is released even while the UI thread is busy in a modal loop. Timers are GLib
// timeouts on the same context that post WM_TIMER, at most one pending a timer.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "Window.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

class ThreadQueue {
 public:
  // The calling thread's queue, made on first use.
  static std::shared_ptr<ThreadQueue> ForCurrentThread();

  ThreadQueue();
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD ThreadId() const { return m_threadId; }
  GMainContext* Context() const { return m_context; }

  // Any thread.
  void Post(const MSG& msg);
  // From another thread: blocks until the owner thread has handled the message; 0 when the
  // window is gone or goes before it is handled.
  LRESULT SendAndWait(const MSG& msg);

  // Owner thread.
  void AddWindow(HWND hwnd);
  // Drops the window's posted messages and timers and releases its waiting senders with 0.
  void ForgetWindow(HWND hwnd);
  // Blocks until a posted message arrives (true) or a quit was asked (false, msg is WM_QUIT).
  bool Get(MSG* msg);
  // Runs whatever is due on the context without blocking, then looks at the first posted
  // message (taking it when remove is set); false when there is none.
  bool Peek(MSG* msg, bool remove);
  void Quit(int exitCode);
  void ServeSent();
  bool HasSent();

  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);

 private:
  struct SentMessage {
    MSG msg;
    LRESULT result = 0;
    bool done = false;
  };
  struct Timer;
  static int OnTimeout(void* data);
  void RemovePostedTimer(HWND hwnd, UINT_PTR id);
  // Caller holds m_mutex; m_posted is not empty.
  MSG TakeFirstPosted();
  void Wake();

  DWORD m_threadId;
  GMainContext* m_context;
  GSource* m_sentSource;

  std::mutex m_mutex;
  std::condition_variable m_sentDone;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<SentMessage>> m_sent;
  std::set<HWND> m_liveWindows;
  bool m_quit = false;
  int m_quitCode = 0;

  // Owner thread only.
  std::map<std::pair<HWND, UINT_PTR>, std::unique_ptr<Timer>> m_timers;
  UINT_PTR m_nextThreadTimerId = 1;
};
