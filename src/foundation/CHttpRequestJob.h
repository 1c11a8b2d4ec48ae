#pragma once
// What a worker holds of one request: its own copies of everything it sends. Private to the
// HTTP client's files.

#include <memory>
#include <optional>
#include <string>

#include "CHttpClient.h"

struct SplitUrl {
  std::string host;
  int port = 0;
  std::string path;  // with the query
};

struct CHttpClient::Job {
  // Split on the UI thread, since the host and port decide when the request may start; none
  // when the URL cannot be split, which fails without a connection.
  std::optional<SplitUrl> target;
  std::string cookie;
  std::string headers;
  std::optional<std::string> savePath;
  int requestId;
  HttpLimits limits;
  std::shared_ptr<InFlight> inFlight;
};

struct CHttpClient::Reply {
  bool ok = false;
  std::string body;
  std::string cookie;
};
