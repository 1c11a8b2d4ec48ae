/*
 * Builds the usage-report URL from the API base setting, the caller's type and value, the device
 * id and the executable's file version, and hands it to one sender kept for the process.
 */
#include "LockReport.h"

#include <string>

#include "CHttpClient.h"
#include "CReportSender.h"
#include "FileVersion.h"
#include "Settings.h"
#include "TextConversion.h"
#include "TongjiStore.h"
#include "win32/ModulePath.h"

namespace {

// The running executable's own file name, without its folder.
std::string OwnFileName() {
  char16_t path[4096] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
  const std::u16string full(path, length);
  // Keeps what follows the last '/' of the module path; with no '/' the whole path stays, since
  // npos + 1 is 0.
  return UnicodeToAnsi(full.substr(full.find_last_of(u'/') + 1));
}

}  // namespace

void SendLockReport(const char* type, const char* value) {
  const std::string url =
      Settings::Get("ApiBase") + "/api/report/lockReport" +
      "?type=" + CHttpClient::Escape(AnsiToUtf8(std::string("tradelark:") + type)) +
      "&value=" + CHttpClient::Escape(AnsiToUtf8(value)) + "&deviceuid=" + GetDeviceGuid() +
      "&version=" + GetFileVersionA(OwnFileName());
  static const CReportSender sender;
  sender.Send(url, "");
}
