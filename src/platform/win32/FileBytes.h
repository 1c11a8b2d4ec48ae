#pragma once
// A file's bytes, read once, in pages of their own that go back to the system when the object
// goes: reading a file of any size leaves nothing of it in the allocator's free lists. Only a
// regular file is read (OpenDataFile), so a FIFO or a device under its name never holds the reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class FileBytes {
 public:
  // The file's bytes; nothing when it cannot be read or is no regular file (errno tells why:
  // EISDIR for a folder, ENXIO for a FIFO, a socket or a device).
  static std::optional<FileBytes> Read(const std::string& path);

  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::string_view View() const { return {m_data, m_size}; }

 private:
  // Room for at least `capacity` bytes, keeping those held; false when the system has none.
  bool Reserve(std::size_t capacity);

  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};
