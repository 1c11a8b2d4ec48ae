#pragma once
// Switches the thread ANSI code page (and optionally the system one) for one test.

#include "win32/CodePage.h"

class ScopedCodePage {
 public:
  explicit ScopedCodePage(UINT threadPage, UINT processPage = GetACP())
      : m_thread(GetThreadAnsiCodePage()), m_process(GetACP()) {
    SetThreadAnsiCodePage(threadPage);
    SetProcessAnsiCodePage(processPage);
  }
  ~ScopedCodePage() {
    SetThreadAnsiCodePage(m_thread);
    SetProcessAnsiCodePage(m_process);
  }
  ScopedCodePage(const ScopedCodePage&) = delete;
  ScopedCodePage& operator=(const ScopedCodePage&) = delete;

 private:
  UINT m_thread;
  UINT m_process;
};
