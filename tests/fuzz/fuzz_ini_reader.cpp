// The INI reader on arbitrary files: parsing, lookups and a write never fault, a file read and
// written back unchanged is byte-for-byte the same, and a written key reads back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "win32/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniDocument doc = IniDocument::Parse(text);
  if (doc.Serialize() != text) std::abort();
  for (std::string_view section : doc.SectionNames()) {
    for (std::string_view key : doc.KeyNames(section)) doc.Get(section, key);
  }
  // Names and the value taken from the input itself, so the fuzzer reaches odd ones.
  const size_t cut = size / 3;
  const std::string section(text.substr(0, cut / 2));
  const std::string key(text.substr(cut / 2, cut - cut / 2));
  const std::string value(text.substr(cut, cut));
  if (doc.Set(section, key, value)) {
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    if (!reread.Get(section, key)) std::abort();
  }
  doc.DeleteKey(section, key);
  doc.DeleteSection(section);
  return 0;
}
