#pragma once
// The HTTP client's suites: a bus with a window standing in for the main window, an owner, and
// the reply of a plain request caught whole. Every test ends with no request in flight.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BusWindowFixture.h"
#include "foundation/CHttpClient.h"
#include "support/MessagePump.h"

struct HttpReply {
  bool ok = false;
  std::string body;
  unsigned long length = 0;
  bool terminated = false;  // a zero byte followed the body
  std::string cookie;
};

inline HttpCallback Into(std::optional<HttpReply>* reply) {
  return [reply](bool ok, const char* body, unsigned long length, const char* cookie) {
    *reply = HttpReply{ok, std::string(body, length), length, body[length] == '\0', cookie};
    return true;
  };
}

inline std::string Port(int port) { return std::to_string(port); }

inline bool Ignore(bool, const char*, unsigned long, const char*) { return true; }

class HttpClientTest : public BusWindowFixture {
 protected:
  void TearDown() override {
    // Every request of the test has ended before the bus goes.
    EXPECT_TRUE(PumpUntil(
        [] { return CHttpClient::RequestsInFlight() == 0 && CHttpClient::WorkersRunning() == 0; }));
    CHttpClient::SetLimits(HttpLimits{});
    BusWindowFixture::TearDown();
  }

  HttpReply Await(std::optional<HttpReply>& reply) {
    EXPECT_TRUE(PumpUntil([&] { return reply.has_value(); }));
    return reply.value_or(HttpReply{});
  }

  // Only a cancel, never one of the transfer's time-outs, ends a held transfer before the test's
  // reaper does.
  static void NoTimeOutBeforeTheReaper() {
    constexpr long kBeyond = 10 * kReaperMs / 1000;
    CHttpClient::SetLimits(HttpLimits{10, kBeyond, kBeyond, kBeyond});
  }

  CHttpClient owner;
};
