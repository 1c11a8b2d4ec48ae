#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "BusWindowFixture.h"
#include "foundation/CHttpClient.h"
#include "support/HoldingServer.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/RawHttpServer.h"
#include "support/ThreadCount.h"

namespace {

struct Reply {
  bool ok = false;
  std::string body;
  unsigned long length = 0;
  bool terminated = false;  // a zero byte followed the body
  std::string cookie;
};

HttpCallback Into(std::optional<Reply>* reply) {
  return [reply](bool ok, const char* body, unsigned long length, const char* cookie) {
    *reply = Reply{ok, std::string(body, length), length, body[length] == '\0', cookie};
    return true;
  };
}

std::string Port(int port) { return std::to_string(port); }

std::size_t OpenDescriptors() {
  std::error_code error;
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd", error), {}));
}

class HttpClientTest : public BusWindowFixture {
 protected:
  void TearDown() override {
    // Every worker of the test hands its result over before the bus goes.
    EXPECT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
    EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
    CHttpClient::SetLimits(HttpLimits{});
    BusWindowFixture::TearDown();
  }

  Reply Await(std::optional<Reply>& reply) {
    EXPECT_TRUE(PumpUntil([&] { return reply.has_value(); }));
    return reply.value_or(Reply{});
  }

  CHttpClient owner;
};

TEST_F(HttpClientTest, SendsEachOperationsRequestByteForByte) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  const std::string host = "Host: 127.0.0.1:" + Port(server.Port()) + "\r\n";
  struct Case {
    const char* what;
    std::function<bool(const char* url, HttpCallback)> send;
    std::string url;
    std::string expected;
  };
  const std::string base = "http://127.0.0.1:" + Port(server.Port());
  const Case cases[] = {
      {"Get with a query",
       [&](const char* url, HttpCallback cb) { return CHttpClient::Get(&owner, url, cb); },
       base + "/linkHarbor/api/qlk/query_goods_list?pageIndex=1&pageSize=6",
       "GET /linkHarbor/api/qlk/query_goods_list?pageIndex=1&pageSize=6 HTTP/1.1\r\n" + host +
           "Accept: */*\r\n\r\n"},
      {"https goes out as plain HTTP",
       [&](const char* url, HttpCallback cb) { return CHttpClient::Get(&owner, url, cb); },
       "https://127.0.0.1:" + Port(server.Port()) + "/connect/qrconnect?appid=a",
       "GET /connect/qrconnect?appid=a HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n"},
      {"a lone slash",
       [&](const char* url, HttpCallback cb) { return CHttpClient::Get(&owner, url, cb); },
       base + "/", "GET / HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n"},
      {"two leading slashes keep one",
       [&](const char* url, HttpCallback cb) { return CHttpClient::Get(&owner, url, cb); },
       base + "//twice", "GET //twice HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n"},
      {"the session cookie",
       [&](const char* url, HttpCallback cb) {
         return CHttpClient::GetWithCookie(&owner, url, "koa:sess=abc", cb);
       },
       base + "/api/user/getProgress?uid=7",
       "GET /api/user/getProgress?uid=7 HTTP/1.1\r\n" + host +
           "Accept: */*\r\nCookie: koa:sess=abc\r\n\r\n"},
      {"an empty cookie sends none",
       [&](const char* url, HttpCallback cb) {
         return CHttpClient::GetWithCookie(&owner, url, "", cb);
       },
       base + "/c", "GET /c HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n"},
      {"the two accept lines",
       [&](const char* url, HttpCallback cb) {
         return CHttpClient::GetWithAcceptHeaders(&owner, url, cb);
       },
       base + "/connect/l/qrconnect?uuid=u&last=404&_=1000",
       "GET /connect/l/qrconnect?uuid=u&last=404&_=1000 HTTP/1.1\r\n" + host +
           "Accept: */*\r\nAccept-Language: zh-cn\r\nAccept-Encoding:identity\r\n\r\n"},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    std::optional<Reply> reply;
    ASSERT_TRUE(c.send(c.url.c_str(), Into(&reply))) << c.what;
    const Reply got = Await(reply);
    EXPECT_TRUE(got.ok) << c.what;
    EXPECT_EQ(got.body, "fine") << c.what;
    const auto requests = server.WaitForRequests(++sent);
    ASSERT_EQ(requests.size(), sent);
    EXPECT_EQ(requests.back(), c.expected) << c.what;
  }
}

