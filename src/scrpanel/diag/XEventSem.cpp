// SPDX-License-Identifier: MIT
#include "scrpanel/diag/XEventSem.h"

#include <condition_variable>
#include <mutex>

struct XEventSem::Semaphore {
  mutable std::mutex lock;
  std::condition_variable released;
  bool posted = false;
  // Counts the posts. A waiter goes once the count has moved since it began
  // to wait, so a post is not lost on it when clear comes before it wakes.
  unsigned long long posts = 0;
};

XEventSem::XEventSem() : semaphore(new Semaphore) {}

XEventSem::~XEventSem() = default;

unsigned long XEventSem::clear() {
  std::lock_guard<std::mutex> guard(semaphore->lock);
  unsigned long code = semaphore->posted ? noError : alreadyReset;
  semaphore->posted = false;
  returnCode = code;
  return code;
}

unsigned long XEventSem::post() {
  std::lock_guard<std::mutex> guard(semaphore->lock);
  if (semaphore->posted)
    return returnCode = alreadyPosted;
  semaphore->posted = true;
  ++semaphore->posts;
  semaphore->released.notify_all();
  return returnCode = noError;
}

unsigned long XEventSem::wait() {
  std::unique_lock<std::mutex> guard(semaphore->lock);
  const unsigned long long seen = semaphore->posts;
  semaphore->released.wait(guard, [&] { return semaphore->posted || semaphore->posts != seen; });
  return returnCode = noError;
}

unsigned long XEventSem::lastReturnCode() const {
  std::lock_guard<std::mutex> guard(semaphore->lock);
  return returnCode;
}
