/*
 * Splits a URL into views of its text, then copies the parts the caller gave buffers for into
 * those buffers. Split finds the scheme, credentials, host, port and the path with its query and
 * fragment; the scheme picks a default port that an explicit port replaces. Every wanted part is
 * checked against its buffer before any is copied, so a failed call writes no part.
 */
#include "WinInet.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Views into the caller's URL text, valid only while that text is. pathWithExtra is path plus
// extra, kept whole for callers that give no extra-info buffer.
struct UrlParts {
  std::string_view scheme;
  std::string_view userName;
  std::string_view password;
  std::string_view host;
  std::string_view port;
  std::string_view path;
  std::string_view extra;
  std::string_view pathWithExtra;
};

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool Split(std::string_view url, UrlParts& parts) {
  const auto schemeEnd = url.find("://");
  // A URL needs a nonempty scheme before "://"; the first "://" is taken.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return false;
  parts.scheme = url.substr(0, schemeEnd);
  if (!std::all_of(parts.scheme.begin(), parts.scheme.end(), IsSchemeChar)) return false;

  std::string_view rest = url.substr(schemeEnd + 3);
  // The authority runs to the first '/', '?' or '#'; with none of them, the path is empty.
  const auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view pathAndMore =
      authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  // The last '@' ends the credentials, whose first ':' separates user name from password: "u:p@h"
  // gives u and p.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    const auto colon = credentials.find(':');
    parts.userName = credentials.substr(0, colon);
    if (colon != std::string_view::npos) parts.password = credentials.substr(colon + 1);
    authority = authority.substr(at + 1);
  }
  std::size_t portColon;
  // A bracketed host keeps its brackets and may be followed only by ":port"; "[::1]x" fails.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    parts.host = authority.substr(0, close + 1);
    portColon = close + 1 < authority.size() && authority[close + 1] == ':'
                    ? close + 1
                    : std::string_view::npos;
    if (portColon == std::string_view::npos && close + 1 != authority.size()) return false;
  } else {
    // Otherwise the first ':' starts the port: "h:8080" gives host h and port 8080.
    portColon = authority.find(':');
    parts.host = authority.substr(0, portColon);
  }
  if (parts.host.empty()) return false;
  // An empty port, as in "h:", stays empty, and the scheme's default is used.
  if (portColon != std::string_view::npos) parts.port = authority.substr(portColon + 1);

  parts.pathWithExtra = pathAndMore;
  // For "/a?q#f" the path is "/a" and extra is "?q#f".
  const auto extraStart = pathAndMore.find_first_of("?#");
  parts.path = pathAndMore.substr(0, extraStart);
  if (extraStart != std::string_view::npos) parts.extra = pathAndMore.substr(extraStart);
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Unknown schemes still parse; they get no default port.
INTERNET_SCHEME SchemeOf(std::string_view scheme) {
  if (EqualsNoCase(scheme, "http")) return INTERNET_SCHEME_HTTP;
  if (EqualsNoCase(scheme, "https")) return INTERNET_SCHEME_HTTPS;
  if (EqualsNoCase(scheme, "ftp")) return INTERNET_SCHEME_FTP;
  return INTERNET_SCHEME_UNKNOWN;
}

INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_HTTP:
      return INTERNET_DEFAULT_HTTP_PORT;
    case INTERNET_SCHEME_HTTPS:
      return INTERNET_DEFAULT_HTTPS_PORT;
    case INTERNET_SCHEME_FTP:
      return INTERNET_DEFAULT_FTP_PORT;
    default:
      return INTERNET_INVALID_PORT_NUMBER;
  }
}

bool ParsePort(std::string_view text, INTERNET_PORT& port) {
  // At most five digits, so value cannot overflow; "65536" passes this and fails the range check.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFF) return false;
  port = static_cast<INTERNET_PORT>(value);
  return true;
}

// A part is wanted when the caller gave a buffer. The buffer size counts the terminator.
bool FitsBuffer(LPSTR buffer, DWORD size, std::string_view part) {
  // A four-character host needs a size of at least 5.
  return !buffer || part.size() < size;
}

void CopyPart(LPSTR buffer, DWORD& size, std::string_view part) {
  if (!buffer) return;
  part.copy(buffer, part.size());
  buffer[part.size()] = '\0';
  // The length field becomes the number of characters copied, terminator excluded.
  size = static_cast<DWORD>(part.size());
}

}  // namespace

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD /*flags*/, URL_COMPONENTSA* components) {
  if (!url || !components) return FALSE;
  const std::string_view text =
      urlLength ? std::string_view(url, urlLength) : std::string_view(url);
  UrlParts parts;
  if (text.empty() || !Split(text, parts)) return FALSE;

  const INTERNET_SCHEME scheme = SchemeOf(parts.scheme);
  INTERNET_PORT port = DefaultPort(scheme);
  // An explicit port overrides the default; with an unknown scheme and no port, nPort is 0.
  if (!parts.port.empty() && !ParsePort(parts.port, port)) return FALSE;

  // Without an extra-info buffer the query and fragment stay part of the path.
  const bool splitExtra = components->lpszExtraInfo != nullptr;
  const std::string_view path = splitExtra ? parts.path : parts.pathWithExtra;

  auto& c = *components;
  // The extra part is checked only when it is split off; otherwise it is inside path and counted
  // there.
  if (!FitsBuffer(c.lpszScheme, c.dwSchemeLength, parts.scheme) ||
      !FitsBuffer(c.lpszHostName, c.dwHostNameLength, parts.host) ||
      !FitsBuffer(c.lpszUserName, c.dwUserNameLength, parts.userName) ||
      !FitsBuffer(c.lpszPassword, c.dwPasswordLength, parts.password) ||
      !FitsBuffer(c.lpszUrlPath, c.dwUrlPathLength, path) ||
      (splitExtra && !FitsBuffer(c.lpszExtraInfo, c.dwExtraInfoLength, parts.extra))) {
    return FALSE;
  }
  CopyPart(c.lpszScheme, c.dwSchemeLength, parts.scheme);
  CopyPart(c.lpszHostName, c.dwHostNameLength, parts.host);
  CopyPart(c.lpszUserName, c.dwUserNameLength, parts.userName);
  CopyPart(c.lpszPassword, c.dwPasswordLength, parts.password);
  CopyPart(c.lpszUrlPath, c.dwUrlPathLength, path);
  if (splitExtra) CopyPart(c.lpszExtraInfo, c.dwExtraInfoLength, parts.extra);
  c.nScheme = scheme;
  c.nPort = port;
  return TRUE;
}
