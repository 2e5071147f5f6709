// The embedding worker started, cancelled and restarted a few hundred times in a row, the way the
// progress dialog drives it: progress through synchronised calls, a new run only after the cancelled
// one has ended. Meant to run under ThreadSanitizer as well as in the plain build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "carrier/carrier.h"
#include "platform/thread.h"
#include "test_pictures.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

// Threads of this process, from /proc: a worker that was not joined would stay counted.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// What the runs share with the test; touched by the workers only through atomics, and by the
// synchronised calls only on the main thread.
struct Observations {
  std::atomic<int> running{0};          // workers inside Execute now
  std::atomic<bool> overlapped{false};  // two workers were ever inside Execute at once
  std::atomic<int> offMainCalls{0};     // synchronised calls that ran anywhere but the main thread
  int reports = 0;                      // progress reports, counted on the main thread
  int lastIteration = -1;               // number given to the last report
};

// The worker: RunEmbedLoop on the shared carrier, each unsuccessful iteration reported through
// Synchronize, like the program's SAVE_INFO.
class EmbedWorker : public Thread {
 public:
  EmbedWorker(Carrier& carrier, Observations& seen) : Thread(false), carrier_(carrier), seen_(seen) {}
  ~EmbedWorker() override {
    Terminate();
    WaitFor();
  }
  EmbedOutcome Outcome() const { return outcome_.load(); }

 protected:
  void Execute() override {
    if (seen_.running.fetch_add(1) != 0) seen_.overlapped = true;
    EmbedHooks hooks;
    hooks.terminated = [this] { return Terminated(); };
    hooks.onIteration = [this](int32_t failed) {
      Synchronize([this, failed] {
        if (!IsMainThread()) ++seen_.offMainCalls;
        ++seen_.reports;
        seen_.lastIteration = failed;
      });
    };
    outcome_ = RunEmbedLoop(carrier_, hooks).outcome;
    seen_.running.fetch_sub(1);
  }

 private:
  Carrier& carrier_;
  Observations& seen_;
  std::atomic<EmbedOutcome> outcome_{EmbedOutcome::Cancelled};
};

// A carrier that can never succeed: every pixel counts as already changed, so the nudging repair
// (which never touches a pixel twice) changes nothing, and the payload is the inverse of the bits
// the picture carries as loaded.
void PrepareHopelessRun(Carrier& carrier, const std::string& outputPath) {
  carrier.Strategy = RepairStrategy::Nudge;
  std::fill(carrier.ModifiedMask.begin(), carrier.ModifiedMask.end(), uint8_t{1});
  std::vector<uint8_t> payload(static_cast<size_t>(carrier.Capacity), 0);
  for (int32_t bit = 0; bit < carrier.Capacity * 8; ++bit)
    if (!carrier.BlockBit(carrier.WorkingPixels, bit)) payload[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  carrier.SetPayload(payload.data(), carrier.Capacity);
  carrier.FileName = FromUtf8(outputPath);
}

class WorkerStress : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    carrier_.LoadBitmap(testing::PhotoLike(128, 128, 7));
    output_ = dir_.Path("hidden.jpg");
  }
  // Runs the synchronised calls until pred holds; false after a generous while (a lock-up).
  template <class Pred>
  bool DrainUntil(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!CheckSynchronize()) std::this_thread::yield();
    }
    return true;
  }

  testing::TempDir dir_;
  std::string output_;
  Carrier carrier_;
  Observations seen_;
};

TEST_F(WorkerStress, HopelessRunReportsEveryIterationAndWritesNothing) {
  // The premise of the stress test below: left alone, this carrier iterates to the limit.
  PrepareHopelessRun(carrier_, output_);
  auto worker = Thread::New<EmbedWorker>(carrier_, seen_);
  ASSERT_TRUE(DrainUntil([&] { return worker->Finished(); }));
  worker->WaitFor();
  EXPECT_EQ(worker->FatalError(), "");
  EXPECT_EQ(worker->Outcome(), EmbedOutcome::LimitReached);
  EXPECT_EQ(seen_.reports, IterationLimit);
  EXPECT_EQ(seen_.lastIteration, IterationLimit);
  EXPECT_EQ(seen_.offMainCalls, 0);
  EXPECT_FALSE(FileExists(FromUtf8(output_)));
}

TEST_F(WorkerStress, CancelAndRestartManyTimes) {
  // One worker first, so that threads a sanitizer's runtime starts with the first thread exist already.
  PrepareHopelessRun(carrier_, output_);
  Thread::New<EmbedWorker>(carrier_, seen_)->Terminate();
  seen_.reports = 0;
  const int threadsBefore = ThreadCount();
  constexpr int Runs = 300;
  std::unique_ptr<EmbedWorker> worker;
  int cancelledBeforeTheLimit = 0;
  for (int run = 0; run < Runs; ++run) {
    // As the dialog's show handler: the previous worker is freed, which terminates it and waits for
    // it (running its synchronised calls meanwhile); only then is the carrier touched again.
    if (worker) {
      worker.reset();
      ASSERT_EQ(seen_.running.load(), 0) << "run " << run;
    }
    PrepareHopelessRun(carrier_, output_);
    const int reportsBefore = seen_.reports;
    worker = Thread::New<EmbedWorker>(carrier_, seen_);
    switch (run % 4) {
      case 0:  // cancelled at once, perhaps before the first encode
        worker->Terminate();
        break;
      case 1:  // cancelled after its first progress report
        ASSERT_TRUE(DrainUntil([&] { return seen_.reports > reportsBefore || worker->Finished(); })) << run;
        worker->Terminate();
        break;
      case 2:  // cancelled after a few reports, then explicitly waited for
        ASSERT_TRUE(DrainUntil([&] { return seen_.reports >= reportsBefore + 3 || worker->Finished(); })) << run;
        worker->Terminate();
        worker->WaitFor();
        EXPECT_TRUE(worker->Finished());
        break;
      default:  // left running: the next iteration's reset cancels it
        break;
    }
    if (worker->Finished() && worker->Outcome() == EmbedOutcome::Cancelled) ++cancelledBeforeTheLimit;
  }
  worker.reset();

  EXPECT_FALSE(seen_.overlapped.load());
  EXPECT_EQ(seen_.offMainCalls.load(), 0);
  EXPECT_GT(seen_.reports, Runs / 2);
  EXPECT_GT(cancelledBeforeTheLimit, 0);
  EXPECT_FALSE(FileExists(FromUtf8(output_)));
  // Every worker has been joined: the process is back to the threads it had.
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // Nothing is left queued for the event loop.
  EXPECT_FALSE(CheckSynchronize());
}

}  // namespace
}  // namespace quarnel
