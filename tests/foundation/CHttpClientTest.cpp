// Requests and cookies: what goes on the wire, what the callback gets, owners that cancel, and
// the count of requests in flight.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "CHttpClientFixture.h"
#include "support/HoldingServer.h"
#include "support/RawHttpServer.h"

namespace {

// Each case sends one request through one of the three Get entry points and compares the exact
// bytes the server received, from the request line down to the blank line that ends the headers.
TEST_F(HttpClientTest, SendsEachOperationsRequestByteForByte) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  // The Host line carries the port the server was given, so every expected request is built from
  // it rather than from a fixed text.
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
  // The cases run strictly one after another, each awaiting its reply first.
  // WaitForRequests(++sent) therefore waits for exactly one more request, and back() is always
  // this case's request. For example, the third case waits for 3 and compares the third.
  std::size_t sent = 0;
  for (const Case& c : cases) {
    std::optional<HttpReply> reply;
    ASSERT_TRUE(c.send(c.url.c_str(), Into(&reply))) << c.what;
    // Await pumps the message loop until the callback has filled reply. A missing reply fails the
    // expectation and yields a default, failed HttpReply.
    const HttpReply got = Await(reply);
    EXPECT_TRUE(got.ok) << c.what;
    EXPECT_EQ(got.body, "fine") << c.what;
    const auto requests = server.WaitForRequests(++sent);
    ASSERT_EQ(requests.size(), sent);
    EXPECT_EQ(requests.back(), c.expected) << c.what;
  }
}

// Each case serves its own Set-Cookie lines and checks the text handed to the callback. It is made
// of name=value pairs joined by "; " with their attributes dropped. It begins at the session
// cookie when there is one, so lang=zh, the session cookie and other= give "koa:sess=S1; other=".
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
    // A fresh server per case, so each reply carries only that case's cookies.
    RawHttpServer server(RawHttpServer::Response(c.status, "{}", c.setCookies));
    std::optional<HttpReply> reply;
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/api/user/login").c_str(), Into(&reply)));
    const HttpReply got = Await(reply);
    // Only a 200 counts as success. The 404 case still delivers its body but yields no cookie at
    // all.
    EXPECT_EQ(got.ok, c.status == 200) << c.what;
    EXPECT_EQ(got.cookie, c.expected) << c.what;
    EXPECT_EQ(got.body, "{}") << c.what;
  }
}

// The path with its query goes out whole however long it is (a token login carries thousands of
// characters), up to a URL of the client's bound; a longer one fails without a connection.
TEST_F(HttpClientTest, LongUrlsGoOutWholeOrNotAtAll) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  // Url("/") includes the slash, so the URL prefix is base - 1 characters. Url(longest) is then
  // (base - 1) + 1 + (kMaxUrlLength - base) = kMaxUrlLength characters, exactly the bound.
  const std::size_t base = server.Url("/").size();
  const std::string longQuery = "/api/user/login?token=" + std::string(10000, 't') + "&ts=1";
  const std::string longest = "/" + std::string(CHttpClient::kMaxUrlLength - base, 'p');
  for (const std::string& path : {longQuery, longest}) {
    std::optional<HttpReply> whole;
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url(path).c_str(), Into(&whole)));
    EXPECT_TRUE(Await(whole).ok) << path.size();
  }
  const auto requests = server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  // Only the request lines are compared: the path and its query must reach the server unshortened.
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET " + longQuery + " HTTP/1.1");
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET " + longest + " HTTP/1.1");

  std::optional<HttpReply> tooLong;
  // One character past the bound. Get still takes the request, and the failure comes through the
  // callback with no body.
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url(longest + "p").c_str(), Into(&tooLong)));
  const HttpReply got = Await(tooLong);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.length, 0u);
  // The count stays at the two earlier connections, so the overlong URL never reached the server.
  EXPECT_EQ(server.Connections(), 2u);
}

