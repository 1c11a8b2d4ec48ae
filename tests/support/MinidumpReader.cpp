/*
 * Parse takes the bytes, checks the header, and reads a directory of 12-byte entries into
 * m_streams as type to (size, offset); ParseStreams then fills the public fields from the streams
 * that are present. At and Slice never throw on a read past the end. They return a zero value or
 * an empty string and clear m_ok, so parsing carries on and its callers test m_ok afterwards. A
 * second Parse on the same object finds the earlier directory types again and fails as a
 * duplicate.
 */
#include "support/MinidumpReader.h"

#include <cstring>

template <typename T>
T MinidumpReader::At(std::uint64_t offset) const {
  T value{};
  // The offset is 64-bit, so a 32-bit offset plus a size cannot wrap. For example, in a 40-byte
  // file At<std::uint64_t>(36) needs bytes 36 to 43, finds 44 > 40, and yields 0 with m_ok
  // cleared.
  if (offset + sizeof(T) > m_bytes.size()) {
    // The const_cast lets the const readers record a failed read.
    const_cast<MinidumpReader*>(this)->m_ok = false;
    return value;
  }
  std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
  return value;
}

std::string MinidumpReader::Slice(std::uint32_t size, std::uint32_t rva) const {
  // The offset is widened before adding, so rva 0xFFFFFFF0 with size 0x20 sums to 2^32 + 16 and
  // fails here instead of wrapping to 16.
  if (std::uint64_t{rva} + size > m_bytes.size()) {
    const_cast<MinidumpReader*>(this)->m_ok = false;
    return {};
  }
  return m_bytes.substr(rva, size);
}

std::string MinidumpReader::StringAt(std::uint32_t rva) const {
  // A 32-bit byte length comes first, then two bytes per character. Only the first byte of each
  // pair is kept, so a length of 6 yields three characters and an odd last byte is dropped.
  const auto length = At<std::uint32_t>(rva);
  const std::string raw = Slice(length, rva + 4);
  std::string text;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) text.push_back(raw[i]);
  return text;
}

std::string MinidumpReader::Stream(std::uint32_t type) const {
  const auto found = m_streams.find(type);
  return found == m_streams.end() ? std::string()
                                  : Slice(found->second.first, found->second.second);
}

bool MinidumpReader::Parse(std::string bytes) {
  m_bytes = std::move(bytes);
  if (m_bytes.size() < 32 || m_bytes.compare(0, 4, "MDMP") != 0 || At<std::uint16_t>(4) != 0xa793) {
    return false;
  }
  const auto count = At<std::uint32_t>(8);
  const auto directory = At<std::uint32_t>(12);
  for (std::uint32_t i = 0; i < count && m_ok; ++i) {
    const std::uint64_t entry = directory + 12ull * i;
    const auto type = At<std::uint32_t>(entry);
    // A repeated stream type makes the whole dump malformed.
    if (m_streams.count(type)) return false;
    m_streams[type] = {At<std::uint32_t>(entry + 4), At<std::uint32_t>(entry + 8)};
    // The result is discarded: the call is only a bounds check, so a stream reaching past the end
    // of the file fails Parse here.
    Slice(m_streams[type].first, m_streams[type].second);
  }
  // m_ok is tested again because the reads in ParseStreams can clear it.
  return m_ok && ParseStreams() && m_ok;
}

bool MinidumpReader::ParseStreams() {
  if (HasStream(7)) {
    const auto rva = m_streams[7].second;
    processorArchitecture = At<std::uint16_t>(rva);
    platformId = At<std::uint32_t>(rva + 20);
  }
  if (HasStream(15)) processId = At<std::uint32_t>(m_streams[15].second + 8);
  if (HasStream(3)) {
    const auto rva = m_streams[3].second;
    const auto count = At<std::uint32_t>(rva);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Entries of 48 bytes follow the 4-byte count.
      const std::uint64_t at = rva + 4 + 48ull * i;
      Thread thread;
      thread.id = At<std::uint32_t>(at);
      thread.stackStart = At<std::uint64_t>(at + 24);
      thread.stack = Slice(At<std::uint32_t>(at + 32), At<std::uint32_t>(at + 36));
      thread.context = Slice(At<std::uint32_t>(at + 40), At<std::uint32_t>(at + 44));
      threads.push_back(std::move(thread));
    }
  }
  if (HasStream(6)) {
    const auto rva = m_streams[6].second;
    Exception e;
    e.threadId = At<std::uint32_t>(rva);
    e.code = At<std::uint32_t>(rva + 8);
    e.flags = At<std::uint32_t>(rva + 12);
    e.address = At<std::uint64_t>(rva + 24);
    e.context = Slice(At<std::uint32_t>(rva + 160), At<std::uint32_t>(rva + 164));
    exception = std::move(e);
  }
  if (HasStream(4)) {
    const auto rva = m_streams[4].second;
    const auto count = At<std::uint32_t>(rva);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t at = rva + 4 + 108ull * i;
      Module module;
      module.base = At<std::uint64_t>(at);
      module.size = At<std::uint32_t>(at + 8);
      module.name = StringAt(At<std::uint32_t>(at + 20));
      module.cvRecord = Slice(At<std::uint32_t>(at + 76), At<std::uint32_t>(at + 80));
      modules.push_back(std::move(module));
    }
  }
  if (HasStream(5)) {
    const auto rva = m_streams[5].second;
    const auto count = At<std::uint32_t>(rva);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t at = rva + 4 + 16ull * i;
      memory.push_back(
          {At<std::uint64_t>(at), Slice(At<std::uint32_t>(at + 8), At<std::uint32_t>(at + 12))});
    }
  }
  return true;
}

std::uint64_t ContextRegister(const std::string& context, std::size_t offset) {
  std::uint64_t value = 0;
  // Gives zero when the blob is too short for an eight-byte read at that offset.
  if (offset + 8 <= context.size()) std::memcpy(&value, context.data() + offset, 8);
  return value;
}
