#pragma once
// Resources embedded in the executable at build time (cmake: tradelark_embed_resource), found by
// type name and integer id. The module handle is not looked at: every resource is the process's.

#include "Types.h"

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);

// Registers one resource; the embedding's generated source makes a static one.
struct EmbeddedResource {
  EmbeddedResource(const char16_t* type, unsigned id, const unsigned char* begin,
                   const unsigned char* end);
};
