#pragma once
// A valid PNG of any size that costs almost nothing to write: one bit a pixel, every pixel black,
// compressed with deflate, so that a picture of 20000 x 20000 pixels is a file of about 60 KiB.
// What a decoder makes of it is as large as the size says.

#include <string>

std::string BlankPng(unsigned width, unsigned height);
