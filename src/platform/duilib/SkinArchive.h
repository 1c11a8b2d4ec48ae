#pragma once
// The skin archive: a zip held in memory (the caller keeps the bytes alive), read with libzip.
// Entry names use '/' and match without case, as they did on the system the skin was made for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct zip zip_t;

namespace DuiLib {

class SkinArchive {
 public:
  SkinArchive();
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // Replaces what was open; false (and nothing open) when the bytes are no zip archive.
  bool Open(const void* data, size_t size);
  bool IsOpen() const { return m_zip != nullptr; }
  // The bytes of a file entry; nothing for a missing entry, a folder or a damaged one (one that
  // inflates to fewer bytes than the archive's directory says).
  std::optional<std::string> Read(std::string_view name) const;
  // Whether the archive has a file entry of that name (whole or not).
  bool Holds(std::string_view name) const;

 private:
  void Close();
  // The index of a file entry, or -1.
  std::int64_t Locate(std::string_view name) const;
  zip_t* m_zip = nullptr;
  size_t m_size = 0;
};

// The archive first, then the name as a path on disk.
std::optional<std::string> LoadSkinFile(const SkinArchive& archive, std::string_view name);

}  // namespace DuiLib
