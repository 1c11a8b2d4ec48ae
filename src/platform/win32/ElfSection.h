#pragma once
// Reads one named section of an ELF file (32- or 64-bit, little-endian) without loading the
// file: only its headers, the section-name table and the section are read. Every offset and
// size is checked against the file, so a truncated or hostile file gives nothing, not a fault.

#include <optional>
#include <string>

// The section's bytes; nothing when the file is missing, is no ELF file, lacks the section or
// the section is larger than `limit` bytes.
std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name,
                                          size_t limit);
