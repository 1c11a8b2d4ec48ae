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

// However a server holds the pictures, and on whichever host, and however many of the user's
// click reports it holds on the API's, a request the user made reaches the API server at once:
// pictures hold only part of the transfers, never all of one host's, and click reports one
// transfer of their own. A click's report is such a request too while only pictures are held,
// since its reply grants lottery chances; behind held click reports it waits its turn. What is
// held stays held until the request has arrived, so a request queued behind it would not; then
// the click reports go out one after another in the order they were made, and each reply comes.
TEST_F(HttpClientTest, ARequestGoesOutAtOnceHoweverPicturesAndClickReportsAreHeld) {
  struct Holding {
    const char* what;
    // Sends the reply's body, or holds it, until the case lets go.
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
         host.AwaitRelease("held");
         response.set_content("{}", "application/json");
       }},
      {"a byte every 10 s", trickle(10000)},
      {"2 bytes a second", trickle(500)},
  };
  struct Placement {
    const char* what;
    int pictures;
    bool onApiHost;    // the first of the two hosts the pictures take turns on is the API's
    bool onOneHost;    // all on the first host
    int heldPictures;  // as many as pictures may hold; the others wait behind them
    int clickReports;  // made before the pictures, all on the API's host
  };
  constexpr int kHeldReports = CHttpClient::kMaxReportTransfers;
  const Placement placements[] = {
      {"eight pictures on the API's host and another", 8, true, false,
       CHttpClient::kMaxBackgroundTransfers, 0},
      {"eight pictures on two other hosts", 8, false, false, CHttpClient::kMaxBackgroundTransfers,
       0},
      {"six pictures on the API's host", 6, true, true, CHttpClient::kMaxBackgroundTransfersPerHost,
       0},
      {"eight click reports", 0, true, true, 0, 8},
      {"six pictures and eight click reports on the API's host", 6, true, true,
       CHttpClient::kMaxBackgroundTransfersPerHost, 8},
  };
  struct Asking {
    const char* what;
    const char* path;
    std::function<bool(CHttpClient&, const std::string& url, std::optional<HttpReply>&)> ask;
    bool isClickReport;
  };
  const CReportSender reports;
  const Asking askings[] = {
      {"a request", "/api/treasure/getLotteryInfo",
       [](CHttpClient& owner, const std::string& url, std::optional<HttpReply>& reply) {
         return CHttpClient::Get(&owner, url.c_str(), Into(&reply));
       },
       false},
      {"a click's report", "/api/qlk/up_user_click",
       [&reports](CHttpClient&, const std::string& url, std::optional<HttpReply>& reply) {
         return reports.Send(url + "?goods_id=7&uid=u", "koa:sess=s", Into(&reply),
                             CHttpWorkerPool::Priority::Report);
       },
       true},
  };
  for (const Holding& holding : holdings) {
    for (const Placement& placement : placements) {
      for (const Asking& asking : askings) {
        if (placement.clickReports > 0 && asking.isClickReport) continue;
        SCOPED_TRACE(std::string(holding.what) + ", " + placement.what + ", " + asking.what);
        NoTimeOutBeforeTheReaper();
        std::atomic<bool> arrived{false};
        std::atomic<int> picturesTaken{0};
        int picturesEnded = 0;
        std::mutex clicksMutex;
        std::vector<std::string> clicksTaken;
        std::vector<int> clickReplies;
        const auto clicksSeen = [&] {
          std::lock_guard lock(clicksMutex);
          return static_cast<int>(clicksTaken.size());
        };
        const int threads = 2 * (placement.pictures + placement.clickReports);
        LoopbackServer api(threads), firstOther(threads), secondOther(threads);
        LoopbackServer* const first = placement.onApiHost ? &api : &firstOther;
        LoopbackServer* const pictureHosts[] = {first, placement.onOneHost ? first : &secondOther};
        for (LoopbackServer* host : {&api, &firstOther, &secondOther}) {
          host->Hold("held");
          host->Get(R"(/p/\d+\.png)",
                    [&, host](const httplib::Request&, httplib::Response& response) {
                      ++picturesTaken;
                      holding.serve(*host, response);
                    });
        }
        if (placement.clickReports > 0) {
          api.Get("/api/qlk/up_user_click",
                  [&](const httplib::Request& request, httplib::Response& response) {
                    {
                      std::lock_guard lock(clicksMutex);
                      clicksTaken.push_back(request.get_param_value("goods_id"));
                    }
                    holding.serve(api, response);
                  });
        }
        api.Get(asking.path, [&](const httplib::Request&, httplib::Response& response) {
          arrived = true;
          response.set_content("{}", "application/json");
        });
        for (LoopbackServer* server : {&api, &firstOther, &secondOther}) server->Start();

        for (int i = 0; i < placement.clickReports; ++i) {
          ASSERT_TRUE(reports.Send(
              api.Url("/api/qlk/up_user_click?goods_id=" + std::to_string(i) + "&uid=u"),
              "koa:sess=s",
              [&, i](bool, const char*, unsigned long, const char*) {
                return clickReplies.push_back(i), true;
              },
              CHttpWorkerPool::Priority::Report));
        }
        CHttpClient page;
        for (int i = 0; i < placement.pictures; ++i) {
          const std::string name = std::to_string(i) + ".png";
          const std::string path = "/tmp/held-" + std::to_string(getpid()) + "-" + name;
          ASSERT_TRUE(CHttpClient::Download(
              &page, pictureHosts[i % 2]->Url("/p/" + name).c_str(), path.c_str(),
              [&](int, const char*) { return ++picturesEnded, true; }));
        }
        const int heldReports = placement.clickReports > 0 ? kHeldReports : 0;
        ASSERT_TRUE(PumpUntil([&] {
          return picturesTaken == placement.heldPictures && clicksSeen() == heldReports;
        })) << picturesTaken
            << " pictures, " << clicksSeen() << " click reports taken; in flight "
            << CHttpClient::RequestsInFlight() << " workers " << CHttpClient::WorkersRunning();

        std::optional<HttpReply> reply;
        ASSERT_TRUE(asking.ask(owner, api.Url(asking.path), reply));
        EXPECT_TRUE(PumpUntil([&] { return arrived.load(); }));
        EXPECT_TRUE(Await(reply).ok);
        EXPECT_EQ(picturesTaken, placement.heldPictures);
        EXPECT_EQ(picturesEnded, 0);
        EXPECT_EQ(clicksSeen(), heldReports) << "the others wait in order";
        EXPECT_TRUE(clickReplies.empty());

        page.CancelAll();
        for (LoopbackServer* server : {&api, &firstOther, &secondOther}) server->EndHolds();
        EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
        std::vector<std::string> inOrder;
        std::vector<int> repliesInOrder;
        for (int i = 0; i < placement.clickReports; ++i) {
          inOrder.push_back(std::to_string(i));
          repliesInOrder.push_back(i);
        }
        std::lock_guard lock(clicksMutex);
        EXPECT_EQ(clicksTaken, inOrder);
        EXPECT_EQ(clickReplies, repliesInOrder);
      }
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