TEST_F(HttpClientTest, HandsOverABodyWithZeroBytesWhole) {
  // The explicit length keeps the literal's three zero bytes, which a plain C string would cut at
  // the first one.
  const std::string body("a\0b\0\0c", 6);
  RawHttpServer server(RawHttpServer::Response(200, body));
  std::optional<HttpReply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/bytes").c_str(), Into(&reply)));
  const HttpReply got = Await(reply);
  EXPECT_TRUE(got.ok);
  // The length, not a terminator, marks the body's end. terminated shows the client also put a
  // zero byte after the six bytes, which Into reads at body[6].
  EXPECT_EQ(got.length, 6u);
  EXPECT_EQ(got.body, body);
  EXPECT_TRUE(got.terminated);
}

TEST_F(HttpClientTest, FailsUnsplittableUrlsWithoutSendingAndRefusesNull) {
  // None of these can be split into host and path. Get still returns true, so the failure arrives
  // through the callback: zero length, an empty terminated body and no cookie.
  for (const char* url : {"", "no-scheme/path", "http://"}) {
    std::optional<HttpReply> reply;
    ASSERT_TRUE(CHttpClient::Get(&owner, url, Into(&reply))) << url;
    const HttpReply got = Await(reply);
    EXPECT_FALSE(got.ok) << url;
    EXPECT_EQ(got.length, 0u);
    EXPECT_TRUE(got.terminated);
    EXPECT_EQ(got.cookie, "");
  }
  bool called = false;
  // A null URL is refused by Get and Download at the call itself, and neither callback may ever
  // run.
  EXPECT_FALSE(
      CHttpClient::Get(&owner, nullptr, [&](bool, const char*, unsigned long, const char*) {
        called = true;
        return true;
      }));
  EXPECT_FALSE(CHttpClient::Download(&owner, nullptr, "/tmp/x",
                                     [&](int, const char*) { return called = true; }));
  // Pumping until idle gives any wrongly posted callback its chance to run before called is
  // checked.
  ASSERT_TRUE(PumpUntilIdle([] { return CHttpClient::RequestsInFlight() == 0; }));
  EXPECT_FALSE(called);
}

// Without a bus no request starts: nothing is registered, nothing goes on the wire.
TEST_F(HttpClientTest, NoRequestStartsWithoutABus) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  // With the bus singleton gone, both calls return false at once. The owner holds no subscription,
  // the count stays zero, and even after pumping the server saw no connection.
  Singleton<CObserverManage>::DestroyInstance();
  EXPECT_FALSE(CHttpClient::Get(&owner, server.Url("/x").c_str(), Ignore));
  EXPECT_FALSE(CHttpClient::Download(&owner, server.Url("/p.png").c_str(), "/tmp/never.png",
                                     [](int, const char*) { return true; }));
  EXPECT_TRUE(owner.GetSubscriptions().empty());
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(server.Connections(), 0u);
}

TEST_F(HttpClientTest, ErrorStatusAndRefusedConnectionFail) {
  RawHttpServer server(RawHttpServer::Response(500, "broken"));
  std::optional<HttpReply> status;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/x").c_str(), Into(&status)));
  const HttpReply got = Await(status);
  EXPECT_FALSE(got.ok);
  // The body of an error status still reaches the callback, beside ok being false.
  EXPECT_EQ(got.body, "broken");

  int closedPort;
  { closedPort = RawHttpServer("").Port(); }
  std::optional<HttpReply> refused;
  const std::string url = "http://127.0.0.1:" + Port(closedPort) + "/x";
  ASSERT_TRUE(CHttpClient::Get(&owner, url.c_str(), Into(&refused)));
  EXPECT_FALSE(Await(refused).ok);
}

