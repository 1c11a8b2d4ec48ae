/*
 * Assembles a minidump in memory. A header comes first, then each stream is written into a growing
 * buffer, and last the stream directory, whose offset and count are patched back into the header.
 * DumpBuffer aligns blocks to four bytes and reports where they land; the stream writers return
 * those locations to DumpOf, which gathers them in a Directory. The parsed /proc maps drive both
 * the memory blocks (the stack and the code around the instruction pointer) and the module list.
 * BuildMinidump uses the crash's context, or captures the caller's own with getcontext.
 */
#include "MinidumpWriter.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "ProcessMaps.h"

namespace {

constexpr std::uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr std::uint32_t kVersion = 0xa793;

enum StreamType : std::uint32_t {
  kThreadListStream = 3,
  kModuleListStream = 4,
  kMemoryListStream = 5,
  kExceptionStream = 6,
  kSystemInfoStream = 7,
  kMiscInfoStream = 15,
  kLinuxCpuInfo = 0x47670003,
  kLinuxProcStatus = 0x47670004,
  kLinuxCmdLine = 0x47670006,
  kLinuxAuxv = 0x47670008,
  kLinuxMaps = 0x47670009,
};

constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint32_t kMiscProcessId = 0x1;
constexpr std::uint32_t kCvElfBuildId = 0x4270454c;  // "BpEL"

// The size of the AMD64 context record. ContextAmd64 fills a zeroed buffer of this length at fixed
// offsets.
constexpr std::size_t kContextAmd64Size = 1232;
constexpr std::uint32_t kContextAmd64Flags = 0x0010000f;  // control, integer, segments, FPU

// The stack above the stack pointer that is kept, and the red zone below it that leaf
// functions use without moving the stack pointer.
constexpr std::uint64_t kStackLimit = 256 * 1024;
constexpr std::uint64_t kRedZone = 128;
// Bytes kept on each side of the instruction pointer, 512 in all when the mapping allows.
constexpr std::uint64_t kCodeAroundIp = 256;

// Where a block sits in the file: its byte count and its offset from the file start. A size of 0
// means nothing was written.
struct Location {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

// A copy of process memory: the address it came from and where its bytes sit in the file. An empty
// block has size 0.
struct MemoryBlock {
  std::uint64_t start = 0;
  Location location;
};

// The file being built: little-endian fields appended one by one, so that no structure packing
// of the compiler leaks into the format (MINIDUMP_MODULE, for one, is 4-byte packed).
class DumpBuffer {
 public:
  // Offsets into the file are 32-bit values.
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(m_bytes.size()); }

