#pragma once
// Conversions between the three forms of text in the program: narrow text in the thread's ANSI
// code page (the program's own), UTF-8 (the server edge) and UTF-16 (the kit and the wide
// calls). UnicodeToAnsi, Utf8ToUnicode, UnicodeToUtf8 and the two chains built on them raise
// ConversionError when the system conversion fails; AnsiToUnicode and ToAnsiString give an
// empty result instead. Text the target page lacks is replaced, never reported.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string UnicodeToAnsi(const std::u16string& text);
std::u16string Utf8ToUnicode(const std::string& text);
std::string UnicodeToUtf8(const std::u16string& text);
std::u16string AnsiToUnicode(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsWellFormedUtf8(std::string_view text);

// Utf8ToAnsi for outside input, which a reader must never let throw: nothing when the conversion
// fails.
std::optional<std::string> TryUtf8ToAnsi(const std::string& text);

// The first count characters of text in the thread's ANSI code page, cut on a character
// boundary (a double-byte or UTF-8 character is never split); text itself when it is shorter.
std::string LeadingAnsiCharacters(const std::string& text, std::size_t count);

// Narrows with the system code page (CP_ACP) rather than the thread's.
std::string ToAnsiString(const std::u16string& text);
