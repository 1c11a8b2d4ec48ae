#pragma once
// What the four stand-in servers share: the settings, the outcome script, the accounts, the
// QR logins in progress, the pictures, the bound ports and the request counts.

#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Accounts.h"
#include "OutcomeScript.h"
#include "Pictures.h"
#include "QrLogins.h"

struct StandInContext {
  std::string apiPrefix;  // the path of ApiBase, "/linkHarbor"
  std::string signKey;    // LoginSignKey
  std::string appId;      // WxAppId
  std::string uploadDir;
  int apiPort = 0;
  int wxLoginPort = 0;

  OutcomeScript script;
  Accounts accounts;
  QrLogins logins;
  Pictures pictures;
  std::atomic<bool> stopping{false};

  // "http://127.0.0.1:<api port>" followed by the API prefix.
  std::string ApiBase() const { return "http://127.0.0.1:" + std::to_string(apiPort) + apiPrefix; }
  // Waits up to ms, returning early when the servers stop; false when they stop.
  bool Hold(int ms) const;
  // Waits while held() says so, as Hold does.
  bool HoldWhile(const std::function<bool()>& held) const;
  // Counts a request of that name; target, when given, is kept in the order requests came (the
  // first kMaxArrivalsKept of a name): the servers' log is written once a reply went out, so a
  // later request's line can come first.
  void Count(const std::string& name, const std::string& target = {});
  // What the script has a hostile server send as a picture: the kind its own key names
  // (goodsPictureKind, qrPictureKind; "" for a picture without one), else pictureKind's; nullopt
  // for the servers' own pictures.
  std::optional<std::string> HostilePictureFor(const std::string& ownKindKey) const;
  Json::Value Counts() const;
  // The targets kept of a name's requests, first come first.
  Json::Value Arrivals(const std::string& name) const;

 private:
  mutable std::mutex m_countMutex;
  std::map<std::string, int> m_counts;
  static constexpr std::size_t kMaxArrivalsKept = 1000;
  std::map<std::string, std::vector<std::string>> m_arrivals;
};

// The value as compact JSON with UTF-8 text written out.
std::string JsonText(const Json::Value& value);
void ReplyJson(httplib::Response& res, const Json::Value& value);
std::string HtmlEscape(const std::string& text);
// Logs each request line to standard output, one line a request, tagged with the server's name.
void LogRequests(httplib::Server& server, const std::string& tag);
