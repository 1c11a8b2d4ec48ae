#include "StandIns.h"

#include <httplib.h>

namespace {

const std::string kBin = TRADELARK_BIN_DIR;
// The constructor waits for a port line from each of these servers, in this order.
const char* const kServers[] = {"api", "crash", "wxlogin", "wxpoll"};

std::unique_ptr<ChildProcess> StartServers(const StandInSettings& serverSettings,
                                           const std::vector<std::string>& settings) {
  // Port 0 for each of the four servers lets each one take a free loopback port and report it.
  std::vector<std::string> argv = {
      kBin + "/StandInServers", serverSettings.Path(),     "--ports", "0,0,0,0",
      "--upload-dir",           "/nonexistent-e2e-uploads"};
  // Each setting is passed as "--set key=value".
  for (const std::string& setting : settings) argv.insert(argv.end(), {"--set", setting});
  return std::make_unique<ChildProcess>(argv);
}

}  // namespace

// A client of the API server that waits as long as the reaper for an answer: the servers may be
// busy with the program's many requests.
httplib::Client StandIns::ApiClient() const {
  httplib::Client client("127.0.0.1", Port("api"));
  // httplib takes the time-out in whole seconds, so kReaperMs is divided by 1000.
  client.set_read_timeout(kReaperMs / 1000, 0);
  client.set_write_timeout(kReaperMs / 1000, 0);
  return client;
}

StandIns::StandIns(const std::vector<std::string>& settings)
    : m_process(StartServers(m_serverSettings, settings)), m_requests(*m_process) {
  if (!m_process->Started()) return;
  for (const char* server : kServers) {
    const auto line = m_requests.WaitFor(std::string(server) + "-port ");
    if (!line) return;
    // The port is the text after the last blank; "api-port 40123" gives 40123.
    m_ports[server] = std::stoi(line->substr(line->rfind(' ') + 1));
  }
  // Ready only after every port was read and "ready" was seen; any earlier failure returns with
  // m_ready false.
  m_ready = m_requests.WaitFor("ready").has_value();
}

int StandIns::Port(const std::string& server) const {
  const auto found = m_ports.find(server);
  // An unknown server, or one whose port was never read, gives port 0.
  return found == m_ports.end() ? 0 : found->second;
}

std::string StandIns::ApiBase() const {
  return "http://127.0.0.1:" + std::to_string(Port("api")) + StandInSettings::kApiPath;
}

std::string StandIns::ProgramSettings() const {
  const std::string host = "127.0.0.1:";
  return "[Settings]\nApiBase=" + ApiBase() + "\nCrashUploadUrl=http://" + host +
         std::to_string(Port("crash")) +
         "/download/DmpUpload.php\nWxAppId=" + StandInSettings::kAppId + "\nWxLoginHost=" + host +
         std::to_string(Port("wxlogin")) + "\nWxPollHost=" + host + std::to_string(Port("wxpoll")) +
         "\nPurchaseLink=http://" + host + std::to_string(Port("api")) +
         "/shop\nLoginSignKey=" + StandInSettings::kSignKey + "\n";
}

std::string StandIns::Get(const std::string& target) {
  httplib::Client client = ApiClient();
  const auto res = client.Get(target.c_str());
  // Any status other than 200, or no answer at all, is turned into "".
  return res && res->status == 200 ? res->body : "";
}

bool StandIns::Control(const std::string& lines) {
  httplib::Client client = ApiClient();
  const auto res = client.Post("/__control", lines, "text/plain");
  return res && res->status == 200;
}

int StandIns::Taken(const std::string& name) {
  Json::Value state;
  // When the body is empty or does not parse, state stays null and the count comes out as 0.
  Json::Reader().parse(Get("/__control"), state);
  return state["counts"][name].asInt();
}

std::vector<std::string> StandIns::Arrivals(const std::string& name) {
  Json::Value targets;
  Json::Reader().parse(Get("/__arrivals?name=" + name), targets);
  std::vector<std::string> arrivals;
  for (const Json::Value& target : targets) arrivals.push_back(target.asString());
  return arrivals;
}

Json::Value StandIns::ListedGoods(int index) {
  Json::Value list;
  Json::Reader().parse(
      Get(StandInSettings::kApiPath +
          std::string("/api/qlk/query_goods_list?pageIndex=1&pageSize=100&timestamp=")),
      list);
  // An index past the end of the list yields a null value.
  return list["result"]["list"][index];
}
