#pragma once
// The input checks of the Base64 module: a text pointer and a pointer to its length are good
// when the pointer is set, the length is positive and the first `length` elements hold no zero.

bool CheckInputA(const char* text, const int* length);
bool CheckInputW(const char16_t* text, const int* length);
// True when a multi-byte form of `formBytes` bytes starting at `position` lies within the input.
bool CheckSequence(int position, int formBytes, int length);