TEST_F(HttpClientTest, CancellingFromInsideACallbackDropsTheOthers) {
  RawHttpServer server(RawHttpServer::Response(200, "r"));
  int calls = 0;
  // The first callback to run cancels the owner's other two requests, so calls must stay at 1.
  auto cancelling = [&](bool, const char*, unsigned long, const char*) {
    ++calls;
    owner.CancelAll();
    return true;
  };
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/r").c_str(), cancelling));
  // The count reaching zero shows the two other requests were dropped, not left pending.
  ASSERT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
  EXPECT_EQ(calls, 1);

  // The owner takes new requests at once.
  std::optional<HttpReply> after;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/r").c_str(), Into(&after)));
  EXPECT_TRUE(Await(after).ok);
}

TEST_F(HttpClientTest, DestroyedOwnerGetsNoCallbackAndItsWorkersEnd) {
  HoldingServer server;
  server.Hold("/slow");
  server.Start();

  // HoldingServer keeps /slow open until Release. With the time-outs pushed past the reaper, only
  // the owner's destruction can end these transfers.
  NoTimeOutBeforeTheReaper();
  int calls = 0;
  auto counting = [&](bool, const char*, unsigned long, const char*) { return ++calls, true; };
  auto doomed = std::make_unique<CHttpClient>();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CHttpClient::Get(doomed.get(), server.Url("/slow").c_str(), counting));
  // Once all three have arrived, each has a worker of its own, which the worker count confirms.
  ASSERT_TRUE(server.WaitForArrivals(3));
  EXPECT_EQ(CHttpClient::WorkersRunning(), 3);
  // The transfers end with the cancel, while the server still holds them.
  doomed.reset();
  EXPECT_TRUE(PumpUntil(
      [] { return CHttpClient::RequestsInFlight() == 0 && CHttpClient::WorkersRunning() == 0; }));
  server.Release();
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
  // All ten count from the moment Get returns, though only kMaxTransfersPerHost of them can reach
  // the server at once.
  EXPECT_EQ(CHttpClient::RequestsInFlight(), kRequests);
  ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
  // CancelAll drops the queued requests from the count at once. The running ones still count until
  // their transfer ends after Release, so the count falls from 10 to kMaxTransfersPerHost.
  owner.CancelAll();
  EXPECT_EQ(CHttpClient::RequestsInFlight(), CHttpClient::kMaxTransfersPerHost);
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));

  std::optional<int> duringCallback;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/free").c_str(),
                               [&](bool, const char*, unsigned long, const char*) {
                                 // Inside the callback the request still counts. It leaves the
                                 // count only after the callback has returned, which the final
                                 // wait checks.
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
  // Twice the worker bound, so every worker is busy and requests queue while callbacks keep adding
  // more.
  constexpr int kChains = 2 * CHttpClient::kMaxTransfers;
  constexpr int kLinks = 5;
  int done = 0;
  std::function<void(int)> next = [&](int left) {
    ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/chain").c_str(),
                                 [&, left](bool ok, const char*, unsigned long, const char*) {
                                   EXPECT_TRUE(ok);
                                   // Each callback starts the next link until left reaches 1, then
                                   // marks its chain done. That makes kChains * kLinks requests in
                                   // all, which the server must receive.
                                   left > 1 ? next(left - 1) : void(++done);
                                   return true;
                                 }));
  };
  for (int i = 0; i < kChains; ++i) next(kLinks);
  EXPECT_TRUE(PumpUntil([&] { return done == kChains; }));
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
  // The first kMaxTransfersPerHost requests are running and held by the server; the rest wait for
  // a worker.
  ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
  // Clearing the main window handle and destroying the window, then the bus, removes every target
  // the replies could be handed over to.
  SetMainWindowHandle(0);
  DestroyWindow(window);
  window = 0;
  Singleton<CObserverManage>::DestroyInstance();
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
  // Arrivals staying at the per-host bound shows that the waiting requests were never sent once
  // the held ones ended. calls staying at zero shows the running ones handed nothing over.
  EXPECT_EQ(server.Arrivals(), CHttpClient::kMaxTransfersPerHost);
  EXPECT_EQ(calls, 0);
}

}  // namespace
