/*
 * Routes Win32-style messages through per-thread queues: a null window means the calling thread's
 * own queue, a registered window means that window's queue, and any other handle goes to the
 * foreign-window path. Reading, dispatching, quitting and timers all act on the calling thread's
 * queue, so posts, cross-thread sends and timers for a window are handled only while its thread
 * runs GetMessageW and DispatchMessageW.
 */
#include "ForeignWindow.h"
#include "Threads.h"
#include "Ticks.h"
#include "WindowRegistry.h"

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == 0) {
    ThreadQueue::ForCurrentThread()->Post(MSG{0, msg, wParam, lParam});
    return TRUE;
  }
  if (std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd)) {
    record->queue->Post(MSG{hwnd, msg, wParam, lParam});
    return TRUE;
  }
  return ForeignPostMessage(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
  if (!record) {
    // A foreign window can only be reached by a post; there is no reply to wait for.
    ForeignPostMessage(hwnd, msg, wParam, lParam);
    return 0;
  }
  // On the window's own thread the procedure is called directly; a send from any other thread
  // blocks in SendAndWait until the owning thread handles it.
  if (record->queue->ThreadId() == GetCurrentThreadId()) {
    return record->proc ? record->proc(hwnd, msg, wParam, lParam) : 0;
  }
  return record->queue->SendAndWait(MSG{hwnd, msg, wParam, lParam});
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  return ThreadQueue::ForCurrentThread()->Get(msg) ? TRUE : FALSE;
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  return ThreadQueue::ForCurrentThread()->Peek(msg, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER with a nonzero lParam carries a TIMERPROC there; it gets the current tick count and
  // bypasses the window procedure.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { ThreadQueue::ForCurrentThread()->Quit(exitCode); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::ForCurrentThread();
  if (hwnd != 0) {
    std::shared_ptr<WindowRecord> record = FindWindowRecord(hwnd);
    // A timer is set only for a window of the calling thread's queue, the one that delivers it;
    // another thread's or an unknown window gives 0.
    if (!record || record->queue != queue) return 0;
  }
  return queue->SetTimer(hwnd, id, elapseMs, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  return ThreadQueue::ForCurrentThread()->KillTimer(hwnd, id) ? TRUE : FALSE;
}
