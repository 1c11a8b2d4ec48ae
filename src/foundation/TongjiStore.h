#pragma once
// tongji.ini beside the executable: the per-installation store of the device id ("Guid"), the
// saved session ("toke", "Cookie") and the lottery's "ItemHash", all in section "Tongji". The
// value "0" means none. Values are narrow text in the thread's ANSI code page.

#include <cstddef>
#include <string>

#include "foundation/CHttpClient.h"

// The longest value the store keeps: a token or a cookie longer than a URL can carry could never
// be sent. A longer stored value reads as missing, and WriteTongji refuses one.
constexpr std::size_t kMaxTongjiValue = CHttpClient::kMaxUrlLength;

// Full path of tongji.ini, narrowed with the system code page; empty when the executable's path
// is unknown.
std::string GetTongjiIniPath();

// The stored value whole; the default when the key or the file is missing, when tongji.ini is no
// regular file, or when the value is longer than kMaxTongjiValue. The file is read once, in time
// proportional to its size, and nothing of it is kept.
std::string ReadTongji(const char16_t* key, const char16_t* defaultValue);
// Stores the value whole; false when it is longer than kMaxTongjiValue (nothing is stored) or the
// file cannot be written.
bool WriteTongji(const char16_t* key, const char16_t* value);

// The installation's device id: a 36-character GUID text made once and kept in tongji.ini, the
// same for every caller within the process; "0" when none could be made.
std::string GetDeviceGuid();
