#pragma once
// File names as the file system takes them: wide names are UTF-16 and become UTF-8; narrow names
// are in the system code page and pass through unchanged while that page is UTF-8.

#include <string>

#include "Types.h"

std::string FileSystemPath(LPCSTR path);
std::string FileSystemPath(LPCWSTR path);

// A name read from the file system, as UTF-16 or as text of the system code page.
std::u16string WideFromFileSystem(const std::string& name);
std::string AnsiFromFileSystem(const std::string& name);
