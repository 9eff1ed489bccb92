// SPDX-License-Identifier: MIT
// The event semaphore with real threads. A semaphore that fails to release
// a waiter would hang a test, so the threaded tests run under a watchdog
// that ends the program with a message instead.
#include "scrpanel/diag/XEventSem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Watchdog {
public:
  explicit Watchdog(const char* what) : what_(what), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopped_ = true;
    }
    stop_.notify_one();
    thread_.join();
  }

private:
  void watch() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!stop_.wait_for(guard, 120s, [this] { return stopped_; })) {
      std::fprintf(stderr, "still blocked after two minutes: %s\n", what_);
      std::abort();
    }
  }
  const char* what_;
  std::mutex lock_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;
};

// Waits until the flag is set or the time is up; true when it was set.
bool setWithin(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!flag.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  return flag.load();
}

TEST(XEventSem, AnswersItsReturnCodesAndKeepsItsStateOnThem) {
  static_assert(!std::is_copy_constructible<XEventSem>::value, "the semaphore is owned");
  static_assert(!std::is_copy_assignable<XEventSem>::value, "the semaphore is owned");
  EXPECT_EQ(XEventSem::noError, 0u);
  EXPECT_NE(XEventSem::alreadyPosted, XEventSem::noError);
  EXPECT_NE(XEventSem::alreadyReset, XEventSem::noError);
  EXPECT_NE(XEventSem::alreadyPosted, XEventSem::alreadyReset);

  XEventSem sem;
  EXPECT_EQ(sem.lastReturnCode(), XEventSem::noError); // the creation
  EXPECT_EQ(sem.clear(), XEventSem::alreadyReset);     // created reset
  EXPECT_EQ(sem.lastReturnCode(), XEventSem::alreadyReset);
  EXPECT_EQ(sem.post(), XEventSem::noError);
  EXPECT_EQ(sem.post(), XEventSem::alreadyPosted);
  EXPECT_EQ(sem.lastReturnCode(), XEventSem::alreadyPosted);
  EXPECT_EQ(sem.wait(), XEventSem::noError); // posted: returns at once
  EXPECT_EQ(sem.wait(), XEventSem::noError); // and stays posted
  EXPECT_EQ(sem.lastReturnCode(), XEventSem::noError);
  EXPECT_EQ(sem.clear(), XEventSem::noError);
  EXPECT_EQ(sem.clear(), XEventSem::alreadyReset);
  EXPECT_EQ(sem.post(), XEventSem::noError); // usable again after clear
}

TEST(XEventSem, APostReleasesEveryWaiterAndLaterWaitsReturnAtOnce) {
  Watchdog watchdog("waiters of one post");
  for (int round = 0; round < 200; ++round) {
    XEventSem sem;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
      waiters.emplace_back([&] {
        EXPECT_EQ(sem.wait(), XEventSem::noError);
        ++released;
      });
    if (round % 2)
      std::this_thread::yield(); // vary whether the waiters are blocked yet
    EXPECT_EQ(sem.post(), XEventSem::noError);
    for (std::thread& waiter : waiters)
      waiter.join();
    EXPECT_EQ(released.load(), 4);
    std::thread late([&] { EXPECT_EQ(sem.wait(), XEventSem::noError); });
    late.join();
  }
}

TEST(XEventSem, AfterClearAWaitBlocksUntilTheNextPost) {
  Watchdog watchdog("wait after clear");
  XEventSem sem;
  sem.post();
  sem.wait();
  sem.clear();
  std::atomic<bool> entered{false}, released{false};
  std::thread waiter([&] {
    entered = true;
    sem.wait();
    released = true;
  });
  ASSERT_TRUE(setWithin(entered, 60s));
  // A reset semaphore must hold the waiter; a correct one never lets it
  // through here, however long this takes.
  EXPECT_FALSE(setWithin(released, 100ms));
  sem.post();
  waiter.join();
  EXPECT_TRUE(released.load());
}

// A post releases the threads waiting at that moment, even when clear
// resets the semaphore before they wake. The waiter cannot tell us that it
// is blocked, so each try leaves it time to get there; once it is, the next
// post must release it.
TEST(XEventSem, APostClearedAtOnceStillReleasesAThreadAlreadyWaiting) {
  Watchdog watchdog("post cleared at once");
  XEventSem sem;
  std::atomic<bool> entered{false}, released{false};
  std::thread waiter([&] {
    entered = true;
    sem.wait();
    released = true;
  });
  ASSERT_TRUE(setWithin(entered, 60s));
  int tries = 0;
  while (!released.load() && tries < 3) {
    std::this_thread::sleep_for(200ms);
    sem.post();
    sem.clear();
    ++tries;
    setWithin(released, 2s);
  }
  EXPECT_TRUE(released.load()) << "the waiter missed " << tries << " posts";
  if (!released.load())
    sem.post(); // let it go so that the test ends
  waiter.join();
}

// Two threads hand a turn back and forth through two semaphores, each
// writing a plain counter that the other reads only after its wait: the
// semaphores alone must order those accesses.
TEST(XEventSem, TwoThreadsTakeTurnsThroughTwoSemaphores) {
  Watchdog watchdog("turns");
  XEventSem ping, pong;
  long shared = 0;
  const int rounds = 2000;
  std::thread partner([&] {
    for (int i = 0; i < rounds; ++i) {
      ping.wait();
      ping.clear();
      EXPECT_EQ(shared, 2L * i + 1);
      ++shared;
      pong.post();
    }
  });
  for (int i = 0; i < rounds; ++i) {
    ++shared;
    EXPECT_EQ(ping.post(), XEventSem::noError);
    pong.wait();
    EXPECT_EQ(pong.clear(), XEventSem::noError);
    EXPECT_EQ(shared, 2L * i + 2);
  }
  partner.join();
}

} // namespace
