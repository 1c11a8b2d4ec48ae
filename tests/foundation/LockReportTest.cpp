/*
 * Checks the lock report sent to a local server: a GET on the report path under ApiBase from
 * settings.ini, carrying the type prefixed by tradelark:, the value, the device id and the
 * executable's version, percent-encoded and in that order. Empty values still keep their keys, and
 * a report queued behind every per-host transfer still goes out. TearDown pumps messages until no
 * request is in flight and no worker runs, so nothing outlives the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "BusWindowFixture.h"
#include "foundation/CHttpClient.h"
#include "foundation/LockReport.h"
#include "foundation/TongjiStore.h"
#include "support/HoldingServer.h"
#include "support/MessagePump.h"
#include "support/RawHttpServer.h"
#include "support/TempExeFolder.h"

namespace {

class LockReportTest : public BusWindowFixture {
 protected:
  void SetUp() override {
    BusWindowFixture::SetUp();
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The running executable, as far as the report can tell, is this test with its version 2.3.4.5.
    ASSERT_EQ(symlink(self, exe.File("TradeLark").c_str()), 0);
    // ApiBase carries the /linkHarbor prefix, so the report path is appended after it in the
    // request line.
    exe.Write("settings.ini", "[Settings]\nApiBase=" + server.Url("/linkHarbor") + "\n");
  }
  void TearDown() override {
    // Waiting here, before the base fixture tears down, keeps a worker from finishing a request
    // after the window and server are gone.
    EXPECT_TRUE(PumpUntil(
        [] { return CHttpClient::RequestsInFlight() == 0 && CHttpClient::WorkersRunning() == 0; }));
    BusWindowFixture::TearDown();
  }

  RawHttpServer server{RawHttpServer::Response(200, "{\"errcode\":0}")};
  TempExeFolder exe;
};

TEST_F(LockReportTest, SendsTypeValueDeviceAndVersionInOrderEscaped) {
  SendLockReport("点击跳转官网购买", "未登录");
  SendLockReport("点击跳转官网购买", "已登录");
  const auto requests = server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  const std::string type =
      "tradelark%3A%E7%82%B9%E5%87%BB%E8%B7%B3%E8%BD%AC%E5%AE%98%E7%BD%91%E8%B4%AD%E4%B9%B0";
  const std::string query = "GET /linkHarbor/api/report/lockReport?type=" + type + "&value=";
  const std::string rest = "&deviceuid=" + GetDeviceGuid() + "&version=2.3.4.5 HTTP/1.1\r\n";
  std::vector<std::string> lines;
  for (const auto& request : requests) lines.push_back(request.substr(0, request.find("\r\n") + 2));
  std::sort(lines.begin(), lines.end());  // the two workers race
  // After sorting, %E5 (已) comes before %E6 (未), so the first line belongs to the second call.
  EXPECT_EQ(lines[0], query + "%E5%B7%B2%E7%99%BB%E5%BD%95" + rest);
  EXPECT_EQ(lines[1], query + "%E6%9C%AA%E7%99%BB%E5%BD%95" + rest);
}

TEST_F(LockReportTest, KeepsEveryKeyWhenValuesAreEmpty) {
  // With the TradeLark link removed there is no version to read, so version= stays empty but
  // present.
  unlink(exe.File("TradeLark").c_str());
  SendLockReport("", "");
  const auto requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
            "GET /linkHarbor/api/report/lockReport?type=tradelark%3A&value=&deviceuid=" +
                GetDeviceGuid() + "&version= HTTP/1.1");
}

// The report's caller forgets it at once; a report that has to wait for a worker still goes.
TEST_F(LockReportTest, AReportWaitingForAWorkerStillGoesOut) {
  HoldingServer api;
  api.Hold("/linkHarbor/busy");
  api.Server().Get("/linkHarbor/api/report/lockReport",
                   [](const httplib::Request&, httplib::Response& response) {
                     response.set_content("{\"errcode\":0}", "application/json");
                   });
  api.Start();
  exe.Write("settings.ini", "[Settings]\nApiBase=" + api.Url("/linkHarbor") + "\n");
  CHttpClient page;
  // Holding kMaxTransfersPerHost requests open fills every transfer slot for this host, so the
  // report has to wait.
  for (int i = 0; i < CHttpClient::kMaxTransfersPerHost; ++i) {
    ASSERT_TRUE(
        CHttpClient::Get(&page, api.Url("/linkHarbor/busy").c_str(),
                         [](bool, const char*, unsigned long, const char*) { return true; }));
  }
  // Waiting until every held request has arrived makes sure the slots are truly taken before the
  // report is queued.
  ASSERT_TRUE(api.WaitForArrivals(CHttpClient::kMaxTransfersPerHost));
  SendLockReport("", "");
  api.Release();
  // Only after the release frees the slots can the report go; one request past the held ones must
  // arrive.
  const auto requests = api.Server().WaitForRequests(CHttpClient::kMaxTransfersPerHost + 1);
  ASSERT_EQ(requests.size(), CHttpClient::kMaxTransfersPerHost + 1u);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const httplib::Request& request) {
                            return request.path == "/linkHarbor/api/report/lockReport";
                          }),
            1);
}

}  // namespace
