/*
 * Writes files whole: a fresh file is created under a random name beside the target, then renamed
 * over it. CreateBeside draws the names, and each creator supplies how a file is made.
 * ReplaceFileWhole chains the write, rename and removal steps. A hashed table of atomic counters
 * is bumped after each successful rename.
 */
#include "FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>

#include "Files.h"
#include "LastError.h"
#include "PathText.h"

namespace {

constexpr int kBesideNameAttempts = 8;
// ".%08x%08x.part" after the target's name.
constexpr std::size_t kBesideHexDigits = 16;
constexpr std::string_view kBesideEnd = ".part";

// A fixed table keeps the memory the same however many files a run writes; paths that share a
// counter only make a file look written once more than it was.
constexpr std::size_t kCounters = 1024;
// Zero at start; a slot only ever grows.
std::array<std::atomic<std::uint64_t>, kCounters> g_putInPlace{};

std::atomic<std::uint64_t>& CounterOf(const std::string& path) {
  // Paths whose hashes agree modulo 1024 share a slot.
  return g_putInPlace[std::hash<std::string>{}(path) % kCounters];
}

// Draws names beside target until create (which refuses a name taken, a link above all, and
// says so in taken) makes a file under one.
template <typename Made, typename Create>
Made CreateBeside(const std::string& target, std::string& beside, Made none, Create create) {
  std::random_device random;
  for (int attempt = 0; attempt < kBesideNameAttempts; ++attempt) {
    char suffix[32];
    // Each draw is padded to eight hex digits, giving the sixteen that BesideFileTarget looks for.
    std::snprintf(suffix, sizeof suffix, ".%08x%08x%s", random(), random(), kBesideEnd.data());
    beside = target + suffix;
    bool taken = false;
    const Made made = create(beside, taken);
    // Retries only when the name was taken. Any other failure, such as a missing folder, would
    // recur under every name, so it is returned at once.
    if (made != none || !taken) return made;
  }
  return none;
}

int CreateBesideDescriptor(const std::string& target, std::string& beside, mode_t mode) {
  return CreateBeside(target, beside, -1, [mode](const std::string& name, bool& taken) {
    // O_CREAT with O_EXCL fails with EEXIST on any existing name, a symbolic link included,
    // instead of opening through it.
    const int made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    taken = made < 0 && errno == EEXIST;
    return made;
  });
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> WriteBesideFile(const std::string& target, std::string_view bytes) {
  std::string beside;
  const int fd = CreateBesideDescriptor(target, beside, 0666);
  if (fd < 0) return std::nullopt;
  const bool whole = WriteAll(fd, bytes);
  // The last bytes may fail to reach the file only when it is closed.
  if (::close(fd) != 0 || !whole) {
    RemoveBesideFile(beside);
    return std::nullopt;
  }
  return beside;
}

int CreatePrivateBesideFile(const std::string& target, std::string& beside) {
  return CreateBesideDescriptor(target, beside, 0600);
}

HANDLE CreateBesideFile(const std::string& target, std::string& beside) {
  return CreateBeside(
      target, beside, INVALID_HANDLE_VALUE, [](const std::string& name, bool& taken) {
        const HANDLE made =
            CreateFileW(WideFromFileSystem(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
        taken = made == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
        return made;
      });
}

bool PutInPlace(const std::string& beside, const std::string& target) {
  // rename replaces whatever the target name holds in one step, and a symbolic link there is
  // replaced, not followed.
  if (::rename(beside.c_str(), target.c_str()) != 0) return false;
  // Counted only after the rename succeeded. The release pairs with the acquire in
  // TimesPutInPlace.
  CounterOf(target).fetch_add(1, std::memory_order_release);
  return true;
}

void RemoveBesideFile(const std::string& beside) { ::unlink(beside.c_str()); }

std::optional<std::string> BesideFileTarget(std::string_view name) {
  // For example, "a.png.0123456789abcdef.part" has 27 characters and the tail is 22, so dot is 5
  // and the result is "a.png". A name no longer than the tail would leave an empty target and is
  // refused.
  const std::size_t tail = 1 + kBesideHexDigits + kBesideEnd.size();
  if (name.size() <= tail || !name.ends_with(kBesideEnd)) return std::nullopt;
  const std::size_t dot = name.size() - tail;
  if (name[dot] != '.') return std::nullopt;
  for (const char c : name.substr(dot + 1, kBesideHexDigits)) {
    // Only lowercase digits are accepted, as %x writes them.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return std::string(name.substr(0, dot));
}

bool ReplaceFileWhole(const std::string& target, std::string_view bytes) {
  const std::optional<std::string> beside = WriteBesideFile(target, bytes);
  if (!beside) return false;
  if (PutInPlace(*beside, target)) return true;
  // A failed rename leaves the file beside the target, so it is removed here.
  RemoveBesideFile(*beside);
  return false;
}

std::uint64_t TimesPutInPlace(const std::string& path) {
  return CounterOf(path).load(std::memory_order_acquire);
}
