// Bounds and priorities: what a silent, trickling or oversized server costs, refusal without a
// thread, and what the user asked for going ahead of pictures and reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "CHttpClientFixture.h"
#include "foundation/CReportSender.h"
#include "support/LoopbackServer.h"
#include "support/NoNewThreads.h"
#include "support/RawHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lets the server's trickling handlers sleep between their bytes until the case ends.
class Pauses {
 public:
  // False once the case has ended.
  bool Pause(int ms) {
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ended; });
  }
  void End() {
    {
      std::lock_guard lock(m_mutex);
      m_ended = true;
    }
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_ended = false;
};

// Records when the one request of a case reached the server.
class Arrival {
 public:
  void Mark() {
    std::lock_guard lock(m_mutex);
    m_at = Clock::now();
  }
  std::optional<Clock::time_point> At() {
    std::lock_guard lock(m_mutex);
    return m_at;
  }

 private:
  std::mutex m_mutex;
  std::optional<Clock::time_point> m_at;
};

long MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

TEST_F(HttpClientTest, ASilentServerFailsTheRequestWithinTheBound) {
  CHttpClient::SetLimits(HttpLimits{5, 1});
  RawHttpServer silent("");
  std::optional<HttpReply> reply;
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
  std::optional<HttpReply> reply;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/trickle").c_str(), Into(&reply)));
  ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }, 10000));
  EXPECT_FALSE(reply->ok);
  EXPECT_LT(reply->length, 100u);
}

// A worker that cannot be started (here: no address space left for its stack) refuses the
// request and leaves nothing pending; once threads can be had again requests work as before.
TEST_F(HttpClientTest, ARequestWithoutAWorkerThreadIsRefused) {
  RawHttpServer server(RawHttpServer::Response(200, "fine"));
  std::optional<HttpReply> before;
  ASSERT_TRUE(CHttpClient::Get(&owner, server.Url("/before").c_str(), Into(&before)));
  ASSERT_TRUE(Await(before).ok);
  ASSERT_TRUE(PumpUntil(
      [] { return CountThreads(kWorkerThreadName) + CountThreads(kHandOverThreadName) == 0; }));

  bool called = false;
  auto calling = [&](bool, const char*, unsigned long, const char*) { return called = true; };
  NoNewThreads noThreads;
  const bool started = CHttpClient::Get(&owner, server.Url("/refused").c_str(), calling);
  noThreads.Lift();
  ASSERT_TRUE(noThreads.TookEffect());
  EXPECT_FALSE(started);
  EXPECT_EQ(CHttpClient::RequestsInFlight(), 0);
  EXPECT_TRUE(owner.GetSubscriptions().empty());
  PumpFor(50);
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
// reaches the API server at once: pictures hold only part of the transfers, never all of one
// host's.
TEST_F(HttpClientTest, ARequestGoesOutAtOnceHoweverPicturesAreHeld) {
  struct Holding {
    const char* what;
    // Sends the picture's body, or holds it, until the case ends.
    std::function<void(Pauses&, httplib::Response&)> serve;
  };
  const auto trickle = [](int pauseMs) {
    return [pauseMs](Pauses& pauses, httplib::Response& response) {
      response.set_content_provider(
          1000, "image/png", [&pauses, pauseMs](std::size_t, std::size_t, httplib::DataSink& sink) {
            return sink.write("x", 1) && pauses.Pause(pauseMs);
          });
    };
  };
  const Holding holdings[] = {
      {"taken and never answered",
       [](Pauses& pauses, httplib::Response& response) {
         pauses.Pause(LoopbackServer::kHoldTimeoutMs);
         response.set_content("late", "image/png");
       }},
      {"a byte every 10 s", trickle(10000)},
      {"2 bytes a second", trickle(500)},
  };
  constexpr int kPictures = 8;
  for (const Holding& holding : holdings) {
    for (const bool sameHost : {true, false}) {
      SCOPED_TRACE(std::string(holding.what) + (sameHost ? ", the API's host" : ", another host"));
      Pauses pauses;
      Arrival arrival;
      std::atomic<int> picturesTaken{0};
      LoopbackServer api(2 * kPictures), firstOther(2 * kPictures), secondOther(2 * kPictures);
      // Two picture hosts, so that pictures hold every transfer they may.
      LoopbackServer* const pictureHosts[] = {sameHost ? &api : &firstOther, &secondOther};
      for (LoopbackServer* host : pictureHosts) {
        host->Get(R"(/p/\d+\.png)", [&](const httplib::Request&, httplib::Response& response) {
          ++picturesTaken;
          holding.serve(pauses, response);
        });
      }
      api.Get("/api/treasure/getLotteryInfo",
              [&](const httplib::Request&, httplib::Response& response) {
                arrival.Mark();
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
          << CountThreads(kWorkerThreadName);

      std::optional<HttpReply> reply;
      const Clock::time_point asked = Clock::now();
      ASSERT_TRUE(
          CHttpClient::Get(&owner, api.Url("/api/treasure/getLotteryInfo").c_str(), Into(&reply)));
      EXPECT_TRUE(Await(reply, 5000).ok);
      ASSERT_TRUE(arrival.At());
      const long ms = MillisecondsBetween(asked, *arrival.At());
      std::printf("[ figure ] %s, %s: the request reached its server after %ld ms\n", holding.what,
                  sameHost ? "the API's host" : "another host", ms);
      EXPECT_LT(ms, 1000);
      EXPECT_EQ(picturesTaken, kHeld);

      page.CancelAll();
      pauses.End();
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
  const Clock::time_point asked = Clock::now();
  ASSERT_TRUE(CHttpClient::GetWithCookie(&owner, api.Url("/api/user/getProgress?uid=7").c_str(),
                                         "koa:sess=s", Into(&reply)));
  EXPECT_TRUE(Await(reply).ok);
  const long ms = MillisecondsBetween(asked, Clock::now());
  std::printf("[ figure ] behind %d queued reports the request was answered after %ld ms\n",
              kReports, ms);
  EXPECT_LT(ms, 1000);

  sender.reset();
  api.Release("reports");
  EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }, 30000));
  std::lock_guard lock(orderMutex);
  ASSERT_EQ(order.size(), std::size_t{kReports + 1});
  EXPECT_EQ(order.front(), "request");
  EXPECT_EQ(api.WaitForRequests(kReports + 1).size(), std::size_t{kReports + 1});
  EXPECT_EQ(replies, 0);
}

}  // namespace