  template <typename T>
  void Put(T value) {
    // Writes the low byte first, so the output is little-endian whatever the host. T must be an
    // integer type, since value is shifted.
    unsigned char raw[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
      raw[i] = static_cast<unsigned char>(value >> (8 * i));
    m_bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  void PutLocation(const Location& location) {
    Put(location.size);
    Put(location.rva);
  }
  void PutZeros(std::size_t count) { m_bytes.append(count, '\0'); }

  // Aligns first, so every returned offset is a multiple of four. An empty string gives a location
  // of size 0.
  Location Append(const std::string& bytes) {
    Align();
    const Location location{static_cast<std::uint32_t>(bytes.size()), Offset()};
    m_bytes += bytes;
    return location;
  }

  // A MINIDUMP_STRING: byte length, UTF-16 text, a terminating zero. Names are ASCII paths here;
  // other bytes are carried over one to one.
  std::uint32_t AppendString(const std::string& text) {
    Align();
    const std::uint32_t rva = Offset();
    // The length counts the UTF-16 text bytes without the terminator: "ab" gives 4, followed by
    // four text bytes and two zero bytes.
    Put(static_cast<std::uint32_t>(text.size() * 2));
    for (unsigned char c : text) Put(static_cast<std::uint16_t>(c));
    Put(std::uint16_t{0});
    return rva;
  }

  // Overwrites four bytes that were already written, such as the header fields that DumpOf
  // reserves; at + 3 must lie inside the buffer.
  void PatchU32(std::uint32_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<char>(value >> (8 * i));
  }

  // Pads with 0 to 3 zero bytes. At size 13 that is (4 - 1) % 4 = 3 bytes; at size 12 it is (4 -
  // 0) % 4 = 0.
  void Align() { m_bytes.append((4 - m_bytes.size() % 4) % 4, '\0'); }

  std::string Take() { return std::move(m_bytes); }

 private:
  std::string m_bytes;
};

// Stream entries in the order written. DumpOf writes them, with their count, after all the
// streams.
struct Directory {
  std::vector<std::pair<std::uint32_t, Location>> entries;
  void Add(std::uint32_t type, Location location) { entries.emplace_back(type, location); }
};

// Lays out the x86-64 registers of a ucontext at the offsets of the AMD64 context record and
// leaves the rest zero. On other architectures the record stays all zeros.
std::string ContextAmd64(const ucontext_t& context) {
  std::string raw(kContextAmd64Size, '\0');
#if defined(__x86_64__)
  auto set = [&raw](std::size_t at, auto value) {
    std::memcpy(raw.data() + at, &value, sizeof value);
  };
  const greg_t* g = context.uc_mcontext.gregs;
  set(48, kContextAmd64Flags);
  // REG_CSGSFS packs four 16-bit selectors: cs in bits 0-15, gs in 16-31, fs in 32-47, and the
  // last field in 48-63. Each goes to its own slot.
  const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  set(56, static_cast<std::uint16_t>(segments));        // cs
  set(64, static_cast<std::uint16_t>(segments >> 16));  // gs
  set(62, static_cast<std::uint16_t>(segments >> 32));  // fs
  set(66, static_cast<std::uint16_t>(segments >> 48));  // ss
  set(68, static_cast<std::uint32_t>(g[REG_EFL]));
  // The record stores the general registers in this order from offset 120, eight bytes each. So
  // Rsp lands at 120 + 8*4 = 152 and R15 at 240, just before Rip at 248.
  const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                       REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
  for (std::size_t i = 0; i < std::size(order); ++i)
    set(120 + 8 * i, static_cast<std::uint64_t>(g[order[i]]));
  set(248, static_cast<std::uint64_t>(g[REG_RIP]));
  // When fpregs is null the floating-point area stays zero.
  if (context.uc_mcontext.fpregs) {
    // The kernel's FXSAVE image is the layout of the context's floating-point save area.
    std::memcpy(raw.data() + 256, context.uc_mcontext.fpregs, 512);
    set(52, context.uc_mcontext.fpregs->mxcsr);
  }
#else
  (void)context;
#endif
  return raw;
}

// The stack block is anchored on this value, which is 0 on other architectures.
std::uint64_t StackPointer(const ucontext_t& context) {
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RSP]);
#else
  (void)context;
  return 0;
#endif
}

std::uint64_t InstructionPointer(const ucontext_t& context) {
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
  return 0;
#endif
}

// A linear search that returns the first range whose half-open span [start, end) holds the
// address.
const MappedRange* RangeHolding(const std::vector<MappedRange>& maps, std::uint64_t address) {
  for (const auto& range : maps) {
    if (address >= range.start && address < range.end) return &range;
  }
  return nullptr;
}

// Copies [start, end) clipped to the readable mapping that holds `anchor`.
MemoryBlock AppendMemory(DumpBuffer& out, const std::vector<MappedRange>& maps,
                         std::uint64_t anchor, std::uint64_t start, std::uint64_t end) {
  // The anchor, not start, picks the mapping. So sp - kRedZone may fall below the stack mapping,
  // and it is then clipped to that mapping's start.
  const MappedRange* range = RangeHolding(maps, anchor);
  if (!range || !range->readable) return {};
  start = std::max(start, range->start);
  end = std::min(end, range->end);
  // An unreadable mapping, or nothing left after clipping, gives an empty block. WriteMemoryList
  // leaves it out, and WriteThreadList writes it as a zero location.
  if (start >= end) return {};
  std::string bytes;
  // A read can stop short at an unmapped page, so the block may be shorter than end - start. Its
  // location records only the bytes actually read.
  ReadOwnMemory(start, end - start, bytes);
  if (bytes.empty()) return {};
  return MemoryBlock{start, out.Append(bytes)};
}

// Writes the version string first, then the system-info record that points to it.
Location WriteSystemInfo(DumpBuffer& out) {
  utsname names{};
  uname(&names);
  unsigned major = 0, minor = 0, build = 0;
  // A release such as "6.1.12-arch" gives major 6, minor 1 and build 12. Any field sscanf cannot
  // read stays 0.
  std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
  const std::string version =
      std::string("Linux ") + names.release + " " + names.version + " " + names.machine;
  const std::uint32_t csdRva = out.AppendString(version);

  std::uint32_t vendor[3] = {}, versionInfo = 0, features = 0;
  std::uint16_t level = 0, revision = 0;
#if defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  // Leaf 0 returns the vendor string in ebx, edx, ecx, which is the order it reads in.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
    vendor[0] = ebx;
    vendor[1] = edx;
    vendor[2] = ecx;
  }
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    versionInfo = eax;
    features = edx;
    level = static_cast<std::uint16_t>((eax >> 8) & 0xF);
    // From leaf 1's eax, level is the family field (bits 8-11). Revision puts the model (bits 4-7)
    // in the high byte and the stepping (bits 0-3) in the low byte. For example, eax 0x000906EA
    // gives level 6 and revision 0x0E0A.
    revision = static_cast<std::uint16_t>((((eax >> 4) & 0xF) << 8) | (eax & 0xF));
  }
