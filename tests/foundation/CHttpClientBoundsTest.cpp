// Bounds and priorities: what a silent, trickling or oversized server costs, refusal without a
// thread, and what the user asked for going ahead of pictures and reports.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CHttpClientFixture.h"
#include "foundation/CReportSender.h"
#include "support/LoopbackServer.h"
#include "support/NoNewThreads.h"
#include "support/RawHttpServer.h"

namespace {

TEST_F(HttpClientTest, ASilentServerFailsTheRequestWithinTheBound) {
  CHttpClient::SetLimits(HttpLimits{5, 1});
  RawHttpServer silent("");
  std::optional<HttpReply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, silent.Url("/connect/l/qrconnect").c_str(), Into(&reply)));
  ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }));
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(silent.WaitForConnections(1), 1u);
}

// A server that trickles its reply never stalls the transfer, so only the total bound ends it
// (the whole reply would take far longer than the test's reaper).
TEST_F(HttpClientTest, ATricklingServerFailsTheRequestWithinTheTotalBound) {
  CHttpClient::SetLimits(HttpLimits{5, 45, 1});
  constexpr std::size_t kLength = 10 * kReaperMs / 200;
  LoopbackServer server;
  server.Get("/trickle", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kLength, "text/plain",
                                  [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    return server.Pause(200) && sink.write("x", 1);
                                  });
  });
  server.Start();
  std::optional<HttpReply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/trickle").c_str(), Into(&reply)));
  ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }));
  EXPECT_FALSE(reply->ok);
  EXPECT_LT(reply->length, kLength);
}

// A worker that cannot be started (here: no address space left for its stack) refuses the
// request and leaves nothing pending; once threads can be had again requests work as before.
TEST_F(HttpClientTest, ARequestWithoutAWorkerThreadIsRefused) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  std::optional<HttpReply> before;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/before").c_str(), Into(&before)));
  ASSERT_TRUE(Await(before).ok);
  ASSERT_TRUE(PumpUntil(
      [] { return CHttpClient::RequestsInFlight() == 0 && CHttpClient::WorkersRunning() == 0; }));

  bool called = false;
  auto calling = [&](bool, const char*, unsigned long, const char*) { return called = true; };
  NoNewThreads noThreads;
  const bool started = CHttpClient::Get(&owner, server.Url("/refused").c_str(), calling);
  noThreads.Lift();
  ASSERT_TRUE(noThreads.TookEffect());
  EXPECT_FALSE(started);
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
  EXPECT_TRUE(owner.GetSubscriptions().empty());
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(called);

  std::optional<HttpReply> after;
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
  std::optional<HttpReply> huge, largest;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/huge").c_str(), Into(&huge)));
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/largest").c_str(), Into(&largest)));
  EXPECT_FALSE(Await(huge).ok);
  EXPECT_LE(huge->length, CHttpClient::kMaxBodyBytes);
  EXPECT_TRUE(Await(largest).ok);
  EXPECT_EQ(largest->length, CHttpClient::kMaxBodyBytes);
}

