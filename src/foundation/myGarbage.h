#pragma once
// The record of every buffer the Base64 module hands out. The buffers are never freed: callers
// of the exported functions keep the pointers for as long as the process lives.

#include <mutex>
#include <vector>

class myGarbage {
 public:
  static myGarbage* GetInstance();

  bool AddNarrow(char* buffer);
  bool AddWide(char16_t* buffer);

 private:
  myGarbage() = default;

  std::mutex m_mutex;
  int m_count = 0;
  std::vector<char*> m_narrow;
  std::vector<char16_t*> m_wide;
};

// Records a buffer and writes "SetNews <address>" to standard output; false for null.
bool SetNews(char* buffer);
bool SetNews(char16_t* buffer);
