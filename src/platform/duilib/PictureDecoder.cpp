#include "PictureDecoder.h"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "pictures/PictureHeader.h"
#include "win32/DebugOutput.h"
#include "win32/Threads.h"

namespace DuiLib {

namespace {

struct Job {
  std::string path;
  int shownWidth = 0;
  int shownHeight = 0;
  std::shared_ptr<std::atomic<bool>> wanted;
  PictureDecoder::Delivery delivered;
  std::optional<ContentDigest> known;
  DiskPicture result;
};

std::atomic<std::size_t> g_pending{0};

// On the UI thread.
gboolean Deliver(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  if (job->wanted->load()) job->delivered(std::move(job->result));
  --g_pending;
  return G_SOURCE_REMOVE;
}

// Never freed: its thread may be decoding while the process ends.
class DecoderThread {
 public:
  static DecoderThread& Instance() {
    static DecoderThread* instance = new DecoderThread();
    return *instance;
  }

  void Queue(std::unique_ptr<Job> job) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (!m_started) {
      // Without a thread the pictures wait, undecoded, for a later request to start one.
      std::function<void()> run = [this] { Run(); };
      m_started = StartDetachedThread(run, "kit-pictures");
      if (!m_started && !m_startFailureTold) {
        m_startFailureTold = true;
        OutputDebugStringA("the picture decoder's thread could not start\n");
      }
    }
    m_ready.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::unique_ptr<Job> job;
      {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_jobs.empty(); });
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      if (job->wanted->load())
        job->result =
            PictureDecoder::Decode(job->path, job->shownWidth, job->shownHeight, job->known);
      // Attached from this thread, the source wakes the UI thread's context at once, and it runs
      // before the frame that GDK paints at a lower priority.
      g_idle_add_full(G_PRIORITY_DEFAULT, Deliver, job.release(), nullptr);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::unique_ptr<Job>> m_jobs;
  bool m_started = false;
  bool m_startFailureTold = false;
};

}  // namespace

void PictureDecoder::Submit(const std::string& path, int shownWidth, int shownHeight,
                            std::shared_ptr<std::atomic<bool>> wanted, Delivery delivered,
                            std::optional<ContentDigest> known) {
  ++g_pending;
  DecoderThread::Instance().Queue(std::make_unique<Job>(Job{path,
                                                            shownWidth,
                                                            shownHeight,
                                                            std::move(wanted),
                                                            std::move(delivered),
                                                            std::move(known),
                                                            {}}));
}

std::size_t PictureDecoder::Pending() { return g_pending.load(); }

namespace {

DecodeAs DecodeAsFor(PictureFormat format) {
  return format == PictureFormat::Png    ? DecodeAs::Png
         : format == PictureFormat::Jpeg ? DecodeAs::Jpeg
                                         : DecodeAs::Bmp;
}

// A picture within the bounds is decoded; one that its header puts past them is refused before
// any decode and told, without its bytes, once for each content of its file read.
bool IsDecodable(const std::string& path, const std::optional<PictureHeader>& header) {
  if (!header) return false;
  if (IsWithinPictureBound(*header)) return true;
  const std::string line =
      "picture refused before decoding: " + path + " (" + std::to_string(header->width) + " x " +
      std::to_string(header->height) + ", " + std::to_string(header->scans) + " scans" +
      (header->costBounded ? "" : ", a structure that does not bound its cost") + ")\n";
  OutputDebugStringA(line.c_str());
  return false;
}

}  // namespace

DiskPicture PictureDecoder::Decode(const std::string& path, int shownWidth, int shownHeight,
                                   const std::optional<ContentDigest>& known) {
  PictureFile file = ReadPictureFile(path, kMaxFileBytes);
  DiskPicture result{{}, file.identity, file.bytes ? DigestOf(*file.bytes) : ContentDigest{}};
  result.unchanged = known == result.content;
  if (!file.bytes || result.unchanged) return result;
  const auto header = ReadPictureHeader(*file.bytes);
  if (!IsDecodable(path, header)) return result;
  result.picture = DecodePicture(*file.bytes, shownWidth, shownHeight, DecodeAsFor(header->format));
  return result;
}

std::optional<DiskPicture> PictureDecoder::DecodeIfSmall(const std::string& path, int shownWidth,
                                                         int shownHeight) {
  PictureFile file = ReadPictureFile(path, kAtOnceBytes);
  if (!file.bytes) return std::nullopt;
  const auto header = ReadPictureHeader(*file.bytes);
  // What is not decoded here, a picture its header refuses among it, goes to the decoder thread,
  // which tells of a refusal: hashing it here would hold the UI thread for nothing.
  if (!header || !IsWithinPictureBound(*header) ||
      std::uint64_t{header->width} * header->height > kAtOncePixels ||
      ScanPixels(*header) > kAtOnceScanPixels)
    return std::nullopt;
  DiskPicture result{{}, file.identity, DigestOf(*file.bytes)};
  result.picture = DecodePicture(*file.bytes, shownWidth, shownHeight, DecodeAsFor(header->format));
  return result;
}

}  // namespace DuiLib
