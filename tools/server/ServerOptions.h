#pragma once
// The command line of StandInServers:
//   StandInServers [SETTINGS_INI] [--port-offset N | --ports API,CRASH,WXLOGIN,WXPOLL]
//                  [--script FILE] [--set KEY=VALUE]... [--upload-dir DIR]
// SETTINGS_INI defaults to settings.ini beside the executable; the ports default to those of
// its ApiBase, CrashUploadUrl, WxLoginHost and WxPollHost; a port 0 is chosen by the system.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct ServerOptions {
  std::string settingsPath;
  int portOffset = 0;
  std::optional<std::array<int, 4>> ports;
  std::string scriptPath;
  std::vector<std::string> settings;  // --set KEY=VALUE, in order
  std::string uploadDir = "crash-uploads";
};

// nullopt with a message in error when the command line is wrong.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                const std::string& exeFolder, std::string& error);
