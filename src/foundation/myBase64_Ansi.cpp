/*
 * Base64 for byte strings: both methods go through Forward, which runs the coder under Guarded,
 * checks the input and out, and calls the coder's pDecrypt. It hands back the coder's buffer and
 * count, and turns a zero or negative count into -1 with out left untouched.
 */
#include "foundation/myBase64_Ansi.h"

#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"
#include "foundation/pDec.h"
#include "foundation/pEnc.h"

namespace {

template <typename Coder>
int Forward(const char* name, const char* in, const int* length, char** out) {
  return Guarded(name, [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    char* result = nullptr;
    const int n = Coder().pDecrypt(in, length, &result);
    if (n <= 0) return -1;
    *out = result;
    return n;
  });
}

}  // namespace

int myBase64_Ansi::pEncrypt(const char* in, const int* length, char** out) {
  return Forward<pEnc>("myBase64_Ansi::pEncrypt", in, length, out);
}

int myBase64_Ansi::pDecrypt(const char* in, const int* length, char** out) {
  return Forward<pDec>("myBase64_Ansi::pDecrypt", in, length, out);
}
