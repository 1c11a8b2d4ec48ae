// Downloads: the file step on the worker, what a failed, cut or cancelled download leaves, and
// bounded threads and descriptors under a thousand of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "CHttpClientFixture.h"
#include "support/BlankPng.h"
#include "support/HoldingServer.h"
#include "support/LoopbackServer.h"
#include "support/RawHttpServer.h"
#include "support/ScanHeavyJpeg.h"

namespace {

std::size_t OpenDescriptors() {
  std::error_code error;
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd", error), {}));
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

TEST_F(HttpClientTest, DownloadSendsAPlainGet) {
  RawHttpServer server(RawHttpServer::Response(200, BlankPng(1, 1)));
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

TEST_F(HttpDownloadTest, SavesTheBodyReplacingAnOldFile) {
  const std::string picture = BlankPng(2, 2);
  RawHttpServer server(RawHttpServer::Response(200, picture));
  Write(target, "an older and longer picture");
  EXPECT_EQ(Download(server.Url("/p.png"), target), 0);
  EXPECT_EQ(Read(target), picture);
  EXPECT_TRUE(OnlyTargetInFolder());
}

// Every download is a picture to show: a body that is no PNG or JPEG within the pixel and scan
// bounds fails as a failed request does, and the picture saved before stays.
TEST_F(HttpDownloadTest, ABodyThatIsNoShowablePictureIsAFailedDownload) {
  const std::pair<const char*, std::string> bodies[] = {
      {"empty", ""},
      {"text", "not a picture"},
      {"SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110"/>)"},
      {"GIF", std::string("GIF89a\x00\x10\x00\x10\xF0\x00\x00", 13)},
      {"PNG of 8192 x 8192", BlankPng(8192, 8192)},
      {"PNG cut in its header", BlankPng(2, 2).substr(0, 20)},
      {"JPEG of 87,000 scans", ScanHeavyJpeg(87000)},
  };
  const std::string kept = BlankPng(3, 3);
  for (const auto& [what, body] : bodies) {
    SCOPED_TRACE(what);
    RawHttpServer server(RawHttpServer::Response(200, body));
    Write(target, kept);
    EXPECT_EQ(Download(server.Url("/p.png"), target), 1);
    EXPECT_EQ(Read(target), kept);
    EXPECT_TRUE(OnlyTargetInFolder());
  }
}

// A link planted where the file being written could go is never followed: the file it points
// at keeps its bytes, and the download still lands whole in the target.
TEST_F(HttpDownloadTest, APlantedLinkBesideTheTargetIsNotFollowed) {
  const std::string picture = BlankPng(3, 3);
  RawHttpServer server(RawHttpServer::Response(200, picture));
  const std::filesystem::path victim = folder / "victim.ini";
  Write(victim.string(), "precious");
  std::filesystem::create_symlink(victim, target + ".part");
  EXPECT_EQ(Download(server.Url("/p.png"), target), 0);
  EXPECT_EQ(Read(target), picture);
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
  RawHttpServer server(RawHttpServer::Response(200, BlankPng(1, 1)));
  EXPECT_EQ(Download(server.Url("/p.png"), (folder / "no-such-folder" / "p.png").string()), 2);
}

TEST_F(HttpDownloadTest, AShortWriteGivesCodeTwoAndKeepsTheOldFile) {
  RawHttpServer server(RawHttpServer::Response(200, BlankPng(1, 1) + std::string(64 * 1024, 'n')));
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
  constexpr int kHeld = CHttpClient::kMaxBackgroundTransfers;
  ASSERT_TRUE(PumpUntil([&] { return hosts[0].Arrivals() + hosts[1].Arrivals() >= kHeld; }));
  EXPECT_EQ(hosts[0].Arrivals() + hosts[1].Arrivals(), kHeld);
  for (HoldingServer& host : hosts)
    EXPECT_LE(host.Arrivals(), CHttpClient::kMaxBackgroundTransfersPerHost);
  EXPECT_LE(CHttpClient::WorkersRunning(), kHeld);
  // A transfer holds its socket, the server's end of it and the library's wake-up pairs.
  EXPECT_LE(OpenDescriptors(), descriptorsBefore + 6 * kHeld);

  for (HoldingServer& host : hosts) host.Release();
  ASSERT_TRUE(PumpUntil([&] { return done == kDownloads; }));
  ASSERT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
  EXPECT_EQ(hosts[0].Arrivals() + hosts[1].Arrivals(), kDownloads);
  for (int i = 0; i < kDownloads; ++i) {
    ASSERT_EQ(calls[i], 1) << i;
    ASSERT_EQ(codes[i], 0) << i;
    ASSERT_EQ(Read((folder / (std::to_string(i) + ".png")).string()),
              HoldingServer::Body("/p/" + std::to_string(i) + ".png"));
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
    // The pictures the host may hold, and the first of the others beside them.
    ASSERT_TRUE(server.WaitForArrivals(CHttpClient::kMaxBackgroundTransfersPerHost + 1));
    destroy ? page.reset() : page->CancelAll();
    server.Release();
    EXPECT_TRUE(PumpUntil([&] { return otherCalls == 2; }));
    EXPECT_TRUE(PumpUntil([] { return CHttpClient::RequestsInFlight() == 0; }));
    EXPECT_EQ(server.Arrivals(), CHttpClient::kMaxBackgroundTransfersPerHost + 2);
    EXPECT_EQ(pageCalls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

// The body goes to its file on the worker: with the UI thread kept away from its messages the
// whole file appears, and the callback then finds it in place.
TEST_F(HttpDownloadTest, TheFileIsWrittenWithoutTheUiThread) {
  std::string picture(15u << 20, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
  const std::string header = BlankPng(4, 4);
  picture.replace(0, header.size(), header);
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
  const auto reaper = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaperMs);
  while (!std::filesystem::exists(target) && std::chrono::steady_clock::now() < reaper)
    std::this_thread::yield();
  ASSERT_TRUE(std::filesystem::exists(target)) << "the file waits for the UI thread";
  EXPECT_FALSE(seen.has_value());
  EXPECT_TRUE(Read(target) == picture);
  ASSERT_TRUE(PumpUntil([&] { return seen.has_value(); }));
  EXPECT_TRUE(*seen == picture);
  EXPECT_TRUE(OnlyTargetInFolder());
}

// A download cancelled while its body is on the wire ends with the cancel, not with a time-out:
// its worker is free, it leaves no file, and the callback never runs.
TEST_F(HttpDownloadTest, ACancelledRunningDownloadEndsAtOnceAndLeavesNoFile) {
  LoopbackServer server;
  std::atomic<bool> started{false};
  server.Get("/big.png", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "image/png",
                                  [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset > 0) {
                                      // The rest never comes while the client listens.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      return sink.is_writable();
                                    }
                                    started = true;
                                    return sink.write("\x89PNG", 4);
                                  });
  });
  server.Start();
  NoTimeOutBeforeTheReaper();
  ASSERT_TRUE(CHttpClient::Download(&owner, server.Url("/big.png").c_str(), target.c_str(),
                                    [](int, const char*) {
                                      ADD_FAILURE() << "a cancelled download's callback ran";
                                      return true;
                                    }));
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  EXPECT_EQ(CHttpClient::WorkersRunning(), 1);
  owner.CancelAll();
  EXPECT_TRUE(PumpUntil(
      [] { return CHttpClient::RequestsInFlight() == 0 && CHttpClient::WorkersRunning() == 0; }));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A picture that sends no byte ends as a failed download after its own, shorter stall limit,
// while a request to the same silent server keeps waiting for the long poll's.
TEST_F(HttpDownloadTest, APictureStallsSoonerThanARequest) {
  CHttpClient::SetLimits(
      HttpLimits{.stallSeconds = 10 * kReaperMs / 1000, .downloadStallSeconds = 1});
  RawHttpServer silent("");
  std::optional<HttpReply> request;
  ASSERT_TRUE(CHttpClient::Get(&owner, silent.Url("/connect/l/qrconnect").c_str(), Into(&request)));
  std::optional<int> code;
  ASSERT_TRUE(CHttpClient::Download(&owner, silent.Url("/p.png").c_str(), target.c_str(),
                                    [&](int c, const char*) { return code = c, true; }));
  ASSERT_TRUE(PumpUntil([&] { return code.has_value(); }));
  EXPECT_EQ(*code, 1);
  EXPECT_FALSE(request.has_value());
  EXPECT_FALSE(std::filesystem::exists(target));
  owner.CancelAll();
}

}  // namespace
