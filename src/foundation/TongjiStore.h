#pragma once
// tongji.ini beside the executable: the per-installation store of the device id ("Guid"), the
// saved session ("toke", "Cookie") and the lottery's "ItemHash", all in section "Tongji". The
// value "0" means none. Values are narrow text in the thread's ANSI code page.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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
// Several values from one read of the file, in the order of the keys, each as ReadTongji gives
// it: what is read together costs one read.
struct TongjiKey {
  const char16_t* key;
  const char16_t* defaultValue;
};
std::vector<std::string> ReadTongjiValues(std::initializer_list<TongjiKey> keys);
// Stores the value whole; false when it does not fit (below: nothing is stored) or the file cannot
// be written.
bool WriteTongji(const char16_t* key, const char16_t* value);

// Whether ReadTongji would give a value (narrow text in the thread's ANSI code page) back byte
// for byte: Changed when the file or the code page would change it (a line break or a zero byte,
// blanks or tabs at either end, enclosing quotes, bytes that are no text of the code page).
enum class TongjiFit { Whole, TooLong, Changed };
TongjiFit FitInTongji(std::string_view value);

struct TongjiValue {
  const char16_t* key;
  std::string_view value;  // ANSI code page
};
// Stores every value in one rewrite of the file, or none: false when one does not fit whole or
// the file cannot be written. What belongs together (a session's token and cookie) is never
// stored in halves.
bool WriteTongjiValues(std::initializer_list<TongjiValue> values);

// The installation's device id: a 36-character GUID text made once and kept in tongji.ini, the
// same for every caller within the process; "0" when none could be made.
std::string GetDeviceGuid();
