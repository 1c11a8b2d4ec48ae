/*
 * Checks the text and position arguments of the Base64 routines before those routines index into
 * the input.
 */
#include "foundation/InputGuards.h"

namespace {

template <typename Char>
bool CheckInput(const Char* text, const int* length) {
  if (text == nullptr || length == nullptr || *length <= 0) return false;
  for (int i = 0; i < *length; ++i) {
    // A zero anywhere inside the stated length rejects the whole input.
    if (text[i] == 0) return false;
  }
  return true;
}

}  // namespace

bool CheckInputA(const char* text, const int* length) { return CheckInput(text, length); }
bool CheckInputW(const char16_t* text, const int* length) { return CheckInput(text, length); }

bool CheckSequence(int position, int formBytes, int length) {
  // Comparing against length - formBytes avoids computing position + formBytes. With length 10, a
  // 3-byte form fits at position 7 but not at 8.
  return position >= 0 && formBytes > 0 && position <= length - formBytes;
}
