/*
 * Writes and ships crash dumps. WriteCrashDump builds the dated name, writes a minidump through
 * the DbgHelp writer it loads at crash time into a beside file, and renames that file into place.
 * UploadCrashDumps then sends every matching dump of the folder under one shared deadline and
 * deletes each one sent. UploadCrashDump posts a single file as the form item "file".
 */
#include "CrashDump.h"

#include <chrono>
#include <cstdio>

#include "CHttpUploader.h"
#include "ExecutableNames.h"
#include "FileVersion.h"
#include "InstallFolders.h"
#include "Log.h"
#include "Settings.h"
#include "dbghelp/DbgHelp.h"
#include "win32/CurrentProcess.h"
#include "win32/Debugger.h"
#include "win32/FileReplace.h"
#include "win32/Files.h"
#include "win32/FindFile.h"
#include "win32/Handle.h"
#include "win32/LocalTime.h"
#include "win32/Module.h"
#include "win32/PathText.h"
#include "win32/Threads.h"

namespace {

constexpr int kCrashDumpKind = 4;

std::u16string AsciiToWide(const char* text) {
  std::u16string wide;
  // Each byte is widened unchanged, so only ASCII converts correctly; the stamp and the executable
  // name passed here are ASCII.
  for (; *text; ++text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return wide;
}

}  // namespace

std::u16string CrashDumpFileName(const SYSTEMTIME& time, const std::u16string& version) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Skyfern-%04d%02d%02d-%02d%02d%02d-V", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond);
  std::u16string name = AsciiToWide(stamp) + version + u"Sky.dmp";
  // The name is cut to MAX_PATH - 1 characters, leaving room for a terminator.
  if (name.size() > MAX_PATH - 1) name.resize(MAX_PATH - 1);
  return name;
}

LONG CrashDumpFilter(EXCEPTION_POINTERS* pointers) {
  if (IsDebuggerPresent()) return EXCEPTION_CONTINUE_SEARCH;
  // The filter claims the crash only when a dump was written; otherwise the search goes on to the
  // system's handling.
  return WriteCrashDump(pointers) == 1 ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

int WriteCrashDump(EXCEPTION_POINTERS* pointers) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Into the executable's folder, where the uploads look: the current directory is the host's.
  const std::u16string folder = GetExeFolderW();
  const std::string path = FileSystemPath(
      (folder + CrashDumpFileName(now, GetFileVersionW(AsciiToWide(kTradeLarkExecutable))))
          .c_str());
  // The crash then takes the system's course; the log says why.
  const auto noDump = [&path](const char* reason) {
    WriteLog(2, "crash dump %s not written: %s", path.c_str(), reason);
    return -1;
  };
  // The writer is loaded at crash time, so a missing library only costs the dump.
  HMODULE dbgHelp = LoadLibraryW(u"DbgHelp.dll");
  if (!dbgHelp) return noDump("no dump writer");
  const auto writeDump =
      reinterpret_cast<MINIDUMPWRITEDUMP>(GetProcAddress(dbgHelp, "MiniDumpWriteDump"));
  if (!writeDump) {
    FreeLibrary(dbgHelp);
    return noDump("no dump writer");
  }
  // Written beside its name and put in place whole: nothing standing under the name is written
  // through, and no upload ever takes half a dump.
  std::string beside;
  HANDLE file = CreateBesideFile(path, beside);
  if (file == INVALID_HANDLE_VALUE) {
    FreeLibrary(dbgHelp);
    return noDump("no file could be made beside its name");
  }
  // FALSE: the exception pointers lie in this process's own memory. A null pointers argument
  // writes a dump without exception information.
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
  writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
            pointers ? &exception : nullptr, nullptr, nullptr);
  CloseHandle(file);
  FreeLibrary(dbgHelp);
  if (!PutInPlace(beside, path)) {
    RemoveBesideFile(beside);
    return noDump("it could not take its name");
  }
  // Uploads start only once a new dump stands under its name, and they run inside the crashing
  // process.
  UploadCrashDumps(folder);
  return 1;
}

void UploadCrashDumps(std::u16string folder, int budgetMs) {
  // One deadline covers the whole walk. With 30000 ms, if the first upload takes 12000 ms, the
  // next gets at most 18000.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*Sky.dmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name(found.cFileName);
    // Names beginning with a dot are skipped.
    if (name.empty() || name[0] == u'.') continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Once the budget is spent the walk stops; the remaining dumps wait for a later crash.
    if (left <= 0) break;
    const std::u16string path = folder + name;
    if (UploadCrashDump(path, kCrashDumpKind, static_cast<int>(left))) {
      // A dump is deleted only after a completed transfer, and the deletion's result is logged. A
      // dump that could not be deleted is sent again next time.
      const BOOL deleted = DeleteFileW(path.c_str());
      WriteLog(2, "[上传崩溃日志结果：%d]", deleted);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool UploadCrashDump(const std::u16string& path, int kind, int timeoutMs) {
  CHttpUploader uploader;
  uploader.AddFormItem({"file", "", path});
  uploader.SetTimeout(timeoutMs);
  std::string response;
  // The response text is not looked at: success means only that the transfer completed.
  return uploader.Perform(Settings::Get("CrashUploadUrl"), response, kind);
}
