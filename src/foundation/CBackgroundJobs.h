#pragma once
// Work too long for the UI thread (reading a large reply), run on a thread of its own, its result
// handed to the UI thread through the event bus. The owner is how a component withdraws
// interest, as with the HTTP client: cancelling or destroying it drops the results of its jobs
// still running, which run to their end without ever touching the owner. The work must own all
// it reads: it runs while the UI thread goes on.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "CObserverHolder.h"

// The name of every job's thread.
constexpr char kBackgroundThreadName[] = "background-job";

class CBackgroundJobs : public CObserverHolder {
 public:
  CBackgroundJobs() = default;
  ~CBackgroundJobs() override;

  // UI thread. Runs work on a job thread (the one kept for the next job when it is idle, else a
  // thread of its own), then done with its result on the UI thread unless the owner cancelled
  // first or the bus or the main window is gone by then. done takes what it keeps out of the
  // result; whatever is left there (also what done puts there, such as the list a new one
  // replaces) is freed on the job's thread once done has run. When no thread can be started, all
  // of it runs at once here.
  template <typename Result>
  static void Run(CBackgroundJobs* owner, std::function<Result()> work,
                  std::function<void(Result&)> done) {
    auto result = std::make_shared<std::optional<Result>>();
    Start(
        owner, [work = std::move(work), result] { result->emplace(work()); },
        [done = std::move(done), result] { done(**result); }, [result] { result->reset(); });
  }

  // Drops the results of every job still running.
  void CancelAll() { UnregisterAll(); }

  // Any thread. Jobs of every owner started and not yet ended: a job ends once its result was
  // delivered or dropped (what is left of it is freed after, touching nothing else).
  static int JobsInFlight();
  // Any thread. Jobs whose threads are still at them: running, or freeing what is left of them.
  static int ThreadsAtWork();

 private:
  // work, then release, run on the job's thread; deliver on the UI thread between them. The work
  // is held once, however often the job is copied: it owns what it reads, and it is destroyed on
  // the job's thread after release.
  static void Start(CBackgroundJobs* owner, std::function<void()> work,
                    std::function<void()> deliver, std::function<void()> release);
};
