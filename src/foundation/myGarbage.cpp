/*
 * Keeps a process-wide record, under one mutex, of every narrow and wide buffer passed to SetNews,
 * so the pointers are recorded rather than freed. The singleton is created on first use. Each
 * SetNews overload prints the address and appends it to the matching vector, and m_count counts
 * both kinds together.
 */
#include "foundation/myGarbage.h"

#include <iostream>

myGarbage* myGarbage::GetInstance() {
  static myGarbage* instance = new myGarbage;  // never destroyed: the buffers outlive everything
  return instance;
}

bool myGarbage::AddNarrow(char* buffer) {
  if (buffer == nullptr) return false;
  std::lock_guard lock(m_mutex);
  m_narrow.push_back(buffer);
  ++m_count;
  return true;
}

bool myGarbage::AddWide(char16_t* buffer) {
  if (buffer == nullptr) return false;
  std::lock_guard lock(m_mutex);
  m_wide.push_back(buffer);
  ++m_count;
  return true;
}

bool SetNews(char* buffer) {
  if (buffer == nullptr) return false;
  std::cout << "SetNews " << static_cast<void*>(buffer) << std::endl;
  return myGarbage::GetInstance()->AddNarrow(buffer);
}

bool SetNews(char16_t* buffer) {
  if (buffer == nullptr) return false;
  std::cout << "SetNews " << static_cast<void*>(buffer) << std::endl;
  return myGarbage::GetInstance()->AddWide(buffer);
}
