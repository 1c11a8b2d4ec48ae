#pragma once
// The session cookie text that session requests send back as their Cookie header, built from
// the cookies a reply set: "name=value" pairs joined by "; ", from the session cookie "koa:sess"
// on (every pair when the reply did not set it). The cookies come from the server, so a line
// that is not a whole cookie-file line is passed over.

#include <string>
#include <vector>

// netscapeLines: the cookie engine's lines in the order it stored them, each
// "domain\tsubdomains\tpath\tsecure\texpiry\tname\tvalue".
std::string SessionCookieText(const std::vector<std::string>& netscapeLines);
