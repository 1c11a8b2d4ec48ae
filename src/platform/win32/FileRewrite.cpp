#include "FileRewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "FileBytes.h"
#include "FileReplace.h"
#include "LastError.h"

namespace {

// What a chain of symbolic links finally names, the last one possibly dangling; a link's
// relative target counts from the link's own folder.
std::optional<std::string> FollowLinks(std::string path) {
  constexpr int kMaxLinks = 40;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) == sizeof link) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    std::string target(link, static_cast<size_t>(n));
    if (target.empty() || target.front() != '/') {
      const size_t slash = path.rfind('/');
      target.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    }
    path = std::move(target);
  }
  errno = ELOOP;
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Holds an exclusive flock on a folder while it lives. The folder, not the file, because the
// file is replaced by rename: a lock on the replaced file's inode would guard nothing.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd < 0) return;
    int rc;
    while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int err = errno;
      ::close(m_fd);
      m_fd = -1;
      errno = err;
    }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd;
};

BOOL Fail(int err) {
  SetLastError(ErrorFromErrno(err));
  return FALSE;
}

void (*g_beforeRename)(const std::string& beside) = nullptr;

// Writes a file beside the target, of the naming that the next start's clean-up knows, and
// renames it over the target.
BOOL Replace(const std::string& path, const std::string& bytes) {
  struct stat st;
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  std::string beside;
  const int fd = CreatePrivateBesideFile(path, beside);
  if (fd < 0) return Fail(errno);
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (ok && g_beforeRename) g_beforeRename(beside);
  if (!ok || ::rename(beside.c_str(), path.c_str()) != 0) {
    const int renameErr = ok ? errno : err;
    RemoveBesideFile(beside);
    return Fail(renameErr);
  }
  return TRUE;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

BOOL RewriteFile(const std::string& path,
                 const std::function<bool(std::string_view bytes, std::string& changed)>& change) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return Fail(errno);
  const FolderLock lock(FolderOf(*target));
  if (!lock.Held()) return Fail(errno);
  std::optional<FileBytes> bytes = FileBytes::Read(*target);
  if (!bytes) {
    // Only a missing file starts empty: one that is there but cannot be read keeps its content.
    if (errno != ENOENT) return Fail(errno);
    bytes.emplace();
  }
  std::string changed;
  if (!change(bytes->View(), changed)) return FALSE;
  return Replace(*target, changed);
}

void RemoveLeftRewrites(const std::string& path) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return;
  const std::string folder = FolderOf(*target), name = NameOf(*target);
  const FolderLock lock(folder);
  if (!lock.Held()) return;
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return;
  while (const dirent* entry = ::readdir(entries)) {
    if (BesideFileTarget(entry->d_name) != name) continue;
    const std::string beside = folder + "/" + entry->d_name;
    struct stat st;
    if (::lstat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) RemoveBesideFile(beside);
  }
  ::closedir(entries);
}

namespace rewrite_testing {

void SetBeforeRename(void (*hook)(const std::string& beside)) { g_beforeRename = hook; }

}  // namespace rewrite_testing
