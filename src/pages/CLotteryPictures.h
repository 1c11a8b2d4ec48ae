#pragma once
// The pictures and icons of one prize configuration, saved into the lottery folder. A file that
// is already being fetched is not asked for again, so reopening the page while the downloads
// run starts none; the bytes one configuration may save are bounded, and once the bound is
// passed every picture not yet saved counts as failed; the configuration's hash goes into
// tongji.ini ("ItemHash") only once every file it names is saved, so that a configuration not
// saved whole is fetched again at the next opening or start. A download that fails leaves the
// file under its name as it was, since a cell may still show it; such a file is never reused for
// this configuration, which reuses only what it saved itself or what the same configuration,
// stored whole, left. A file saved past the bound is removed. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "foundation/CHttpClient.h"

class CLotteryPictures {
 public:
  // Eight cell pictures and eight icons of a few tens of KB each are what a configuration
  // holds; 32 MiB leaves each of them 2 MiB and still keeps a hostile list from filling the disk.
  static constexpr std::uint64_t kConfigBytesMax = 32u << 20;

  // saved: the file is on disk whole; false when it failed, was refused or is out of the bound.
  using SavedCallback = std::function<void(bool saved)>;

  // storedHash: the hash as tongji.ini keeps it. When it is not the stored one, the stored hash is
  // withdrawn first: the files on disk no longer belong to one configuration.
  explicit CLotteryPictures(std::string storedHash);
  CLotteryPictures(const CLotteryPictures&) = delete;
  CLotteryPictures& operator=(const CLotteryPictures&) = delete;

  const std::string& Hash() const { return m_hash; }

  // One reading of the configuration names its files anew: each through Reuse or Fetch, then
  // EndReading.
  void BeginReading();
  // True (and the file counts as saved) when the file may be shown as it is: saved by this
  // configuration, or left on disk by the same configuration stored whole before.
  bool Reuse(const std::string& path);
  // Fetches url into path unless path is already being fetched (whose callback then stands).
  // The callback runs once the file is saved or has failed, possibly at once.
  void Fetch(const std::string& url, const std::string& path, SavedCallback onDone);
  void EndReading();

 private:
  void OnDownloaded(int code, const std::string& path);
  // Once the bound is passed: every pending file fails, and its queued request is dropped.
  void GiveUp();
  void StoreHashWhenSaved();

  CHttpClient m_client;
  std::string m_hash;
  bool m_stored = false;
  bool m_reading = false;
  bool m_overBound = false;
  std::uint64_t m_bytesSaved = 0;
  std::map<std::string, SavedCallback> m_pending;
  std::set<std::string> m_saved;
  // The files the latest reading named that are not saved yet.
  std::set<std::string> m_unsaved;
};
