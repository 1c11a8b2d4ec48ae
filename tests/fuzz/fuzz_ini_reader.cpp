// The INI reader on arbitrary files: parsing, lookups and a write never fault, a file read and
// written back unchanged is byte-for-byte the same, a written key reads back, and exactly the
// values the reader says it gives back whole come back as they were written. The profile
// calls read the same bytes as a file, into buffers of a size the input picks, and always end
// what they copy with a zero inside the buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "win32/IniDocument.h"
#include "win32/Profile.h"

namespace {

// The input as a file: a memory file named through /proc, rewritten for each input.
const std::string& AsFile(std::string_view text) {
  static const int fd = memfd_create("fuzz.ini", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    std::abort();
  return path;
}

template <typename Char>
void CheckCopied(DWORD copied, const Char* buffer, DWORD size) {
  if (size == 0 ? copied != 0 : copied >= size || buffer[copied] != 0) std::abort();
}

void ReadAsProfile(std::string_view text, const std::string& section, const std::string& key) {
  const std::string& path = AsFile(text);
  const DWORD size = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 17;
  char narrow[16];
  CheckCopied(
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", narrow, size, path.c_str()),
      narrow, size);
  CheckCopied(GetPrivateProfileStringA(section.c_str(), nullptr, "", narrow, size, path.c_str()),
              narrow, size);
  CheckCopied(GetPrivateProfileStringA(nullptr, nullptr, "", narrow, size, path.c_str()), narrow,
              size);
  const std::u16string widePath(path.begin(), path.end());
  char16_t wide[16];
  CheckCopied(GetPrivateProfileStringW(u"Tongji", u"toke", u"0", wide, size, widePath.c_str()),
              wide, size);
  GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniDocument doc = IniDocument::Parse(text);
  if (doc.Serialize() != text) std::abort();
  doc.VisitSectionNames([&](std::string_view section) {
    doc.VisitKeyNames(section, [&](std::string_view key) { return doc.Get(section, key) || true; });
    return true;
  });
  // Names and the value taken from the input itself, so the fuzzer reaches odd ones.
  const size_t cut = size / 3;
  const std::string section(text.substr(0, cut / 2));
  const std::string key(text.substr(cut / 2, cut - cut / 2));
  const std::string value(text.substr(cut, cut));
  ReadAsProfile(text, section, key);
  if (doc.Set(section, key, value)) {
    const std::string written = doc.Serialize();
    const IniDocument reread = IniDocument::Parse(written);
    const std::optional<std::string_view> read = reread.Get(section, key);
    if (!read) std::abort();
    // A zero byte stays in the document; only the profile calls end a text there.
    if (value.find('\0') == std::string::npos &&
        (*read == value) != IniDocument::ReadsBackWhole(value))
      std::abort();
  }
  doc.DeleteKey(section, key);
  doc.DeleteSection(section);
  return 0;
}
