/*
 * Checks InternetCrackUrlA as callers use it. A URL is split into host, port and path in buffers
 * the caller supplies. A URL with a part missing, unreadable or too long for its buffer is
 * refused. The query leaves the path only when an extra-info buffer is also given. The
 * parameterised suite holds the splits that must work, and the plain tests hold the edges.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/WinInet.h"

namespace {

struct Cracked {
  BOOL ok;
  std::string host;
  std::string path;
  INTERNET_PORT port;
  INTERNET_SCHEME scheme;
};

// A caller with fixed buffers: a host buffer of 256 and a path buffer of 2048, nothing else.
Cracked Crack(const std::string& url) {
  char host[256] = {};
  char path[2048] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  // Each length is the whole buffer, so a part fits only when its characters plus the terminating
  // NUL fit: at most 255 host characters and 2047 path characters.
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  // A URL length of 0 makes the URL's own terminating NUL its end.
  const BOOL ok = InternetCrackUrlA(url.c_str(), 0, 0, &parts);
  return {ok, host, path, parts.nPort, parts.nScheme};
}

struct SplitCase {
  const char* url;
  const char* host;
  const char* path;
  INTERNET_PORT port;
};

// Names each case by its URL in gtest's output rather than by the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.url; }

class WinInetSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(WinInetSplit, GivesHostPortAndPathWithQuery) {
  const SplitCase& c = GetParam();
  const Cracked got = Crack(c.url);
  ASSERT_TRUE(got.ok) << c.url;
  EXPECT_EQ(got.host, c.host);
  EXPECT_EQ(got.path, c.path);
  EXPECT_EQ(got.port, c.port);
}

// With no extra-info buffer, the query and the fragment stay in the path. A port written as ":80"
// holds even for https, and an empty port falls back to the scheme's default. User and password
// never reach the host.
INSTANTIATE_TEST_SUITE_P(
    Urls, WinInetSplit,
    testing::Values(SplitCase{"http://api.example.com/linkHarbor/api/x?a=1&b=2", "api.example.com",
                              "/linkHarbor/api/x?a=1&b=2", 80},
                    SplitCase{"https://open.example.com:80/connect/qrconnect?appid=x#frag",
                              "open.example.com", "/connect/qrconnect?appid=x#frag", 80},
                    SplitCase{"https://img.example.com/a.png", "img.example.com", "/a.png", 443},
                    SplitCase{"HTTP://127.0.0.1:8080/", "127.0.0.1", "/", 8080},
                    SplitCase{"http://host", "host", "", 80},
                    SplitCase{"http://host:/p", "host", "/p", 80},
                    SplitCase{"http://host?x=1", "host", "?x=1", 80},
                    SplitCase{"http://host//double", "host", "//double", 80},
                    SplitCase{"http://user:pw@host:81/p", "host", "/p", 81},
                    SplitCase{"http://[::1]:9000/v6", "[::1]", "/v6", 9000},
                    SplitCase{"ftp://files.example.com/f", "files.example.com", "/f", 21}));

TEST(WinInet, RejectsWhatCannotBeSplit) {
  // 256 host characters need 257 bytes, and the path "/" plus 2047 characters needs 2049 bytes:
  // each is one byte too long for Crack's buffers.
  const std::string longHost = "http://" + std::string(256, 'h') + "/";
  const std::string longPath = "http://host/" + std::string(2047, 'p');
  // In order: empty, no scheme, empty scheme, empty host, a port above 65535, and a port with a
  // letter in it.
  for (const std::string& url : {std::string(), std::string("host/path"), std::string("://host/"),
                                 std::string("http:///path"), std::string("http://host:99999/"),
                                 std::string("http://host:8o/"), longHost, longPath}) {
    EXPECT_FALSE(Crack(url).ok) << url.substr(0, 40);
  }
}

TEST(WinInet, AcceptsPartsThatJustFit) {
  // One character shorter than in the refusing test: 255 and 2047 characters plus their NUL fill
  // the buffers exactly.
  const Cracked host = Crack("http://" + std::string(255, 'h') + "/");
  EXPECT_TRUE(host.ok);
  EXPECT_EQ(host.host.size(), 255u);
  const Cracked path = Crack("http://host/" + std::string(2046, 'p'));
  EXPECT_TRUE(path.ok);
  EXPECT_EQ(path.path.size(), 2047u);
}

TEST(WinInet, SplitsExtraInfoOnlyWhenAsked) {
  char path[64] = {};
  char extra[64] = {};
  char scheme[16] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = sizeof scheme;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra;
  // The scheme is given as text and also as the nScheme value. The path stops before "?", and its
  // returned length, 4, counts no NUL.
  ASSERT_TRUE(InternetCrackUrlA("https://h/p/q?x=1", 0, 0, &parts));
  EXPECT_STREQ(scheme, "https");
  EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);
  EXPECT_STREQ(path, "/p/q");
  EXPECT_EQ(parts.dwUrlPathLength, 4u);
  EXPECT_STREQ(extra, "?x=1");
}

TEST(WinInet, HonoursAnExplicitLength) {
  char host[32] = {};
  URL_COMPONENTSA parts{};
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  ASSERT_TRUE(InternetCrackUrlA("http://short.example/ignored", 20, 0, &parts));
  EXPECT_STREQ(host, "short.example");
}

}  // namespace
