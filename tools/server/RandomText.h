#pragma once
// Random identifiers: QR-login uuids, login codes, tokens and session cookies.

#include <string>

// `length` characters drawn from `alphabet`.
std::string RandomText(std::size_t length, const std::string& alphabet);

inline const std::string kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline const std::string kHexDigits = "0123456789abcdef";
