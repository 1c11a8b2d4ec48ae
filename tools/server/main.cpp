// StandInServers: the maker's API server, its crash-upload server and WeChat's two QR-login
// hosts, as stand-ins for the demo and the end-to-end tests. Every server listens on 127.0.0.1
// only. The bound ports are printed first, one line a server ("api-port N", "crash-port N",
// "wxlogin-port N", "wxpoll-port N", then "ready"), then one line a request. SIGTERM or SIGINT
// ends it cleanly.

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "ApiRoutes.h"
#include "CrashUploadRoutes.h"
#include "ServerOptions.h"
#include "SettingsFile.h"
#include "StandInContext.h"
#include "WeChatRoutes.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// Resolves /proc/self/exe and keeps the folder with its trailing slash, so settings.ini can be
// appended directly. If readlink fails, the result is "", and the name is then resolved against
// the working directory.
std::string ExecutableFolder() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
  return folder.substr(0, folder.rfind('/') + 1);
}

// Holds one server's name for logging, the settings key its default port comes from, the routes to
// add, and its bound port and listening thread.
struct ServerSlot {
  using AddRoutes = std::function<void(httplib::Server&, StandInContext&)>;
  ServerSlot(const char* slotName, const char* slotSetting, AddRoutes add)
      : name(slotName), setting(slotSetting), addRoutes(std::move(add)) {}

  const char* name;
  const char* setting;
  AddRoutes addRoutes;
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

bool ReadScript(const std::string& path, StandInContext& context, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the script " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Apply gives "" on success and a message otherwise; the same convention is used for each --set
  // line below.
  error = context.script.Apply(text.str());
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc),
                                          ExecutableFolder(), error);
  if (!options) {
    std::cerr << "StandInServers: " << error << "\n";
    return 2;
  }
  const auto settings = SettingsFile::Load(options->settingsPath);
  if (!settings) {
    std::cerr << "StandInServers: cannot read " << options->settingsPath << "\n";
    return 2;
  }

  StandInContext context;
  context.apiPrefix = PathOf(settings->Get("ApiBase"));
  context.signKey = settings->Get("LoginSignKey");
  context.appId = settings->Get("WxAppId");
  context.uploadDir = options->uploadDir;
  if (context.signKey.empty() || context.appId.empty()) {
    std::cerr << "StandInServers: " << options->settingsPath << " lacks LoginSignKey or WxAppId\n";
    return 2;
  }
  if (!options->scriptPath.empty() && !ReadScript(options->scriptPath, context, error)) {
    std::cerr << "StandInServers: " << error << "\n";
    return 2;
  }
  for (const std::string& line : options->settings) {
    if (const std::string wrong = context.script.Apply(line); !wrong.empty()) {
      std::cerr << "StandInServers: --set " << wrong << "\n";
      return 2;
    }
  }

  // The order matters. Index 0 is the API server and index 2 the login host, read back as apiPort
  // and wxLoginPort, and --ports lists its four ports in this same order.
  std::array<ServerSlot, 4> slots{{
      {"api", "ApiBase", AddApiRoutes},
      {"crash", "CrashUploadUrl", AddCrashUploadRoutes},
      {"wxlogin", "WxLoginHost", AddWxLoginRoutes},
      {"wxpoll", "WxPollHost", AddWxPollRoutes},
  }};

  // The signals are taken by sigwait below, never by a server thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // This must run before any server thread starts, because new threads inherit this mask.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  for (std::size_t i = 0; i < slots.size(); ++i) {
    ServerSlot& slot = slots[i];
    const int wanted = options->ports
                           ? (*options->ports)[i]
                           : PortOf(settings->Get(slot.setting), 80) + options->portOffset;
    // Port 0 asks the system for a free port and records the one bound, while a failed fixed bind
    // records -1. The range check below also catches an offset that pushes a port past 65535.
    slot.port = wanted == 0 ? slot.server.bind_to_any_port(kLoopback)
                            : (slot.server.bind_to_port(kLoopback, wanted) ? wanted : -1);
    if (slot.port <= 0 || slot.port > 65535) {
      std::cerr << "StandInServers: cannot listen on " << kLoopback << ":" << wanted << " ("
                << slot.name << ")\n";
      return 1;
    }
  }
  context.apiPort = slots[0].port;
  context.wxLoginPort = slots[2].port;
  // All ports are bound, and apiPort and wxLoginPort set, before any route is added or any line
  // printed, so a failed bind prints nothing on standard output.
  for (ServerSlot& slot : slots) {
    slot.addRoutes(slot.server, context);
    LogRequests(slot.server, slot.name);
    std::printf("%s-port %d\n", slot.name, slot.port);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (ServerSlot& slot : slots)
    slot.thread = std::thread([&slot] { slot.server.listen_after_bind(); });

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Setting stopping before stop() lets held polls end within about 20 ms instead of running their
  // full hold.
  context.stopping = true;
  for (ServerSlot& slot : slots) slot.server.stop();
  for (ServerSlot& slot : slots) slot.thread.join();
  std::printf("stopped\n");
  return 0;
}
