#pragma once
// The installation's settings: settings.ini beside the executable, section "Settings", with the
// keys ApiBase, CrashUploadUrl, WxAppId, WxLoginHost, WxPollHost, PurchaseLink and LoginSignKey.
// A missing or empty setting gives an empty text and is logged once per key; the feature that
// needs it then fails as it would with an unreachable server.

#include <string>

class Settings {
 public:
  static std::string Get(const char* key);
  // Full path of settings.ini.
  static std::string FilePath();
};
