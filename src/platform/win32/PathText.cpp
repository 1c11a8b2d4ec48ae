/*
 * Converts file names between the caller's encodings and UTF-8 file-system names, skipping
 * conversion of narrow text while the system code page is UTF-8; a null path gives an empty
 * string.
 */
#include "PathText.h"

#include "CodePage.h"

std::string FileSystemPath(LPCSTR path) {
  if (path == nullptr) return {};
  if (GetACP() == CP_UTF8) return path;
  return NarrowText(CP_UTF8, WidenText(CP_ACP, path));
}

std::string FileSystemPath(LPCWSTR path) {
  if (path == nullptr) return {};
  return NarrowText(CP_UTF8, path);
}

std::u16string WideFromFileSystem(const std::string& name) { return WidenText(CP_UTF8, name); }

std::string AnsiFromFileSystem(const std::string& name) {
  if (GetACP() == CP_UTF8) return name;
  return NarrowText(CP_ACP, WidenText(CP_UTF8, name));
}
