/*
 * Allocates, frees and measures char16_t strings, each stored in one malloc block just after a
 * four-byte length prefix.
 */
#include <cstdlib>
#include <cstring>

#include "WebBrowser.h"

// The length in bytes sits in the four bytes before the text, as callers of SysStringLen expect.
BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = 0;
  while (text[length]) ++length;
  auto* block =
      static_cast<char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  // The prefix counts bytes, not characters, so "ab" stores 4.
  auto bytes = static_cast<std::uint32_t>(length * sizeof(char16_t));
  std::memcpy(block, &bytes, sizeof(bytes));
  auto* out = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
  std::memcpy(out, text, (length + 1) * sizeof(char16_t));
  return out;
}

void SysFreeString(BSTR text) {
  // The block starts four bytes before the returned pointer.
  if (text) std::free(reinterpret_cast<char*>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(std::uint32_t), sizeof(bytes));
  // The stored byte count divided by two gives characters, so 4 gives 2.
  return bytes / sizeof(char16_t);
}
