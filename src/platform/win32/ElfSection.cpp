/*
 * Reads one ELF section through a bounds-checked reader. ReadElfSection checks the identification
 * bytes and picks the 32- or 64-bit layout. Find then loads the section-name table and returns the
 * bytes of the first section with the wanted name.
 */
#include "ElfSection.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "DataFile.h"

namespace {

class ElfFile {
 public:
  explicit ElfFile(const std::string& path) {
    struct stat st;
    m_fd = OpenDataFile(path, O_RDONLY, &st);
    if (m_fd >= 0) m_size = static_cast<std::uint64_t>(st.st_size);
  }
  ~ElfFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // Written so that no sum can overflow: with a file size of 100, offset 90 and size 20 fail
  // because 20 exceeds 100 - 90. A file that failed to open has size 0, so every nonempty read
  // from it fails.
  bool Contains(std::uint64_t offset, std::uint64_t size) const {
    return offset <= m_size && size <= m_size - offset;
  }

  bool Read(std::uint64_t offset, void* out, std::uint64_t size) const {
    if (!Contains(offset, size)) return false;
    auto* bytes = static_cast<char*>(out);
    // pread may return fewer bytes than asked, so it loops; end of file (0) or an error fails the
    // whole read.
    while (size > 0) {
      ssize_t n = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      bytes += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::uint64_t>(n);
    }
    return true;
  }

  template <typename T>
  bool Read(std::uint64_t offset, T* out) const {
    return Read(offset, out, sizeof(T));
  }

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

template <typename Ehdr, typename Shdr>
std::optional<std::string> Find(const ElfFile& file, const std::string& name, size_t limit) {
  Ehdr header;
  if (!file.Read(0, &header) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum) {
    return std::nullopt;
  }
  auto section = [&](std::uint64_t index, Shdr* out) {
    return file.Read(header.e_shoff + index * sizeof(Shdr), out);
  };
  Shdr names;
  // The name table is capped at 1 MiB before it is allocated.
  if (!section(header.e_shstrndx, &names) || names.sh_size > (1u << 20)) return std::nullopt;
  std::string table(names.sh_size, '\0');
  if (!file.Read(names.sh_offset, table.data(), table.size())) return std::nullopt;
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    Shdr candidate;
    if (!section(i, &candidate)) return std::nullopt;
    if (candidate.sh_name >= table.size()) continue;
    const char* at = table.data() + candidate.sh_name;
    // strnlen keeps an unterminated name inside the table, and the name must match in full, not
    // just as a prefix.
    if (strnlen(at, table.size() - candidate.sh_name) != name.size() ||
        name.compare(0, name.size(), at, name.size()) != 0) {
      continue;
    }
    // Only the first section with that name counts: one with no bytes in the file (SHT_NOBITS) or
    // one over the limit gives nothing, and no later section is tried.
    if (candidate.sh_type == SHT_NOBITS || candidate.sh_size > limit) return std::nullopt;
    std::string bytes(candidate.sh_size, '\0');
    if (!file.Read(candidate.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name,
                                          size_t limit) {
  ElfFile file(path);
  unsigned char ident[EI_NIDENT];
  // Header fields are used as read, with no byte swapping, so only little-endian files are taken.
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB) {
    return std::nullopt;
  }
  if (ident[EI_CLASS] == ELFCLASS64) return Find<Elf64_Ehdr, Elf64_Shdr>(file, name, limit);
  if (ident[EI_CLASS] == ELFCLASS32) return Find<Elf32_Ehdr, Elf32_Shdr>(file, name, limit);
  return std::nullopt;
}
