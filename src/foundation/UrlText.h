#pragma once
// Server-sent or stored text that goes into a request URL. Plain URL text goes out unchanged;
// what would end or split the request line (blanks, control characters, '#', and the caller's
// extra characters such as '&') is percent-escaped, so that no outside value can change which
// request is sent.

#include <string>

std::string EscapeUrlBreakers(const std::string& text, const char* extra = "");
