#pragma once
// What the minidump writer needs to know about this process's own address space: its mappings
// (from /proc/self/maps), a safe way to copy its memory, and the ELF build id of a loaded image.

#include <cstdint>
#include <string>
#include <vector>

struct MappedRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t offset = 0;
  bool readable = false;
  bool executable = false;
  std::string path;
};

std::vector<MappedRange> ReadProcessMaps(const std::string& mapsText);

// The whole text of a /proc file (they report size 0, so read until the end).
std::string ReadProcFile(const char* path);

// Copies [address, address + size) of this process into out; stops at the first page that is not
// mapped. Never faults, so it is safe on memory a crash may have damaged.
std::size_t ReadOwnMemory(std::uint64_t address, std::size_t size, std::string& out);

// The GNU build id of the ELF image loaded at base, empty when it has none or is not ELF.
std::string ElfBuildIdAt(std::uint64_t base);