#endif
  out.Align();
  const std::uint32_t start = out.Offset();
  out.Put(kArchitectureAmd64);
  out.Put(level);
  out.Put(revision);
  // The processor count is clamped to 255 to fit a one-byte field.
  out.Put(static_cast<std::uint8_t>(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 255)));
  out.Put(std::uint8_t{0});  // product type
  out.Put(static_cast<std::uint32_t>(major));
  out.Put(static_cast<std::uint32_t>(minor));
  out.Put(static_cast<std::uint32_t>(build));
  out.Put(kPlatformLinux);
  out.Put(csdRva);
  out.Put(std::uint16_t{0});  // suite mask
  out.Put(std::uint16_t{0});
  for (std::uint32_t word : vendor) out.Put(word);
  out.Put(versionInfo);
  out.Put(features);
  out.Put(std::uint32_t{0});  // AMD extended features
  // The size is measured from the record's start to the buffer's end rather than fixed.
  return Location{out.Offset() - start, start};
}

Location WriteMiscInfo(DumpBuffer& out) {
  out.Align();
  const std::uint32_t start = out.Offset();
  // The leading size field counts the whole 24-byte record: size, flags, process id and three
  // 4-byte times.
  out.Put(std::uint32_t{24});
  out.Put(kMiscProcessId);
  out.Put(static_cast<std::uint32_t>(getpid()));
  out.PutZeros(12);  // creation, user and kernel times
  return Location{out.Offset() - start, start};
}

struct ModuleEntry {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::string path;
};

// One entry per ELF image: a file mapping at offset 0 that starts with the ELF magic, spanning
// the later mappings of the same file.
std::vector<ModuleEntry> FindModules(const std::vector<MappedRange>& maps) {
  std::vector<ModuleEntry> modules;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const MappedRange& range = maps[i];
    // Only a readable mapping of an absolute path at file offset 0 can start an image, so
    // anonymous and bracketed entries are skipped.
    if (range.offset != 0 || range.path.empty() || range.path[0] != '/' || !range.readable)
      continue;
    std::string magic;
    if (ReadOwnMemory(range.start, 4, magic) != 4 || magic !=
                                                         "\x7f"
                                                         "ELF")
      continue;
    ModuleEntry module{range.start, range.end - range.start, range.path};
    // Consecutive mappings of the same path at non-zero offsets extend the module to the end of
    // the last one, gaps included. A mapping back at offset 0 starts a new entry.
    for (std::size_t j = i + 1;
         j < maps.size() && maps[j].path == range.path && maps[j].offset != 0; ++j) {
      module.size = maps[j].end - module.base;
    }
    modules.push_back(std::move(module));
  }
  return modules;
}

