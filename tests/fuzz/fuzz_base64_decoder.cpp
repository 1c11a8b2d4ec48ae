// The Base64 decoder, narrow and wide, on arbitrary text; what decodes must encode back to a
// text that decodes to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSetup.h"
#include "foundation/Base64Exports.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KeepBuffersWithoutLeakScans(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 256 || size < 1)
    return 0;  // every buffer is kept: small inputs keep a long run in memory
  const auto* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);
  char* bytes = nullptr;
  const int n = b64_DecryptA(text, length, &bytes);
  if (n > 0) {
    if (bytes == nullptr || bytes[0] == 0 || bytes[n] != 0) std::abort();
    const int plain = static_cast<int>(strnlen(bytes, n));  // the encoder takes no zero byte
    char* again = nullptr;
    if (b64_EncryptA(bytes, plain, &again) != (plain + 2) / 3 * 4) std::abort();
    char* back = nullptr;
    if (b64_DecryptA(again, (plain + 2) / 3 * 4, &back) != plain ||
        std::memcmp(back, bytes, plain) != 0) {
      std::abort();
    }
  }
  // The wide decoder on the same bytes, one unit each, both ways of reading the result.
  std::u16string wide(text, text + size);
  for (char16_t& unit : wide) unit = static_cast<unsigned char>(unit);
  char16_t* out = nullptr;
  b64_DecryptW(wide.data(), length, &out, 1);
  b64_DecryptW(wide.data(), length, &out, 0);
  return 0;
}
