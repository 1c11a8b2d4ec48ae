/*
 * Maps the Win32 file calls onto POSIX descriptors. Opening turns the access and disposition
 * values into open flags, opens through OpenDataFile and registers a FileObject that owns the
 * descriptor as a handle. Later calls look the handle up again to get the descriptor back.
 * Failures are turned from errno into GetLastError codes. The path calls (delete, create folder,
 * exists, attributes) convert the name with FileSystemPath, act on it directly and keep no state.
 */
#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "DataFile.h"
#include "Handle.h"
#include "LastError.h"
#include "PathText.h"

namespace {

class FileObject : public KernelObject {
 public:
  explicit FileObject(int fd) : m_fd(fd) {}
  // The object owns the descriptor: destroying it closes the file.
  ~FileObject() override { ::close(m_fd); }
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// Gives -1 with ERROR_INVALID_HANDLE when the handle names no FileObject, so callers only need to
// test for a negative result.
int FileDescriptor(HANDLE file) {
  FileObject* object = HandleObject<FileObject>(file);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return object->fd();
}

BOOL Fail(int err) {
  SetLastError(ErrorFromErrno(err));
  return FALSE;
}

HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  int flags = 0;
  const bool reads = access & GENERIC_READ;
  const bool writes = access & (GENERIC_WRITE | FILE_APPEND_DATA);
  // FILE_APPEND_DATA alone counts as writing; with neither bit set the file opens read-only.
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  // Appending is set only without GENERIC_WRITE: GENERIC_WRITE | FILE_APPEND_DATA still writes at
  // the file pointer.
  if ((access & FILE_APPEND_DATA) && !(access & GENERIC_WRITE)) flags |= O_APPEND;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Checked after the disposition, so a bad disposition reports ERROR_INVALID_PARAMETER even for
  // an empty path.
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = OpenDataFile(path, flags);
  if (fd < 0) {
    // EEXIST, which CREATE_NEW gives, gets the file-specific code rather than the general
    // translation.
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  return RegisterHandle(std::make_unique<FileObject>(fd));
}

}  // namespace

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD, HANDLE) {
  // The share mode, security, flags and template are ignored.
  return OpenFile(FileSystemPath(name), access, disposition);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD,
                   HANDLE) {
  return OpenFile(FileSystemPath(name), access, disposition);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  const int fd = FileDescriptor(file);
  if (fd < 0) return INVALID_SET_FILE_POINTER;
  // Any method other than FILE_BEGIN or FILE_CURRENT counts as FILE_END.
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t offset = distance;
  if (distanceHigh) {
    // With distanceHigh the two halves form one 64-bit offset: high 1 and low 0 give 4294967296.
    // Without it, distance is sign-extended, so -10 with FILE_END seeks 10 bytes before the end.
    offset =
        static_cast<off_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                           static_cast<DWORD>(distance));
  }
  off_t at = ::lseek(fd, offset, whence);
  if (at < 0) {
    Fail(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
  // A position whose low half is 0xFFFFFFFF is indistinguishable from INVALID_SET_FILE_POINTER, so
  // success is also written to the last error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(at);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  const int fd = FileDescriptor(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return INVALID_FILE_SIZE;
  // A 5 GiB file gives high 1 and low 1073741824.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
  return static_cast<DWORD>(st.st_size);
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, DWORD* written, void* overlapped) {
  if (written) *written = 0;
  const int fd = FileDescriptor(file);
  if (fd < 0) return FALSE;
  // Null data is accepted only with a zero size.
  if (overlapped != nullptr || (data == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(data);
  DWORD done = 0;
  // Short writes and EINTR are retried until every byte is written. On failure, written still
  // reports how many bytes made it.
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      return Fail(errno);
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID data, DWORD size, DWORD* read, void* overlapped) {
  if (read) *read = 0;
  const int fd = FileDescriptor(file);
  if (fd < 0) return FALSE;
  if (overlapped != nullptr || (data == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ssize_t n;
  do {
    // A single read, which may return fewer bytes than asked for. At end of file it returns 0 and
    // the call still succeeds.
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(errno);
  if (read) *read = static_cast<DWORD>(n);
  return TRUE;
}

namespace {

BOOL DeletePath(const std::string& path) {
  struct stat st;
  // lstat, so a link to a folder is unlinked itself while a real folder is refused with EACCES.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EACCES);
  return ::unlink(path.c_str()) == 0 ? TRUE : Fail(errno);
}

BOOL MakeDirectory(const std::string& path) {
  // The 0777 mode is narrowed by the process umask.
  if (::mkdir(path.c_str(), 0777) == 0) return TRUE;
  return Fail(errno);
}

BOOL PathExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link counts as absent.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? TRUE : FALSE;
}

DWORD AttributesOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
    Fail(path.empty() ? ENOENT : errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  const bool link = S_ISLNK(st.st_mode);
  // For a link, stat decides whether it names a folder. A dangling link comes out as ARCHIVE |
  // REPARSE_POINT.
  const bool folder =
      link ? ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) : S_ISDIR(st.st_mode);
  return (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE) |
         (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

}  // namespace

BOOL DeleteFileW(LPCWSTR name) { return DeletePath(FileSystemPath(name)); }
BOOL DeleteFileA(LPCSTR name) { return DeletePath(FileSystemPath(name)); }
BOOL CreateDirectoryW(LPCWSTR name, SECURITY_ATTRIBUTES*) {
  return MakeDirectory(FileSystemPath(name));
}
BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES*) {
  return MakeDirectory(FileSystemPath(name));
}
BOOL PathFileExistsW(LPCWSTR path) { return PathExists(FileSystemPath(path)); }
BOOL PathFileExistsA(LPCSTR path) { return PathExists(FileSystemPath(path)); }
DWORD GetFileAttributesW(LPCWSTR name) { return AttributesOf(FileSystemPath(name)); }
DWORD GetFileAttributesA(LPCSTR name) { return AttributesOf(FileSystemPath(name)); }
