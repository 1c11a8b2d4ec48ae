#pragma once
// The stand-in servers of tools/server on free loopback ports, with their request log (one line
// a request: "api GET /linkHarbor/api/... 200") and their run-time script (POST /__control).

#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../ChildProcess.h"
#include "LineLog.h"
#include "StandInSettings.h"

namespace httplib {
class Client;
}

class StandIns {
 public:
  // settings: "key=value" lines of the outcome script, given at start.
  explicit StandIns(const std::vector<std::string>& settings = {});

  bool Ready() const { return m_ready; }
  int Port(const std::string& server) const;
  // "http://127.0.0.1:<api port>/linkHarbor"
  std::string ApiBase() const;
  // The settings.ini that points the program at these servers.
  std::string ProgramSettings() const;
  // The body of a GET to the API server ("" on failure); target begins with "/".
  std::string Get(const std::string& target);
  // Changes the script while the servers run; false when they refuse a line.
  bool Control(const std::string& lines);
  // Requests of that name (as the script names them) the API server has taken so far, whether
  // answered or still held.
  int Taken(const std::string& name);
  // The targets of those requests in the order they came (the log has them as they were answered).
  std::vector<std::string> Arrivals(const std::string& name);
  // The goods of that index in the catalogue, as the goods list gives it (null when there is none).
  Json::Value ListedGoods(int index);

  LineLog& Requests() { return m_requests; }

 private:
  httplib::Client ApiClient() const;

  StandInSettings m_serverSettings;
  std::unique_ptr<ChildProcess> m_process;
  LineLog m_requests;
  std::map<std::string, int> m_ports;
  bool m_ready = false;
};
