#pragma once
// The debugger output: standard error, written as it comes (no line break added).

#include "Types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
