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

  // UI thread. Runs work on a thread of its own, then done with its result on the UI thread
  // unless the owner cancelled first or the bus or the main window is gone by then. When no
  // thread can be started, both run at once here.
  template <typename Result>
  static void Run(CBackgroundJobs* owner, std::function<Result()> work,
                  std::function<void(Result)> done) {
    auto result = std::make_shared<std::optional<Result>>();
    Start(
        owner, [work = std::move(work), result] { result->emplace(work()); },
        [done = std::move(done), result] { done(std::move(**result)); });
  }

  // Drops the results of every job still running.
  void CancelAll() { UnregisterAll(); }

  // Any thread. Jobs of every owner started and not yet ended: a job ends once its result was
  // delivered or dropped.
  static int JobsInFlight();

 private:
  // work runs on the job's thread; deliver on the UI thread once work has ended.
  static void Start(CBackgroundJobs* owner, std::function<void()> work,
                    std::function<void()> deliver);
};
