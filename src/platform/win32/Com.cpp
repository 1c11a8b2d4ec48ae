/*
 * COM setup does nothing on this platform, so initialisation succeeds.
 */
#include "Com.h"

HRESULT CoInitialize(LPVOID) { return S_OK; }

void CoUninitialize() {}
