#pragma once
// Version texts of executables: the value named `key` in a file's version resource, read in the
// resource's first translation. Every failure gives an empty text.

#include <string>

std::u16string GetFileVersionStringW(const std::u16string& key, const std::u16string& path);
std::string GetFileVersionStringA(const std::string& key, const std::string& path);

// "FileVersion" of the file of that bare name in the executable's folder (e.g. "TradeLark").
std::u16string GetFileVersionW(const std::u16string& fileName);
std::string GetFileVersionA(const std::string& fileName);
