/*
 * Base64 for 16-bit text, made by chaining pConvert with the byte coders. Encoding narrows the
 * text to bytes (UTF-8 or low bytes), encodes them with pEnc and widens the result unit by unit.
 * Decoding narrows the Base64 text, decodes it with pDec and widens the bytes back, as UTF-8 or
 * one unit per byte. Any step that yields no output ends the call with -1.
 */
#include "foundation/myBase64_Unicode.h"

#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"
#include "foundation/pConvert.h"
#include "foundation/pDec.h"
#include "foundation/pEnc.h"

int myBase64_Unicode::pEncrypt(const char16_t* in, const int* length, char16_t** out, bool utf8) {
  return Guarded("myBase64_Unicode::pEncrypt", [&] {
    if (!CheckInputW(in, length) || out == nullptr) return -1;
    char* bytes = nullptr;
    const int byteCount = utf8 ? pConvert().pToUtf8(in, length, &bytes)
                               : pConvert().pWString2String(in, length, &bytes);
    if (byteCount <= 0) return -1;
    char* encoded = nullptr;
    const int encodedCount = pEnc().pDecrypt(bytes, &byteCount, &encoded);
    if (encodedCount <= 0) {
      *out = nullptr;
      return -1;
    }
    // Base64 text is plain ASCII, so widening keeps one unit per character and the count returned
    // equals encodedCount.
    return pConvert().pString2WString(encoded, &encodedCount, out);
  });
}

int myBase64_Unicode::pDecrypt(const char16_t* in, const int* length, char16_t** out, bool utf8) {
  return Guarded("myBase64_Unicode::pDecrypt", [&] {
    if (!CheckInputW(in, length) || out == nullptr) return -1;
    char* narrow = nullptr;
    const int narrowCount = pConvert().pWString2String(in, length, &narrow);
    if (narrowCount <= 0) return -1;
    char* bytes = nullptr;
    const int byteCount = pDec().pDecrypt(narrow, &narrowCount, &bytes);
    if (byteCount <= 0) return -1;
    char16_t* text = nullptr;
    const int units = utf8 ? pConvert().pToUtf16(bytes, &byteCount, &text)
                           : pConvert().pString2WString(bytes, &byteCount, &text);
    if (units <= 0) return -1;
    *out = text;
    return units;
  });
}
