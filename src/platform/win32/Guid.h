#pragma once
// Random version-4 GUIDs from the kernel's random source.

#include "Types.h"

HRESULT CoCreateGuid(GUID* guid);
