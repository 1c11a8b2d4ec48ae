/*
 * Hand-written conversions between bytes, UTF-8 and 16-bit units. Each method runs under Guarded
 * and checks its input with CheckInputA or CheckInputW before writing. pToUtf8 and pToUtf16 are
 * thin wrappers over pUnicodeToUtf8 and pUtf8ToUnicode, while the byte-per-unit pair copies
 * element by element. Output buffers come from NewBuffer, and each method returns the output's
 * length.
 */
#include "foundation/pConvert.h"

#include <cstdint>

#include "foundation/InputGuards.h"
#include "foundation/ModuleBuffers.h"

namespace {

// Bytes of the form a UTF-8 lead byte opens (1 for a plain or stray byte).
int FormBytes(unsigned char lead) {
  // Bytes 0x80 to 0xBF, continuation bytes out of place, land here too and are taken as single
  // bytes; 0xF8 and above open the old 5- and 6-byte forms.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

}  // namespace

int pConvert::pUtf8ToUnicode(const char* in, const int* length, char16_t** out) {
  return Guarded("pConvert::pUtf8ToUnicode", [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    const int n = *length;
    char16_t* units = NewBuffer<char16_t>(static_cast<size_t>(n) + 20);
    int written = 0;
    for (int i = 0; i < n;) {
      const unsigned char lead = static_cast<unsigned char>(in[i]);
      const int form = FormBytes(lead);
      std::uint32_t value;
      if (form == 1) {
        // A single byte is sign-extended: 'A' (0x41) stays 0x41, but a stray 0x80 becomes
        // 0xFFFFFF80, and after the cut to 16 bits below, 0xFF80.
        value =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(lead)));
      } else {
        // The form is checked before its continuation bytes are read; a failure ends the whole
        // call with 0 rather than -1.
        if (!CheckSequence(i, form, n)) return 0;
        static constexpr unsigned char kLeadMask[7] = {0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01};
        // Example: E4 B8 AD keeps 0x4 from the lead, then appends 0x38 and 0x2D six bits at a
        // time, giving 0x4E2D.
        value = lead & kLeadMask[form];
        for (int k = 1; k < form; ++k)
          value = (value << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
      }
      // Values above 0xFFFF, from 4- to 6-byte forms, keep only their low 16 bits.
      units[written++] = static_cast<char16_t>(value & 0xFFFF);
      i += form;
    }
    int count = 0;
    while (units[count] != 0) ++count;
    if (count < 1) return -1;
    *out = units;
    return count;
  });
}

int pConvert::pUnicodeToUtf8(const std::vector<int>& values, char** out) {
  return Guarded("pConvert::pUnicodeToUtf8", [&] {
    if (values.empty() || out == nullptr) return -1;
    char* bytes = NewBuffer<char>(values.size() * 5);
    int n = 0;
    auto put = [&](std::uint32_t byte) { bytes[n++] = static_cast<char>(byte); };
    for (int signedValue : values) {
      const auto v = static_cast<std::uint32_t>(signedValue);
      // Example: 0xE9 is below 0x800 and becomes C3 A9; 0x4E2D takes the next branch and becomes
      // E4 B8 AD.
      if (v < 0x80) {
        put(v);
      } else if (v < 0x800) {
        put(0xC0 | ((v >> 6) & 0x1F));
        put(0x80 | (v & 0x3F));
      } else if (v < 0x10000) {
        put(0xE0 | ((v >> 12) & 0x0F));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
      } else {  // never reached from pToUtf8, whose values are 16-bit units
        put(0xF0 | ((v >> 18) & 0x07));
        put(0x80 | ((v >> 12) & 0x3F));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
      }
    }
    *out = bytes;
    return n;
  });
}

int pConvert::pToUtf8(const char16_t* in, const int* length, char** out) {
  return Guarded("pConvert::pToUtf8", [&] {
    if (!CheckInputW(in, length) || out == nullptr) return -1;
    // Each char16_t is zero-extended into an int, so surrogate halves are encoded one at a time as
    // three-byte forms.
    const std::vector<int> values(in, in + *length);
    char* bytes = nullptr;
    const int n = pUnicodeToUtf8(values, &bytes);
    if (n <= 0) return -1;
    *out = bytes;
    return n;
  });
}

int pConvert::pToUtf16(const char* in, const int* length, char16_t** out) {
  return Guarded("pConvert::pToUtf16", [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    char16_t* units = nullptr;
    const int n = pUtf8ToUnicode(in, length, &units);
    if (n <= 0) return -1;
    *out = units;
    return n;
  });
}

int pConvert::pWString2String(const char16_t* in, const int* length, char** out) {
  return Guarded("pConvert::pWString2String", [&] {
    if (!CheckInputW(in, length) || out == nullptr) return -1;
    char* bytes = NewBuffer<char>(static_cast<size_t>(*length) + 1);
    // Lossy: 0x00E9 becomes 0xE9, but 0x4E2D becomes 0x2D.
    for (int i = 0; i < *length; ++i) bytes[i] = static_cast<char>(in[i] & 0xFF);
    *out = bytes;
    return *length;
  });
}

int pConvert::pString2WString(const char* in, const int* length, char16_t** out) {
  return Guarded("pConvert::pString2WString", [&] {
    if (!CheckInputA(in, length) || out == nullptr) return -1;
    char16_t* units = NewBuffer<char16_t>(static_cast<size_t>(*length) + 1);
    // The cast through unsigned char makes bytes 0x80 to 0xFF become units 0x0080 to 0x00FF, not
    // sign-extended values.
    for (int i = 0; i < *length; ++i) units[i] = static_cast<unsigned char>(in[i]);
    *out = units;
    return *length;
  });
}