TEST_F(HttpClientTest, DownloadSendsAPlainGet) {
  RawHttpServer server(RawHttpServer::Response(200, "png"));
  const std::string path =
      (std::filesystem::temp_directory_path() / "http-download-get.png").string();
  std::optional<int> code;
  ASSERT_TRUE(CHttpClient::Download(&owner, server.Url("/pic/1.png").c_str(), path.c_str(),
                                    [&](int c, const char*) {
                                      code = c;
                                      return true;
                                    }));
  ASSERT_TRUE(PumpUntil([&] { return code.has_value(); }));
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(server.WaitForRequests(1).at(0), "GET /pic/1.png HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                 Port(server.Port()) + "\r\nAccept: */*\r\n\r\n");
  std::filesystem::remove(path);
}

TEST_F(HttpClientTest, BuildsTheSessionCookieText) {
  struct Case {
    const char* what;
    int status;
    std::vector<std::string> setCookies;
    std::string expected;
  };
  const Case cases[] = {
      {"only the session cookie",
       200,
       {"Set-Cookie: koa:sess=eyJ1aWQiOjd9; path=/"},
       "koa:sess=eyJ1aWQiOjd9"},
      {"no cookie", 200, {}, ""},
      {"the session cookie and its signature",
       200,
       {"Set-Cookie: koa:sess=S1; path=/; httponly", "Set-Cookie: koa:sess.sig=G1; path=/"},
       "koa:sess=S1; koa:sess.sig=G1"},
      {"what comes before the session cookie is left out",
       200,
       {"Set-Cookie: lang=zh; path=/", "Set-Cookie: koa:sess=S1; path=/",
        "Set-Cookie: other=; path=/"},
       "koa:sess=S1; other="},
      {"no session cookie",
       200,
       {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2; path=/"},
       "a=1; b=2"},
      {"an error status gives none", 404, {"Set-Cookie: koa:sess=S1; path=/"}, ""},
  };
  for (const Case& c : cases) {
    RawHttpServer server(RawHttpServer::Response(c.status, "{}", c.setCookies));
    std::optional<Reply> reply;
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/api/user/login").c_str(), Into(&reply)));
    const Reply got = Await(reply);
    EXPECT_EQ(got.ok, c.status == 200) << c.what;
    EXPECT_EQ(got.cookie, c.expected) << c.what;
    EXPECT_EQ(got.body, "{}") << c.what;
  }
}

// The path with its query goes out whole however long it is (a token login carries thousands of
// characters), up to a URL of the client's bound; a longer one fails without a connection.
TEST_F(HttpClientTest, LongUrlsGoOutWholeOrNotAtAll) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  const std::size_t base = server.Url("/").size();
  const std::string longQuery = "/api/user/login?token=" + std::string(10000, 't') + "&ts=1";
  const std::string longest = "/" + std::string(CHttpClient::kMaxUrlLength - base, 'p');
  for (const std::string& path : {longQuery, longest}) {
    std::optional<Reply> whole;
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url(path).c_str(), Into(&whole)));
    EXPECT_TRUE(Await(whole).ok) << path.size();
  }
  const auto requests = server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET " + longQuery + " HTTP/1.1");
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET " + longest + " HTTP/1.1");

  std::optional<Reply> tooLong;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url(longest + "p").c_str(), Into(&tooLong)));
  const Reply got = Await(tooLong);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.length, 0u);
  EXPECT_EQ(server.Connections(), 2u);
}

TEST_F(HttpClientTest, HandsOverABodyWithZeroBytesWhole) {
  const std::string body("a\0b\0\0c", 6);
  RawHttpServer server(RawHttpServer::Response(200, body));
  std::optional<Reply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/bytes").c_str(), Into(&reply)));
  const Reply got = Await(reply);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.length, 6u);
  EXPECT_EQ(got.body, body);
  EXPECT_TRUE(got.terminated);
}

TEST_F(HttpClientTest, FailsUnsplittableUrlsWithoutSendingAndRefusesNull) {
  for (const char* url : {"", "no-scheme/path", "http://"}) {
    std::optional<Reply> reply;
    ASSERT_TRUE(CHttpClient::Get(&owner, url, Into(&reply))) << url;
    const Reply got = Await(reply);
    EXPECT_FALSE(got.ok) << url;
    EXPECT_EQ(got.length, 0u);
    EXPECT_TRUE(got.terminated);
    EXPECT_EQ(got.cookie, "");
  }
  bool called = false;
  EXPECT_FALSE(
      CHttpClient::Get(&owner, nullptr, [&](bool, const char*, unsigned long, const char*) {
        called = true;
        return true;
      }));
  EXPECT_FALSE(CHttpClient::Download(&owner, nullptr, "/tmp/x",
                                     [&](int, const char*) { return called = true; }));
  PumpFor(50);
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ErrorStatusAndRefusedConnectionFail) {
  RawHttpServer server(RawHttpServer::Response(500, "broken"));
  std::optional<Reply> status;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/x").c_str(), Into(&status)));
  const Reply got = Await(status);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.body, "broken");

  int closedPort;
  { closedPort = RawHttpServer("").Port(); }
  std::optional<Reply> refused;
  const std::string url = "http://127.0.0.1:" + Port(closedPort) + "/x";
  ASSERT_TRUE(CHttpClient::Get(&owner, url.c_str(), Into(&refused)));
  EXPECT_FALSE(Await(refused).ok);
}

TEST_F(HttpClientTest, CancellingFromInsideACallbackDropsTheOthers) {
  RawHttpServer server(RawHttpServer::Response(200, "r"));
  int calls = 0;
  auto cancelling = [&](bool, const char*, unsigned long, const char*) {
    ++calls;
    owner.CancelAll();
    return true;
  };
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/r").c_str(), cancelling));
  ASSERT_EQ(server.WaitForRequests(3).size(), 3u);
  ASSERT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
  EXPECT_EQ(calls, 1);

  // The owner takes new requests at once.
  std::optional<Reply> after;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/r").c_str(), Into(&after)));
  EXPECT_TRUE(Await(after).ok);
}

TEST_F(HttpClientTest, DestroyedOwnerGetsNoCallbackAndItsWorkersEnd) {
  HoldingServer server;
  server.Hold("/slow");
  server.Start();

  int calls = 0;
  auto counting = [&](bool, const char*, unsigned long, const char*) { return ++calls, true; };
  auto doomed = std::make_unique<CHttpClient>();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CHttpClient::Get(doomed.get(), server.Url("/slow").c_str(), counting));
  ASSERT_TRUE(server.WaitForArrivals(3));
  EXPECT_EQ(CountThreads(kWorkerThreadName), 3u);
  doomed.reset();
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
  EXPECT_EQ(calls, 0);
}

// A request counts from when it is made until its callback has run, or until it is dropped: the
// queued ones of a cancelled owner at once, its running ones once their transfer ended.
TEST_F(HttpClientTest, CountsEachRequestUntilItsCallbackRanOrItWasDropped) {
  HoldingServer server;
  server.Hold("/held");
  server.Start();
  constexpr int kRequests = 10;
  auto dropped = [](bool, const char*, unsigned long, const char*) {
    ADD_FAILURE() << "a cancelled owner's callback ran";
    return true;
  };
  for (int i = 0; i < kRequests; ++i)
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/held").c_str(), dropped));
  EXPECT_EQ(CHttpClient::RequestsInFlight(), kRequests);
  ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
  owner.CancelAll();
  EXPECT_EQ(CHttpClient::RequestsInFlight(), CHttpClient::kMaxTransfersPerHost);
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));

  std::optional<int> duringCallback;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/free").c_str(),
                               [&](bool, const char*, unsigned long, const char*) {
                                 duringCallback = CHttpClient::RequestsInFlight();
                                 return true;
                               }));
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 1);
  ASSERT_TRUE(PumpUntil([&] { return duringCallback.has_value(); }));
  EXPECT_EQ(*duringCallback, 1);
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
}

// Callbacks that start the next request while every worker is busy: the hand-over to the UI
// thread and the queue never wait for each other.
TEST_F(HttpClientTest, CallbacksThatStartRequestsKeepTheQueueMoving) {
  RawHttpServer server(RawHttpServer::Response(200, "link"));
  constexpr int kChains = 2 * CHttpClient::kMaxTransfers;
  constexpr int kLinks = 5;
  int done = 0;
  std::function<void(int)> next = [&](int left) {
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/chain").c_str(),
                                 [&, left](bool ok, const char*, unsigned long, const char*) {
                                   EXPECT_TRUE(ok);
                                   left > 1 ? next(left - 1) : void(++done);
                                   return true;
                                 }));
  };
  for (int i = 0; i < kChains; ++i) next(kLinks);
  EXPECT_TRUE(PumpUntil([&] { return done == kChains; }, 30000));
  EXPECT_EQ(server.WaitForRequests(kChains * kLinks).size(), std::size_t{kChains * kLinks});
}

// At shut-down the main window and the bus go while requests still wait for a worker: those
// are never sent, the ones in flight hand nothing over, and every worker ends.
TEST_F(HttpClientTest, RequestsWaitingAtShutDownAreNeverSent) {
  HoldingServer server;
  server.Hold("/late");
  server.Start();
  int calls = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(CHttpClient::Get(
        &owner, server.Url("/late").c_str(),
        [&](bool, const char*, unsigned long, const char*) { return ++calls, true; }));
  }
  ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
  SetMainWindowHandle(0);
  DestroyWindow(window);
  window = 0;
  Singleton<CObserverManage>::DestroyInstance();
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
  EXPECT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
  EXPECT_EQ(server.Arrivals(), CHttpClient::kMaxTransfersPerHost);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, ASilentServerFailsTheRequestWithinTheBound) {
  CHttpClient::SetLimits(HttpLimits{5, 1});
  RawHttpServer silent("");
  std::optional<Reply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, silent.Url("/connect/l/qrconnect").c_str(), Into(&reply)));
  ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }, 30000));
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(silent.Connections(), 1u);
}

// A server that trickles its reply never stalls the transfer, so only the total bound ends it.
TEST_F(HttpClientTest, ATricklingServerFailsTheRequestWithinTheTotalBound) {
  CHttpClient::SetLimits(HttpLimits{5, 45, 1});
  LoopbackServer server;
  server.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(100, "text/plain",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                    return sink.write("x", 1);
                                  });
  });
  server.Start();
  std::optional<Reply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/trickle").c_str(), Into(&reply)));
  ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }, 10000));
  EXPECT_FALSE(reply->ok);
  EXPECT_LT(reply->length, 100u);
}

// A worker that cannot be started (here: no address space left for its stack) refuses the
// request and leaves nothing pending; once threads can be had again requests work as before.
TEST_F(HttpClientTest, ARequestWithoutAWorkerThreadIsRefused) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  std::optional<Reply> before;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/before").c_str(), Into(&before)));
  ASSERT_TRUE(Await(before).ok);
  ASSERT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));

  bool called = false;
  auto calling = [&](bool, const char*, unsigned long, const char*) { return called = true; };
  rlimit saved{};
  getrlimit(RLIMIT_AS, &saved);
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  // Room for small allocations, none for a new thread's stack.
  rlimit tight = saved;
  tight.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  // The stacks of ended threads are kept for reuse; threads that wait take them all first.
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  std::vector<std::thread> holders;
  try {
    while (holders.size() < 64) {
      holders.emplace_back([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
      });
    }
  } catch (const std::system_error&) {
  }
  const bool started = CHttpClient::Get(&owner, server.Url("/refused").c_str(), calling);
  setrlimit(RLIMIT_AS, &saved);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  for (std::thread& holder : holders) holder.join();
  ASSERT_LT(holders.size(), 64u) << "the limit took no effect";
  EXPECT_FALSE(started);
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
  EXPECT_TRUE(owner.GetSubscriptions().empty());
  PumpFor(50);
  EXPECT_FALSE(called);

  std::optional<Reply> after;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/after").c_str(), Into(&after)));
  EXPECT_TRUE(Await(after).ok);
  EXPECT_EQ(server.WaitForRequests(2).size(), 2u);
}

TEST_F(HttpClientTest, AnOversizedBodyFailsTheTransfer) {
  LoopbackServer server;
  server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(CHttpClient::kMaxBodyBytes + 1, 'x'),
                         "application/octet-stream");
  });
  server.Get("/largest", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(CHttpClient::kMaxBodyBytes, 'x'), "application/octet-stream");
  });
  server.Start();
  std::optional<Reply> huge, largest;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/huge").c_str(), Into(&huge)));
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/largest").c_str(), Into(&largest)));
  EXPECT_FALSE(Await(huge).ok);
  EXPECT_LE(huge->length, CHttpClient::kMaxBodyBytes);
  EXPECT_TRUE(Await(largest).ok);
  EXPECT_EQ(largest->length, CHttpClient::kMaxBodyBytes);
}

class HttpDownloadTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("http-download-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    target = (folder / "picture.png").string();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    HttpClientTest::TearDown();
  }

  int Download(const std::string& url, const std::string& path) {
    std::optional<int> code;
    EXPECT_TRUE(CHttpClient::Download(&owner, url.c_str(), path.c_str(), [&](int c, const char* p) {
      EXPECT_EQ(std::string(p), path);
      code = c;
      return true;
    }));
    EXPECT_TRUE(PumpUntil([&] { return code.has_value(); }));
    return code.value_or(-1);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  bool OnlyTargetInFolder() const {
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator()) == 1;
  }

  std::filesystem::path folder;
  std::string target;
};

TEST_F(HttpDownloadTest, SavesTheBodyReplacingAnOldFile) {
  const std::string picture("\x89PNG\r\n\0\x1a", 8);
  RawHttpServer server(RawHttpServer::Response(200, picture));
  Write(target, "an older and longer picture");
  EXPECT_EQ(Download(server.Url("/p.png"), target), 0);
  EXPECT_EQ(Read(target), picture);
  EXPECT_TRUE(OnlyTargetInFolder());

  RawHttpServer empty(RawHttpServer::Response(200, ""));
  EXPECT_EQ(Download(empty.Url("/e.png"), target), 0);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(Read(target), "");
}

// A link planted where the file being written could go is never followed: the file it points
// at keeps its bytes, and the download still lands whole in the target.
TEST_F(HttpDownloadTest, APlantedLinkBesideTheTargetIsNotFollowed) {
  RawHttpServer server(RawHttpServer::Response(200, "picture"));
  const std::filesystem::path victim = folder / "victim.ini";
  Write(victim.string(), "precious");
  std::filesystem::create_symlink(victim, target + ".part");
  EXPECT_EQ(Download(server.Url("/p.png"), target), 0);
  EXPECT_EQ(Read(target), "picture");
  EXPECT_EQ(Read(victim.string()), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            3)
      << "the target, the victim and the planted link, nothing else";
}

TEST_F(HttpDownloadTest, AFailedRequestTouchesNoFile) {
  RawHttpServer server(RawHttpServer::Response(404, "not here"));
  EXPECT_EQ(Download(server.Url("/missing.png"), target), 1);
  EXPECT_FALSE(std::filesystem::exists(target));
  Write(target, "kept");
  EXPECT_EQ(Download(server.Url("/missing.png"), target), 1);
  EXPECT_EQ(Read(target), "kept");
}

TEST_F(HttpDownloadTest, AFileThatCannotBeWrittenGivesCodeTwo) {
  RawHttpServer server(RawHttpServer::Response(200, "data"));
  EXPECT_EQ(Download(server.Url("/p.png"), (folder / "no-such-folder" / "p.png").string()), 2);
}

TEST_F(HttpDownloadTest, AShortWriteGivesCodeTwoAndKeepsTheOldFile) {
  RawHttpServer server(RawHttpServer::Response(200, std::string(64 * 1024, 'n')));
  Write(target, "the good picture");
  // The disk takes only part of the body: a file-size limit makes the write come up short.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code = Download(server.Url("/big.png"), target);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Read(target), "the good picture");
  EXPECT_TRUE(OnlyTargetInFolder());
}

// A thousand pictures asked at once, against two hosts that hold their replies: only a few
// transfers run, so threads and descriptors stay bounded, and once the replies come every
// download completes exactly once with its file.
TEST_F(HttpDownloadTest, ThreadsAndDescriptorsStayBoundedWhileAThousandDownloadsWait) {
  HoldingServer hosts[2];
  for (HoldingServer& host : hosts) {
    host.Hold(R"(/p/\d+\.png)");
    host.Start();
  }
  const std::size_t descriptorsBefore = OpenDescriptors();
  constexpr int kDownloads = 1000;
  std::vector<int> calls(kDownloads, 0), codes(kDownloads, -1);
  int done = 0;
  for (int i = 0; i < kDownloads; ++i) {
    const std::string name = std::to_string(i) + ".png";
    ASSERT_TRUE(CHttpClient::Download(&owner, hosts[i % 2].Url("/p/" + name).c_str(),
                                      (folder / name).c_str(), [&, i](int code, const char*) {
                                        ++calls[i];
                                        codes[i] = code;
                                        ++done;
                                        return true;
                                      }));
  }
  ASSERT_TRUE(PumpUntil(
      [&] { return hosts[0].Arrivals() + hosts[1].Arrivals() >= CHttpClient::kMaxTransfers; }));
  EXPECT_EQ(hosts[0].Arrivals() + hosts[1].Arrivals(), CHttpClient::kMaxTransfers);
  for (HoldingServer& host : hosts) EXPECT_LE(host.Arrivals(), CHttpClient::kMaxTransfersPerHost);
  EXPECT_LE(CountThreads(kWorkerThreadName), std::size_t{CHttpClient::kMaxTransfers});
  // A transfer holds its socket, the server's end of it and the library's wake-up pair.
  EXPECT_LE(OpenDescriptors(), descriptorsBefore + 4 * CHttpClient::kMaxTransfers);

  for (HoldingServer& host : hosts) host.Release();
  ASSERT_TRUE(PumpUntil([&] { return done == kDownloads; }, 60000));
  ASSERT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
  EXPECT_EQ(hosts[0].Arrivals() + hosts[1].Arrivals(), kDownloads);
  for (int i = 0; i < kDownloads; ++i) {
    ASSERT_EQ(calls[i], 1) << i;
    ASSERT_EQ(codes[i], 0) << i;
    ASSERT_EQ(Read((folder / (std::to_string(i) + ".png")).string()),
              "/p/" + std::to_string(i) + ".png");
  }
}

// A page that gives up on its downloads cancels its owner: the downloads still waiting never go
// on the wire, those in flight write no file, and other owners' requests queued behind them go.
TEST_F(HttpDownloadTest, ACancelledOwnersWaitingRequestsNeverReachTheServer) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
    HoldingServer server;
    server.Hold(R"(/p/.*)");
    server.Start();
    auto page = std::make_unique<CHttpClient>();
    CHttpClient other;
    int pageCalls = 0, otherCalls = 0;
    for (int i = 0; i < 20; ++i) {
      const std::string name = std::to_string(i) + ".png";
      ASSERT_TRUE(CHttpClient::Download(page.get(), server.Url("/p/" + name).c_str(),
                                        (folder / name).c_str(),
                                        [&](int, const char*) { return ++pageCalls, true; }));
    }
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(CHttpClient::Get(&other, server.Url("/p/other").c_str(),
                                   [&](bool ok, const char*, unsigned long, const char*) {
                                     EXPECT_TRUE(ok);
                                     return ++otherCalls, true;
                                   }));
    }
    ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
    destroy ? page.reset() : page->CancelAll();
    server.Release();
    EXPECT_TRUE(PumpUntil([&] { return otherCalls == 2; }));
    EXPECT_TRUE(PumpUntil([] { return CountThreads(kWorkerThreadName) == 0; }));
    EXPECT_EQ(server.Arrivals(), CHttpClient::kMaxTransfersPerHost + 2);
    EXPECT_EQ(pageCalls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

// The body goes to its file on the worker: with the UI thread kept away from its messages the
// whole file appears, and the callback then finds it in place.
TEST_F(HttpDownloadTest, TheFileIsWrittenWithoutTheUiThread) {
  std::string picture(15u << 20, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
  LoopbackServer server;
  server.Get("/big.png", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(picture, "image/png");
  });
  server.Start();
  std::optional<std::string> seen;
  ASSERT_TRUE(CHttpClient::Download(&owner, server.Url("/big.png").c_str(), target.c_str(),
                                    [&](int code, const char*) {
                                      EXPECT_EQ(code, 0);
                                      seen = Read(target);
                                      return true;
                                    }));
  // Not pumping: only the worker can write the file meanwhile. The rename makes it appear whole.
  for (int i = 0; i < 2000 && !std::filesystem::exists(target); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(target)) << "the file waits for the UI thread";
  EXPECT_FALSE(seen.has_value());
  EXPECT_TRUE(Read(target) == picture);
  ASSERT_TRUE(PumpUntil([&] { return seen.has_value(); }));
  EXPECT_TRUE(*seen == picture);
  EXPECT_TRUE(OnlyTargetInFolder());
}

}  // namespace
