#pragma once
// Code-page conversions between UTF-16 and narrow text. CP_ACP and CP_THREAD_ACP are settings of
// this layer, both UTF-8 (65001) unless switched; other pages go through iconv.

#include <string>
#include <string_view>

#include "Types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

// Length -1 counts the terminating zero; a null output buffer (or capacity 0) asks for the size;
// a capacity too small fails with 0. With flags 0 bad input never fails: invalid UTF-8 becomes
// U+FFFD and characters the target page lacks become '?'.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// The pages behind CP_ACP and CP_THREAD_ACP: settings of the process, so every thread sees the
// same page; the thread page is switchable, e.g. to 936 (GBK) for tests.
UINT GetACP();
void SetProcessAnsiCodePage(UINT codePage);
UINT GetThreadAnsiCodePage();
void SetThreadAnsiCodePage(UINT codePage);

// Whole-text conveniences over the two calls (flags 0, so they never fail on bad input; an
// unknown page gives an empty result).
std::u16string WidenText(UINT codePage, std::string_view text);
std::string NarrowText(UINT codePage, std::u16string_view text);
