#pragma once
// A small reader of minidump files for tests: checks the header and bounds and exposes the
// streams the writer produces, so tests can assert on what a debugger would read.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class MinidumpReader {
 public:
  struct Thread {
    std::uint32_t id = 0;
    std::uint64_t stackStart = 0;
    std::string stack;
    std::string context;
  };
  struct Exception {
    std::uint32_t threadId = 0;
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;
    std::string context;
  };
  struct Module {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::string name;
    std::string cvRecord;
  };
  struct Memory {
    std::uint64_t start = 0;
    std::string bytes;
  };

  // False when the bytes are not a well-formed minidump (bad header, a stream out of bounds).
  bool Parse(std::string bytes);

  bool HasStream(std::uint32_t type) const { return m_streams.count(type) != 0; }
  std::string Stream(std::uint32_t type) const;

  std::vector<Thread> threads;
  std::optional<Exception> exception;
  std::vector<Module> modules;
  std::vector<Memory> memory;
  std::uint16_t processorArchitecture = 0;
  std::uint32_t platformId = 0;
  std::uint32_t processId = 0;

 private:
  template <typename T>
  T At(std::uint64_t offset) const;
  std::string Slice(std::uint32_t size, std::uint32_t rva) const;
  std::string StringAt(std::uint32_t rva) const;
  bool ParseStreams();

  std::string m_bytes;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> m_streams;
  bool m_ok = true;
};

// Reads CONTEXT_AMD64 registers out of a context blob.
std::uint64_t ContextRegister(const std::string& context, std::size_t offset);
constexpr std::size_t kContextRsp = 152;
constexpr std::size_t kContextRip = 248;
