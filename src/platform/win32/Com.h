#pragma once
// COM initialisation: nothing to set up on this platform; it succeeds (S_OK).

#include "Types.h"

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
