#pragma once
// The diagnostic log: one time-stamped line per call appended to ./kiki.log (the current
// directory) and passed to the debugger output. Only levels above 1 are written.
// Line: "YYYY-MM-DD hh:mm:ss.mmm - <message>\r\n", the message cut to 1970 bytes. Safe from any
// thread: each line goes to the file in one append, so lines of concurrent callers never mix or
// get lost.

void WriteLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
