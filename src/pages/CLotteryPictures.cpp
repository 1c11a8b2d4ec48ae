/*
 * Keeps the prize pictures of one lottery configuration on disk across runs; the configuration's
 * hash in tongji.ini marks the saved files as complete. Between BeginReading and EndReading the
 * caller asks Reuse for each path and calls Fetch for the others. Once every path fetched since
 * BeginReading has saved, the hash is written back, so a failed download makes the next run fetch
 * again. The saved bytes are bounded by kConfigBytesMax, and crossing the bound stops all
 * downloads of this object.
 */
#include "CLotteryPictures.h"

#include <utility>

#include "foundation/TextConversion.h"
#include "foundation/TongjiStore.h"
#include "win32/Files.h"
#include "win32/Handle.h"

namespace {

constexpr char16_t kHashKey[] = u"ItemHash";
constexpr char16_t kNoHash[] = u"0";

// The size of a saved file; 0 when it cannot be opened.
std::uint64_t FileBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  return low == INVALID_FILE_SIZE ? 0 : (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

CLotteryPictures::CLotteryPictures(std::string storedHash) : m_hash(std::move(storedHash)) {
  const std::string stored = ReadTongji(kHashKey, kNoHash);
  m_stored = stored == m_hash;
  // A differing hash is reset to "0" at once, so that a run stopped halfway never finds the old
  // hash beside partly replaced files.
  if (!m_stored && stored != "0") WriteTongji(kHashKey, kNoHash);
}

void CLotteryPictures::BeginReading() {
  m_reading = true;
  m_unsaved.clear();
}

bool CLotteryPictures::Reuse(const std::string& path) {
  // A file still downloading may be partly written, so it is never reused.
  if (m_pending.count(path)) return false;
  return (m_stored || m_saved.count(path)) && PathFileExistsA(path.c_str());
}

void CLotteryPictures::Fetch(const std::string& url, const std::string& path,
                             SavedCallback onDone) {
  m_unsaved.insert(path);
  if (m_pending.count(path)) return;
  // The new download overwrites the file, so it no longer counts as saved until it lands again.
  m_saved.erase(path);
  if (m_overBound) {
    onDone(false);
    return;
  }
  m_pending.emplace(path, std::move(onDone));
  const bool started = CHttpClient::Download(&m_client, url.c_str(), path.c_str(),
                                             [this, path](int code, const char*) {
                                               OnDownloaded(code, path);
                                               return true;
                                             });
  if (!started) OnDownloaded(1, path);
}

void CLotteryPictures::EndReading() {
  m_reading = false;
  StoreHashWhenSaved();
}

void CLotteryPictures::OnDownloaded(int code, const std::string& path) {
  const auto pending = m_pending.find(path);
  if (pending == m_pending.end()) return;
  SavedCallback onDone = std::move(pending->second);
  m_pending.erase(pending);
  if (code != 0) {
    onDone(false);
    return;
  }
  const std::uint64_t bytes = FileBytes(path);
  // If the bound were 1000, with 900 bytes counted a file of 200 is deleted and every download
  // still pending is dropped with it.
  if (m_bytesSaved + bytes > kConfigBytesMax) {
    DeleteFileA(path.c_str());
    onDone(false);
    GiveUp();
    return;
  }
  m_bytesSaved += bytes;
  m_saved.insert(path);
  m_unsaved.erase(path);
  onDone(true);
  StoreHashWhenSaved();
}

void CLotteryPictures::GiveUp() {
  m_overBound = true;
  // Once cancelled no download lands any more, but one may have landed with its reply still on
  // its way: its file would stay beyond the bound, uncounted.
  m_client.CancelAll();
  std::map<std::string, SavedCallback> pending = std::move(m_pending);
  m_pending.clear();
  for (auto& [path, onDone] : pending) {
    DeleteFileA(path.c_str());
    onDone(false);
  }
}

void CLotteryPictures::StoreHashWhenSaved() {
  // Any path still unsaved, a failed one included, keeps the hash unwritten for as long as this
  // object lives.
  if (m_reading || m_stored || !m_unsaved.empty()) return;
  WriteTongji(kHashKey, AnsiToUnicode(m_hash).c_str());
  m_stored = true;
}
