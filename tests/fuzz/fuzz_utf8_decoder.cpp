// The Base64 module's hand-made UTF-8 decoder and encoder on arbitrary bytes: no read outside
// the input, no write outside the buffers, and a result that matches the buffer it describes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSetup.h"
#include "foundation/pConvert.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KeepBuffersWithoutLeakScans(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 64) return 0;  // every buffer is kept: small inputs keep a long run in memory
  const auto* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);
  char16_t* units = nullptr;
  const int count = pConvert().pUtf8ToUnicode(text, &length, &units);
  if (count > 0) {
    if (units == nullptr || count > length) std::abort();
    for (int i = 0; i < count; ++i) {
      if (units[i] == 0) std::abort();
    }
    if (units[count] != 0) std::abort();
    char* bytes = nullptr;
    if (pConvert().pToUtf8(units, &count, &bytes) <= 0 || bytes == nullptr) std::abort();
  } else if (units != nullptr) {
    std::abort();
  }
  return 0;
}
