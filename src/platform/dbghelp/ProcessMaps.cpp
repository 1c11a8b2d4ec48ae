/*
 * Reads this process's own state for the dump writer. It parses /proc maps lines into ranges,
 * reads proc files whole, and copies the process's own memory with process_vm_readv. It also finds
 * an ELF image's GNU build id by walking the program headers to the note segments.
 */
#include "ProcessMaps.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

std::vector<MappedRange> ReadProcessMaps(const std::string& mapsText) {
  std::vector<MappedRange> ranges;
  std::istringstream lines(mapsText);
  std::string line;
  while (std::getline(lines, line)) {
    MappedRange range;
    char perms[8] = {};
    int pathStart = 0;
    // A line such as "7f00-7f10 r-xp 00001000 08:01 42 /lib/x.so" fills start, end, perms and
    // offset. Device and inode are skipped, and %n records where the path begins. A line with
    // fewer than four fields is dropped.
    if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %7s %" SCNx64 " %*s %*s %n",
                    &range.start, &range.end, perms, &range.offset, &pathStart) < 4) {
      continue;
    }
    range.readable = perms[0] == 'r';
    range.executable = perms[2] == 'x';
    // For an anonymous mapping pathStart lands at the end of the line, so path stays empty.
    if (pathStart > 0 && static_cast<std::size_t>(pathStart) < line.size())
      range.path = line.substr(pathStart);
    ranges.push_back(std::move(range));
  }
  return ranges;
}

std::string ReadProcFile(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Stops at end of file or at the first read error, keeping what was read so far. A file that
    // cannot be opened yields "".
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

std::size_t ReadOwnMemory(std::uint64_t address, std::size_t size, std::string& out) {
  // Appends to out rather than replacing it, and returns only the count appended by this call.
  const std::size_t before = out.size();
  out.resize(before + size);
  std::size_t done = 0;
  const long page = sysconf(_SC_PAGESIZE);
  while (done < size) {
    // Page by page, so that an unmapped page ends the copy instead of failing all of it.
    const std::uint64_t at = address + done;
    // A chunk never crosses a page boundary. With 4096-byte pages, a 64-byte read at 0x1ff0 takes
    // 16 bytes first and then 48.
    const std::size_t chunk = std::min<std::size_t>(size - done, page - at % page);
    iovec local{out.data() + before + done, chunk};
    iovec remote{reinterpret_cast<void*>(at), chunk};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
    // A short read also ends the copy, so done counts only a prefix with no gaps.
    if (static_cast<std::size_t>(got) < chunk) break;
  }
  out.resize(before + done);
  return done;
}

namespace {

template <typename T>
bool ReadObject(std::uint64_t address, T& object) {
  std::string bytes;
  // Succeeds only when every byte of the object could be read.
  if (ReadOwnMemory(address, sizeof(T), bytes) != sizeof(T)) return false;
  std::memcpy(&object, bytes.data(), sizeof(T));
  return true;
}

std::string BuildIdInNotes(const std::string& notes) {
  std::size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
    Elf64_Nhdr header;
    std::memcpy(&header, notes.data() + at, sizeof header);
    // The name and the descriptor are each padded to four bytes. A name size of 4 ("GNU" plus its
    // zero) takes 4; a 20-byte descriptor takes 20 and a 5-byte one takes 8.
    const std::size_t nameSize = (header.n_namesz + 3u) & ~3u;
    const std::size_t descSize = (header.n_descsz + 3u) & ~3u;
    const std::size_t nameAt = at + sizeof header;
    const std::size_t descAt = nameAt + nameSize;
    // A note that claims more bytes than the buffer holds ends the walk.
    if (descAt + header.n_descsz > notes.size()) break;
    if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
        std::memcmp(notes.data() + nameAt, "GNU", 4) == 0) {
      return notes.substr(descAt, header.n_descsz);
    }
    at = descAt + descSize;
  }
  return {};
}

}  // namespace

std::string ElfBuildIdAt(std::uint64_t base) {
  Elf64_Ehdr elf;
  // Only a 64-bit ELF whose program header size matches Elf64_Phdr is searched.
  if (!ReadObject(base, elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_phentsize != sizeof(Elf64_Phdr)) {
    return {};
  }
  std::vector<Elf64_Phdr> headers(elf.e_phnum);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (!ReadObject(base + elf.e_phoff + i * sizeof(Elf64_Phdr), headers[i])) return {};
  }
  // The image's first loadable segment sits at base; everything else is relative to it.
  std::uint64_t firstLoad = UINT64_MAX;
  for (const auto& header : headers) {
    if (header.p_type == PT_LOAD && header.p_vaddr < firstLoad) firstLoad = header.p_vaddr;
  }
  if (firstLoad == UINT64_MAX) return {};
  // The load bias is base minus the first load address rounded down to 4 KiB, so bias + p_vaddr is
  // where each segment sits in memory. For example, base 0x7f0000400000 with a first p_vaddr of
  // 0x400000 gives bias 0x7f0000000000.
  const std::uint64_t bias = base - (firstLoad & ~std::uint64_t{0xFFF});
  constexpr std::uint64_t kNotesLimit = 64 * 1024;
  for (const auto& header : headers) {
    // Note segments over 64 KiB are skipped. A short read just leaves BuildIdInNotes less to walk.
    if (header.p_type != PT_NOTE || header.p_memsz > kNotesLimit) continue;
    std::string notes;
    ReadOwnMemory(bias + header.p_vaddr, header.p_memsz, notes);
    std::string id = BuildIdInNotes(notes);
    if (!id.empty()) return id;
  }
  return {};
}
