#pragma once
// tongji.ini beside the executable: the per-installation store of the device id ("Guid"), the
// saved session ("toke", "Cookie") and the lottery's "ItemHash", all in section "Tongji". The
// value "0" means none. Values are narrow text in the thread's ANSI code page.

#include <string>

// Full path of tongji.ini, narrowed with the system code page; empty when the executable's path
// is unknown.
std::string GetTongjiIniPath();

// The stored value whole, whatever its length; the default when the key or the file is missing.
std::string ReadTongji(const char16_t* key, const char16_t* defaultValue);
// Stores the value whole; a file that cannot be written stores nothing, silently.
void WriteTongji(const char16_t* key, const char16_t* value);

// The installation's device id: a 36-character GUID text made once and kept in tongji.ini, the
// same for every caller within the process; "0" when none could be made.
std::string GetDeviceGuid();
