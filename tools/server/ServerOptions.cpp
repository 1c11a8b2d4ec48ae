/*
 * Turns the command-line words into ServerOptions, starting from settings.ini in the executable's
 * folder. A word not starting with "--" replaces the settings path, so the last such word wins.
 * Each option takes the next word as its value, and the first wrong word stops parsing with a
 * message.
 */
#include "ServerOptions.h"

#include <charconv>
#include <sstream>

namespace {

// Only a whole decimal number is accepted. "80x" stops short of end, and "-1" parses but fails the
// range check.
bool ParsePort(const std::string& text, int& port) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, port);
  return !text.empty() && result.ec == std::errc() && result.ptr == end && port >= 0 &&
         port <= 65535;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                const std::string& exeFolder, std::string& error) {
  ServerOptions options;
  options.settingsPath = exeFolder + "settings.ini";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg.rfind("--", 0) != 0) {
      options.settingsPath = arg;
    } else if (!hasValue) {
      error = arg + " needs a value";
      return std::nullopt;
    } else if (arg == "--port-offset") {
      if (!ParsePort(args[++i], options.portOffset)) {
        error = "--port-offset takes 0 to 65535";
        return std::nullopt;
      }
    } else if (arg == "--ports") {
      // Exactly four comma-joined values are required: "1,2,3" fails on the fourth getline, and
      // "1,2,3,4,5" fails the check after the loop.
      std::array<int, 4> ports{};
      std::stringstream list(args[++i]);
      std::string item;
      for (int& port : ports)
        if (!std::getline(list, item, ',') || !ParsePort(item, port)) {
          error = "--ports takes four ports joined by commas (0: any free port)";
          return std::nullopt;
        }
      if (std::getline(list, item, ',')) {
        error = "--ports takes exactly four ports";
        return std::nullopt;
      }
      options.ports = ports;
    } else if (arg == "--script") {
      options.scriptPath = args[++i];
    } else if (arg == "--set") {
      options.settings.push_back(args[++i]);
    } else if (arg == "--upload-dir") {
      options.uploadDir = args[++i];
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return options;
}