Location WriteModuleList(DumpBuffer& out, const std::vector<MappedRange>& maps) {
  struct Prepared {
    ModuleEntry module;
    std::uint32_t nameRva;
    Location cvRecord;
  };
  std::vector<Prepared> prepared;
  // Names and build-id records are written before the list itself, because each list entry needs
  // their offsets.
  for (auto& module : FindModules(maps)) {
    const std::uint32_t nameRva = out.AppendString(module.path);
    Location cv;
    const std::string buildId = ElfBuildIdAt(module.base);
    if (!buildId.empty()) {
      // The record is a 4-byte signature followed by the raw build id bytes. A module without a
      // build id gets a zero location.
      std::string record(4, '\0');
      std::memcpy(record.data(), &kCvElfBuildId, 4);
      cv = out.Append(record + buildId);
    }
    prepared.push_back({std::move(module), nameRva, cv});
  }
  out.Align();
  const std::uint32_t start = out.Offset();
  out.Put(static_cast<std::uint32_t>(prepared.size()));
  for (const auto& entry : prepared) {
    out.Put(entry.module.base);
    // The size field is 32 bits, so the module size is truncated to it.
    out.Put(static_cast<std::uint32_t>(entry.module.size));
    out.Put(std::uint32_t{0});  // checksum
    out.Put(std::uint32_t{0});  // time stamp
    out.Put(entry.nameRva);
    // Each entry is 108 bytes: base 8, size 4, checksum 4, time stamp 4, name 4, version info 52,
    // two 8-byte locations, and 16 reserved.
    out.PutZeros(52);  // VS_FIXEDFILEINFO: ELF images carry none
    out.PutLocation(entry.cvRecord);
    out.PutLocation(Location{});  // misc record
    out.PutZeros(16);             // reserved
  }
  return Location{out.Offset() - start, start};
}

// Writes a list of exactly one thread, the crashing one, with its stack block and its context.
Location WriteThreadList(DumpBuffer& out, pid_t threadId, const MemoryBlock& stack,
                         Location context) {
  out.Align();
  const std::uint32_t start = out.Offset();
  out.Put(std::uint32_t{1});
  out.Put(static_cast<std::uint32_t>(threadId));
  out.Put(std::uint32_t{0});  // suspend count
  out.Put(std::uint32_t{0});  // priority class
  out.Put(std::uint32_t{0});  // priority
  out.Put(std::uint64_t{0});  // thread environment block
  out.Put(stack.start);
  out.PutLocation(stack.location);
  out.PutLocation(context);
  return Location{out.Offset() - start, start};
}

Location WriteException(DumpBuffer& out, pid_t threadId, const EXCEPTION_RECORD& record,
                        Location context) {
  out.Align();
  const std::uint32_t start = out.Offset();
  out.Put(static_cast<std::uint32_t>(threadId));
  out.Put(std::uint32_t{0});
  out.Put(record.ExceptionCode);
  out.Put(record.ExceptionFlags);
  out.Put(std::uint64_t{0});  // nested record
  out.Put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)));
  // The parameter count is capped at EXCEPTION_MAXIMUM_PARAMETERS. The slots are still written to
  // that full number, zero-filled past count.
  const DWORD count = std::min(record.NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
  out.Put(static_cast<std::uint32_t>(count));
  out.Put(std::uint32_t{0});
  for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) {
    out.Put(static_cast<std::uint64_t>(i < count ? record.ExceptionInformation[i] : 0));
  }
  out.PutLocation(context);
  return Location{out.Offset() - start, start};
}

