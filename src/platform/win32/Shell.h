#pragma once
// ShellExecuteA for the one use the program makes of it: opening a URL in the default browser.
// "open" (or no verb) starts xdg-open with the file as its only argument, detached in a session
// of its own and never through a shell, so no character of the text is interpreted. Only http
// and https links with a host are opened, whoever asks. Parameters, directory and show command
// have no meaning for xdg-open and are not used.

#include "Types.h"

// Win32's results: above 32 when started; SE_ERR_FNF when xdg-open is not found,
// SE_ERR_ACCESSDENIED when it may not run, SE_ERR_OOM without the resources to start it,
// SE_ERR_NOASSOC for another verb, no file or a file that is no web link.
constexpr LONG_PTR SE_ERR_FNF = 2;
constexpr LONG_PTR SE_ERR_ACCESSDENIED = 5;
constexpr LONG_PTR SE_ERR_OOM = 8;
constexpr LONG_PTR SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);
