#include "CBackgroundJobs.h"

#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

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
  try {
    std::thread job([jobId, work] {
      work();
      // Blocks until the UI thread has delivered the result, or drops it.
      CObserverManage::Notify(ObserverEvent{static_cast<ObserverWord>(jobId), 0, 0, 0, 0});
      --g_jobsInFlight;
    });
    // Named from here, so that the thread carries its name from the moment this call returns.
    pthread_setname_np(job.native_handle(), kBackgroundThreadName);
    job.detach();
  } catch (const std::system_error&) {
    --g_jobsInFlight;
    owner->Unregister(jobId, observer);
    work();
    deliver();
  }
}
