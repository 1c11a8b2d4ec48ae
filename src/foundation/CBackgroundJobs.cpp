#include "CBackgroundJobs.h"

#include <atomic>

#include "win32/Threads.h"

namespace {

std::atomic<int> g_jobsInFlight{0};

}  // namespace

CBackgroundJobs::~CBackgroundJobs() { CancelAll(); }

int CBackgroundJobs::JobsInFlight() { return g_jobsInFlight.load(); }

void CBackgroundJobs::Start(CBackgroundJobs* owner, std::function<void()> work,
                            std::function<void()> deliver) {
  const int jobId = CObserverManage::GetInstance()->NewEventId();
  const int observer =
      owner->Register(jobId, [owner, jobId, deliver](int observerId, ObserverWord, ObserverWord,
                                                     ObserverWord, ObserverWord) {
        owner->Unregister(jobId, observerId);
        deliver();
        return true;
      });
  ++g_jobsInFlight;
  std::function<void()> job = [jobId, work] {
    work();
    // Blocks until the UI thread has delivered the result, or drops it.
    CObserverManage::Notify(ObserverEvent{static_cast<ObserverWord>(jobId), 0, 0, 0, 0});
    --g_jobsInFlight;
  };
  if (!StartDetachedThread(job, kBackgroundThreadName)) {
    --g_jobsInFlight;
    owner->Unregister(jobId, observer);
    work();
    deliver();
  }
}
