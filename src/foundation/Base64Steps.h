#pragma once
// The steps of Base64 (RFC 4648 alphabet) on one group.

// Three bytes to four 6-bit values.
void Encode3To4(const unsigned char in[3], unsigned char out[4]);
// Four 6-bit values to three bytes, each kept to its low eight bits (values of 255 included).
void Decode4To3(const unsigned char in[4], unsigned char out[3]);
// The 6-bit value of an alphabet character; 255 for any other byte.
unsigned char Base64Value(char c);

extern const char kBase64Alphabet[65];
