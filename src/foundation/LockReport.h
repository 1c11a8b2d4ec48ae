#pragma once
// The usage report: one fire-and-forget GET of "/api/report/lockReport" on the API server telling
// it what the user did. Nothing waits for it and its reply is never read.

// UI thread. type and value are texts in the thread's ANSI code page.
void SendLockReport(const char* type, const char* value);