// However a picture host holds its pictures, and on whichever host, a request the user made
// reaches the API server at once: answered while every picture it may pass is still held.
// Pictures hold only part of the transfers, never all of one host's.
TEST_F(HttpClientTest, ARequestGoesOutAtOnceHoweverPicturesAreHeld) {
  struct Holding {
    const char* what;
    // Sends the picture's body, or holds it, until the case ends.
    std::function<void(LoopbackServer&, httplib::Response&)> serve;
  };
  const auto trickle = [](int pauseMs) {
    return [pauseMs](LoopbackServer& host, httplib::Response& response) {
      response.set_content_provider(
          1000, "image/png", [&host, pauseMs](std::size_t, std::size_t, httplib::DataSink& sink) {
            return sink.write("x", 1) && host.Pause(pauseMs);
          });
    };
  };
  const Holding holdings[] = {
      {"taken and never answered",
       [](LoopbackServer& host, httplib::Response& response) {
         host.AwaitRelease("pictures");
         response.set_content("late", "image/png");
       }},
      {"a byte every 10 s", trickle(10000)},
      {"2 bytes a second", trickle(500)},
  };
  constexpr int kPictures = 8;
  for (const Holding& holding : holdings) {
    for (const bool sameHost : {true, false}) {
      SCOPED_TRACE(std::string(holding.what) + (sameHost ? ", the API's host" : ", another host"));
      NoTimeOutBeforeTheReaper();
      std::atomic<int> picturesTaken{0};
      LoopbackServer api(2 * kPictures), firstOther(2 * kPictures), secondOther(2 * kPictures);
      // Two picture hosts, so that pictures hold every transfer they may.
      LoopbackServer* const pictureHosts[] = {sameHost ? &api : &firstOther, &secondOther};
      for (LoopbackServer* host : pictureHosts) {
        host->Hold("pictures");
        host->Get(R"(/p/\d+\.png)",
                  [&, host](const httplib::Request&, httplib::Response& response) {
                    ++picturesTaken;
                    holding.serve(*host, response);
                  });
      }
      api.Get("/api/treasure/getLotteryInfo",
              [&](const httplib::Request&, httplib::Response& response) {
                response.set_content("{}", "application/json");
              });
      for (LoopbackServer* server : {&api, &firstOther, &secondOther}) server->Start();

      CHttpClient page;
      for (int i = 0; i < kPictures; ++i) {
        const std::string name = std::to_string(i) + ".png";
        const std::string path = "/tmp/held-" + std::to_string(getpid()) + "-" + name;
        ASSERT_TRUE(CHttpClient::Download(&page, pictureHosts[i % 2]->Url("/p/" + name).c_str(),
                                          path.c_str(), [](int, const char*) { return true; }));
      }
      // As many as pictures may hold are taken and held (on the API's host, as many as one
      // host's pictures may); the others wait behind them.
      constexpr int kHeld = CHttpClient::kMaxBackgroundTransfers;
      ASSERT_TRUE(PumpUntil([&] { return picturesTaken == kHeld; }))
          << picturesTaken << " in flight " << CHttpClient::RequestsInFlight() << " workers "
          << CHttpClient::WorkersRunning();

      std::optional<HttpReply> reply;
      ASSERT_TRUE(
          CHttpClient::Get(&owner, api.Url("/api/treasure/getLotteryInfo").c_str(), Into(&reply)));
      EXPECT_TRUE(Await(reply).ok);
      EXPECT_EQ(picturesTaken, kHeld);

      page.CancelAll();
      for (LoopbackServer* server : {&api, &firstOther, &secondOther}) server->EndHolds();
      EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
    }
  }
}

// Reports wait behind what the user asks for, yet every one goes out, whoever cancels: 500
// reports held by a slow server, then one request, which goes first; the reports' sender gone
// before their replies, no reply reaches it.
TEST_F(HttpClientTest, ARequestGoesAheadOfFiveHundredQueuedReportsThatAllGoOut) {
  constexpr int kReports = 500;
  LoopbackServer api(8);
  api.Hold("reports");
  std::atomic<int> reportsTaken{0};
  std::mutex orderMutex;
  std::vector<std::string> order;
  const auto record = [&](const std::string& what) {
    std::lock_guard lock(orderMutex);
    order.push_back(what);
  };
  api.Get("/api/qlk/up_goods_show", [&](const httplib::Request&, httplib::Response& response) {
    ++reportsTaken;
    api.AwaitRelease("reports");
    record("report");
    response.set_content("{}", "application/json");
  });
  api.Get("/api/user/getProgress", [&](const httplib::Request&, httplib::Response& response) {
    record("request");
    response.set_content("{}", "application/json");
  });
  api.Start();

  int replies = 0;
  auto sender = std::make_unique<CReportSender>();
  for (int i = 0; i < kReports; ++i) {
    ASSERT_TRUE(sender->Send(
        api.Url("/api/qlk/up_goods_show?goods_ids=" + std::to_string(i)), "koa:sess=s",
        [&](bool, const char*, unsigned long, const char*) { return ++replies, true; }));
  }
  ASSERT_TRUE(
      PumpUntil([&] { return reportsTaken == CHttpClient::kMaxBackgroundTransfersPerHost; }));
  owner.CancelAll();  // a page's cancel is not the reports' owner's

  std::optional<HttpReply> reply;
  ASSERT_TRUE(CHttpClient::GetWithCookie(&owner, api.Url("/api/user/getProgress?uid=7").c_str(),
                                         "koa:sess=s", Into(&reply)));
  EXPECT_TRUE(Await(reply).ok);

  sender.reset();
  api.Release("reports");
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
  std::lock_guard lock(orderMutex);
  ASSERT_EQ(order.size(), std::size_t{kReports + 1});
  EXPECT_EQ(order.front(), "request");
  EXPECT_EQ(api.WaitForRequests(kReports + 1).size(), std::size_t{kReports + 1});
  EXPECT_EQ(replies, 0);
}

}  // namespace
