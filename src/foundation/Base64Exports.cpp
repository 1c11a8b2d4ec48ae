/*
 * Exports Base64 encoding and decoding of 16-bit text and of bytes to other programs. Each
 * plain-named function forwards to its twin. The twin builds a temporary codec object and hands it
 * the address of its own copy of len, so the caller's value never changes. Assembler aliases then
 * give the twins their decorated symbol names.
 */
#include "foundation/Base64Exports.h"

#include "foundation/myBase64_Ansi.h"
#include "foundation/myBase64_Unicode.h"

// The decorated twins. x86-64 has one calling convention, so they differ from the plain names
// only in their symbols, which an assembler alias gives them.
extern "C" {

int b64EncryptW_twin(const char16_t* in, int len, char16_t** out, int utf8) {
  // Only the low byte of utf8 sets the flag: 0x100 gives false, 0x101 gives true.
  return myBase64_Unicode().pEncrypt(in, &len, out, (utf8 & 0xFF) != 0);
}

int b64DecryptW_twin(const char16_t* in, int len, char16_t** out, int utf8) {
  return myBase64_Unicode().pDecrypt(in, &len, out, (utf8 & 0xFF) != 0);
}

int b64EncryptA_twin(const char* in, int len, char** out) {
  return myBase64_Ansi().pEncrypt(in, &len, out);
}

int b64DecryptA_twin(const char* in, int len, char** out) {
  return myBase64_Ansi().pDecrypt(in, &len, out);
}

int b64_EncryptW(const char16_t* in, int len, char16_t** out, int utf8) {
  return b64EncryptW_twin(in, len, out, utf8);
}
int b64_DecryptW(const char16_t* in, int len, char16_t** out, int utf8) {
  return b64DecryptW_twin(in, len, out, utf8);
}
int b64_EncryptA(const char* in, int len, char** out) { return b64EncryptA_twin(in, len, out); }
int b64_DecryptA(const char* in, int len, char** out) { return b64DecryptA_twin(in, len, out); }

}  // extern "C"

// Makes decorated a global function symbol at target's address; the quotes let the name hold '@'.
#define TRADELARK_ALIAS(decorated, target) \
  asm(".globl \"" decorated                \
      "\"\n"                               \
      ".type \"" decorated                 \
      "\", @function\n"                    \
      ".set \"" decorated "\", " #target "\n")

TRADELARK_ALIAS("_b64EncryptW@16", b64EncryptW_twin);
TRADELARK_ALIAS("_b64DecryptW@16", b64DecryptW_twin);
TRADELARK_ALIAS("_b64EncryptA@12", b64EncryptA_twin);
TRADELARK_ALIAS("_b64DecryptA@12", b64DecryptA_twin);
