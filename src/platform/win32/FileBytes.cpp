/*
 * Reads a whole regular file into an anonymous private mapping that grows with mremap. Read sizes
 * the first mapping from the file's status and doubles it whenever it fills, until read reports
 * end of file.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "DataFile.h"

std::optional<FileBytes> FileBytes::Read(const std::string& path) {
  struct stat st;
  const int fd = OpenDataFile(path, O_RDONLY, &st);
  if (fd < 0) return std::nullopt;
  const auto fail = [fd](int err) -> std::optional<FileBytes> {
    ::close(fd);
    // errno is set after close, because close may change it.
    errno = err;
    return std::nullopt;
  };
  FileBytes bytes;
  // One byte more than the file holds, so that a file that grows meanwhile is seen to.
  if (!bytes.Reserve(static_cast<std::size_t>(st.st_size) + 1)) return fail(ENOMEM);
  for (;;) {
    // A 10-byte file gets 11 bytes; if it grows to 11, the room fills and doubles to 22. An empty
    // file still gets 1, since a mapping of length 0 fails.
    if (bytes.m_size == bytes.m_capacity && !bytes.Reserve(bytes.m_capacity * 2))
      return fail(ENOMEM);
    const ssize_t n = ::read(fd, bytes.m_data + bytes.m_size, bytes.m_capacity - bytes.m_size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    bytes.m_size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

// The moved-from object holds no mapping, so its destructor unmaps nothing.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

// The other takes this one's pages, and gives them back when it goes.
FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  std::swap(m_data, other.m_data);
  std::swap(m_size, other.m_size);
  std::swap(m_capacity, other.m_capacity);
  return *this;
}

FileBytes::~FileBytes() {
  // The mapped length is the capacity, not the bytes held.
  if (m_data) ::munmap(m_data, m_capacity);
}

bool FileBytes::Reserve(std::size_t capacity) {
  // With MREMAP_MAYMOVE the pages may move, so m_data is taken from the result; on failure the old
  // mapping stays as it was.
  void* room = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  m_data = static_cast<char*>(room);
  m_capacity = capacity;
  return true;
}
