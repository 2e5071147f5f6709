/*
 * Tests the worker thread class through LambdaThread, which runs a given function as its body. A
 * Synchronize call made from a worker is queued, and the worker blocks until the main thread runs
 * it through CheckSynchronize or WaitFor; made on the main thread, it runs at once. Further tests
 * cover suspended start, termination in the destructor, waiting from another thread, the wakeup
 * hook and how exceptions from the body or from a queued call end up in FatalError. Each test
 * first marks its own thread as the main one and clears the wakeup hook.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarnel {
namespace {

// Runs a body given as a function; Synchronize is made reachable for the bodies.
class LambdaThread : public Thread {
 public:
  using Body = std::function<void(LambdaThread&)>;
  LambdaThread(bool createSuspended, Body body) : Thread(createSuspended), body_(std::move(body)) {}
  // Terminate and then WaitFor, so a still-running body ends before body_ and the locals it
  // captured go away; bodies that loop must poll Terminated for this to return.
  ~LambdaThread() override {
    Terminate();
    WaitFor();
  }
  // Makes the protected Synchronize reachable from bodies and tests.
  void Sync(const std::function<void()>& call) { Synchronize(call); }

 protected:
  void Execute() override { body_(*this); }

 private:
  Body body_;
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Marks the test's thread as the main thread that runs queued calls, and removes any wakeup
    // hook an earlier test left behind.
    SetMainThread();
    SetSynchronizeWakeup({});
  }
};

TEST_F(ThreadTest, SynchronisedCallsRunOnTheMainThreadWhileTheWorkerWaits) {
  const auto mainId = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  std::vector<int> order;
  std::atomic<int> workerStep{0};
  auto t = Thread::New<LambdaThread>(false, [&](LambdaThread& self) {
    for (int i = 0; i < 5; ++i) {
      self.Sync([&, i] {
        ranOn.push_back(std::this_thread::get_id());
        // The worker is blocked in Sync, so it has not moved past step i.
        order.push_back(workerStep.load() == i ? i : -1);
      });
      workerStep.store(i + 1);
    }
  });
  // Nothing else here drains the queue, so this WaitFor on the main thread has to run the five
  // queued calls, or the worker blocked in Sync could never finish.
  t->WaitFor();
  EXPECT_TRUE(t->Finished());
  ASSERT_EQ(ranOn.size(), 5u);
  for (auto id : ranOn) EXPECT_EQ(id, mainId);
  // Each entry is i only if workerStep still held i when the call ran, which shows that the worker
  // waited inside every Sync.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(t->FatalError(), "");
}

TEST_F(ThreadTest, SynchronizeOnTheMainThreadRunsAtOnce) {
  // Created suspended, so the body never runs; only Sync is exercised, and it is called from the
  // main thread.
  LambdaThread t(true, [](LambdaThread&) {});
  int runs = 0;
  t.Sync([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  // The call ran directly and nothing was queued, so CheckSynchronize finds nothing to run.
  EXPECT_FALSE(CheckSynchronize());
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyAfterStart) {
  std::atomic<bool> ran{false};
  auto t = Thread::New<LambdaThread>(true, [&](LambdaThread&) { ran = true; });
  // 20 ms would give a thread that had started time to run its body.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(t->Finished());
  t->WaitFor();  // not started: returns at once
  t->Start();
  t->WaitFor();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(t->Finished());
}

TEST_F(ThreadTest, WakeupHookIsCalledAndExplicitCheckSynchronizeDrains) {
  std::atomic<int> wakeups{0};
  // The hook is called when a call is queued, so the main thread can be woken to drain it.
  SetSynchronizeWakeup([&] { ++wakeups; });
  std::atomic<int> runs{0};
  auto t = Thread::New<LambdaThread>(false, [&](LambdaThread& self) { self.Sync([&] { ++runs; }); });
  while (wakeups.load() == 0) std::this_thread::yield();
  EXPECT_EQ(runs.load(), 0);  // queued, not run until the main thread drains it
  while (!CheckSynchronize()) std::this_thread::yield();
  EXPECT_EQ(runs.load(), 1);
  t->WaitFor();
  // A single queued call leads to exactly one wakeup.
  EXPECT_EQ(wakeups.load(), 1);
  // The hook captures this test's locals, so it is cleared before they go out of scope.
  SetSynchronizeWakeup({});
}

TEST_F(ThreadTest, DestructorTerminatesAndWaitsWhileServingSynchronisedCalls) {
  std::atomic<bool> finishedBody{false};
  int syncRuns = 0;
  {
    // t goes out of scope at the closing brace; its destructor terminates and waits while the body
    // is still calling Sync, so the waiting must keep serving those calls.
    auto t = Thread::New<LambdaThread>(false, [&](LambdaThread& self) {
      while (!self.Terminated()) {
        self.Sync([&] { ++syncRuns; });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      self.Sync([&] { ++syncRuns; });  // a call after Terminate must not lock up the destructor
      finishedBody = true;
    });
    // Gives the body time to reach Sync at least once before the destructor runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(finishedBody.load());
  EXPECT_GE(syncRuns, 1);
}

TEST_F(ThreadTest, ExceptionInExecuteIsKeptNotRethrown) {
  // The text of the exception's what() is kept as FatalError; WaitFor returns normally instead of
  // throwing.
  auto t = Thread::New<LambdaThread>(false, [](LambdaThread&) { throw std::runtime_error("disk full"); });
  t->WaitFor();
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(t->FatalError(), "disk full");
}

TEST_F(ThreadTest, ExceptionInSynchronisedCallReachesTheWorker) {
  bool afterSync = false;
  auto t = Thread::New<LambdaThread>(false, [&](LambdaThread& self) {
    // The call throws on the main thread, and the exception is carried back into the worker; it
    // ends the body before afterSync is set and becomes FatalError.
    self.Sync([] { throw std::runtime_error("from the window"); });
    afterSync = true;
  });
  t->WaitFor();
  EXPECT_FALSE(afterSync);
  EXPECT_EQ(t->FatalError(), "from the window");
}

TEST_F(ThreadTest, WaitForFromAnotherThreadDoesNotDrainTheQueue) {
  std::atomic<bool> release{false};
  auto t = Thread::New<LambdaThread>(false, [&](LambdaThread&) {
    while (!release.load()) std::this_thread::yield();
  });
  std::atomic<bool> waited{false};
  // A second thread waits here; since the worker never calls Sync, the only question is whether
  // WaitFor returns early.
  std::thread other([&] {
    t->WaitFor();
    waited = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // After 10 ms the worker is still spinning, so a WaitFor that had returned would show up here.
  EXPECT_FALSE(waited.load());
  release = true;
  other.join();
  EXPECT_TRUE(waited.load());
}

TEST_F(ThreadTest, ManyStartTerminateWaitCyclesDoNotLockUp) {
  std::atomic<int> wakeups{0};
  SetSynchronizeWakeup([&] { ++wakeups; });
  int syncRuns = 0;
  // Each round differs: every third worker is terminated at once, even rounds wait explicitly, and
  // odd rounds leave the wait to the destructor, giving all six combinations.
  for (int i = 0; i < 300; ++i) {
    auto t = Thread::New<LambdaThread>(false, [&](LambdaThread& self) {
      // A body makes at most three synchronised calls and stops early once terminated.
      for (int k = 0; k < 3 && !self.Terminated(); ++k) self.Sync([&] { ++syncRuns; });
    });
    if (i % 3 == 0) t->Terminate();
    if (i % 2 == 0) t->WaitFor();
    // Odd rounds leave the wait to the destructor.
  }
  EXPECT_GT(syncRuns, 0);
  // Every worker's queued calls were run by WaitFor or the destructor, so nothing is left.
  EXPECT_FALSE(CheckSynchronize());
  SetSynchronizeWakeup({});
}

}  // namespace
}  // namespace quarnel