// Counts first so that the header matches the entries written. Blocks of size zero are left out of
// both.
Location WriteMemoryList(DumpBuffer& out, const std::vector<MemoryBlock>& blocks) {
  out.Align();
  const std::uint32_t start = out.Offset();
  std::uint32_t count = 0;
  for (const auto& block : blocks) count += block.location.size ? 1 : 0;
  out.Put(count);
  for (const auto& block : blocks) {
    if (!block.location.size) continue;
    out.Put(block.start);
    out.PutLocation(block.location);
  }
  return Location{out.Offset() - start, start};
}

// Writes the 32-byte header with the stream count and directory offset left at 0, to be patched
// once all streams exist.
std::string DumpOf(const MinidumpCrash& crash, const ucontext_t& context) {
  DumpBuffer out;
  out.Put(kSignature);
  out.Put(kVersion);
  const std::uint32_t streamCountAt = out.Offset();
  out.Put(std::uint32_t{0});
  const std::uint32_t directoryRvaAt = out.Offset();
  out.Put(std::uint32_t{0});
  out.Put(std::uint32_t{0});  // checksum
  // The time stamp is truncated to 32 bits.
  out.Put(static_cast<std::uint32_t>(std::time(nullptr)));
  out.Put(std::uint64_t{0});  // flags

  const std::string mapsText = ReadProcFile("/proc/self/maps");
  const std::vector<MappedRange> maps = ReadProcessMaps(mapsText);
  Directory directory;
  directory.Add(kSystemInfoStream, WriteSystemInfo(out));
  directory.Add(kMiscInfoStream, WriteMiscInfo(out));

  // The context is written once, and the thread list and the exception stream both point to that
  // same location.
  const Location contextLocation = out.Append(ContextAmd64(context));
  const std::uint64_t sp = StackPointer(context);
  // Keeps from 128 bytes below the stack pointer up to 256 KiB above it, clipped to the stack's
  // mapping.
  const MemoryBlock stack = AppendMemory(out, maps, sp, sp - kRedZone, sp + kStackLimit);
  const std::uint64_t ip = InstructionPointer(context);
  const MemoryBlock code = AppendMemory(out, maps, ip, ip - kCodeAroundIp, ip + kCodeAroundIp);

  directory.Add(kThreadListStream, WriteThreadList(out, crash.threadId, stack, contextLocation));
  if (crash.exception) {
    directory.Add(kExceptionStream,
                  WriteException(out, crash.threadId, *crash.exception, contextLocation));
  }
  directory.Add(kModuleListStream, WriteModuleList(out, maps));
  // Only the stack and code blocks go into the memory list, and an empty one is dropped.
  directory.Add(kMemoryListStream, WriteMemoryList(out, {stack, code}));
  directory.Add(kLinuxMaps, out.Append(mapsText));
  directory.Add(kLinuxProcStatus, out.Append(ReadProcFile("/proc/self/status")));
  directory.Add(kLinuxCmdLine, out.Append(ReadProcFile("/proc/self/cmdline")));
  directory.Add(kLinuxAuxv, out.Append(ReadProcFile("/proc/self/auxv")));
  directory.Add(kLinuxCpuInfo, out.Append(ReadProcFile("/proc/cpuinfo")));

  // The directory goes last, aligned. Its offset and the stream count are patched into the header
  // at offsets 12 and 8.
  out.Align();
  out.PatchU32(streamCountAt, static_cast<std::uint32_t>(directory.entries.size()));
  out.PatchU32(directoryRvaAt, out.Offset());
  for (const auto& [type, location] : directory.entries) {
    out.Put(type);
    out.PutLocation(location);
  }
  return out.Take();
}

}  // namespace

std::string BuildMinidump(const MinidumpCrash& crash) {
  // With a given context, threadId is used as passed, even when it is 0.
  if (crash.context) return DumpOf(crash, *crash.context);
  ucontext_t own;
  // getcontext captures this call's own registers, so the stack and code blocks then show the dump
  // code itself.
  getcontext(&own);
  MinidumpCrash withThread = crash;
  // The thread id is filled in only when the caller left it 0.
  if (!withThread.threadId) withThread.threadId = static_cast<pid_t>(syscall(SYS_gettid));
  return DumpOf(withThread, own);
}
