/*
 * Keeps a process-wide table of embedded resources, registered by static EmbeddedResource objects
 * and keyed by upper-cased type name and integer id. FindResourceW returns the matching entry's
 * address as the HRSRC. LoadResource and SizeofResource read that entry's byte range, and
 * LockResource returns the data pointer unchanged.
 */
#include "Resources.h"

#include <string>
#include <vector>

namespace {

struct Entry {
  std::u16string type;
  unsigned id;
  const unsigned char* begin;
  const unsigned char* end;
};

std::vector<Entry>& Entries() {
  // The table is built on first use and never destroyed, so registrations from other files' static
  // objects and lookups during shutdown both find it alive.
  static auto* entries = new std::vector<Entry>;
  return *entries;
}

std::u16string Upper(const char16_t* text) {
  std::u16string out;
  for (; text && *text; ++text)
    out.push_back(*text >= u'a' && *text <= u'z' ? *text - (u'a' - u'A') : *text);
  return out;
}

// An integer resource name (MAKEINTRESOURCE) is a pointer value below 0x10000.
bool IsIntResource(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

}  // namespace

EmbeddedResource::EmbeddedResource(const char16_t* type, unsigned id, const unsigned char* begin,
                                   const unsigned char* end) {
  Entries().push_back(Entry{Upper(type), id, begin, end});
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  // Only integer names with string types are found; a string name, a null type or an integer type
  // gives null.
  if (!IsIntResource(name) || !type || IsIntResource(type)) return nullptr;
  const unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  const std::u16string wanted = Upper(type);
  for (Entry& entry : Entries()) {
    if (entry.id == id && entry.type == wanted) return &entry;
  }
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  return resource ? const_cast<unsigned char*>(static_cast<Entry*>(resource)->begin) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) return 0;
  auto* entry = static_cast<Entry*>(resource);
  return static_cast<DWORD>(entry->end - entry->begin);
}

LPVOID LockResource(HGLOBAL data) { return data; }
