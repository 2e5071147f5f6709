/*
 * Runs worker threads whose Execute can hand calls to the user-interface thread and wait for them.
 * All threads share one mutex and one condition variable in SyncState. Synchronize queues a
 * pointer to a stack-held PendingCall and sleeps until CheckSynchronize on the user-interface
 * thread has run it and marked it done. Run marks a worker finished under the same mutex, so
 * WaitFor on the user-interface thread can wake either for a finished worker or for a queued call
 * and serve the call before waiting on.
 */
#include "platform/thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <stdexcept>

namespace quarnel {
namespace {

// Lives on the worker's stack inside Synchronize. The queue holds only its address, and done and
// error are written under the shared mutex.
struct PendingCall {
  std::function<void()> call;
  bool done = false;
  std::exception_ptr error;
};

// One lock and one condition for the queue and for every thread's end, so that a waiting
// user-interface thread wakes for either.
struct SyncState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<PendingCall*> pending;
  std::function<void()> wakeup;
  // Taken on the first call of State(); the flag below forces that call during static
  // initialisation.
  std::thread::id mainThread = std::this_thread::get_id();
};

SyncState& State() {
  static SyncState state;
  return state;
}

// Dynamic initialisation runs on the thread that starts the process.
[[maybe_unused]] const bool initialised = (State(), true);

// Rethrowing is the only way to reach the stored exception; anything not derived from
// std::exception gets a fixed text.
std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void SetMainThread() {
  SyncState& s = State();
  std::lock_guard lock(s.mutex);
  s.mainThread = std::this_thread::get_id();
}

bool IsMainThread() {
  SyncState& s = State();
  std::lock_guard lock(s.mutex);
  return s.mainThread == std::this_thread::get_id();
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
  SyncState& s = State();
  std::lock_guard lock(s.mutex);
  s.wakeup = std::move(wakeup);
}

// Returns false on any other thread, so workers can never run queued calls themselves.
bool CheckSynchronize() {
  if (!IsMainThread()) return false;
  SyncState& s = State();
  bool ran = false;
  for (;;) {
    PendingCall* item = nullptr;
    {
      std::lock_guard lock(s.mutex);
      if (s.pending.empty()) break;
      item = s.pending.front();
      s.pending.pop_front();
    }
    // Popped before running: a modal loop inside the call may drain the queue again.
    std::exception_ptr error;
    try {
      item->call();
    } catch (...) {
      error = std::current_exception();
    }
    {
      // After done is set the worker may return and destroy item, so nothing touches item once
      // this lock is released.
      std::lock_guard lock(s.mutex);
      item->error = std::move(error);
      item->done = true;
    }
    s.changed.notify_all();
    ran = true;
  }
  return ran;
}

void Thread::Synchronize(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  SyncState& s = State();
  PendingCall item{call, false, nullptr};
  std::function<void()> wakeup;
  {
    std::lock_guard lock(s.mutex);
    // Only the address is queued; item stays valid because this function does not return until
    // done is set.
    s.pending.push_back(&item);
    wakeup = s.wakeup;
  }
  s.changed.notify_all();
  // The hook is copied under the lock but called outside it, so it may itself take the shared
  // mutex.
  if (wakeup) wakeup();
  std::unique_lock lock(s.mutex);
  // The predicate is checked under the mutex that CheckSynchronize uses to set done, so the notify
  // cannot be missed.
  s.changed.wait(lock, [&] { return item.done; });
  if (item.error) std::rethrow_exception(item.error);
}

Thread::Thread(bool createSuspended) : createSuspended_(createSuspended) {}

// Not started means no thread to stop; otherwise the flag is raised, the end is waited for, and
// the thread is joined.
Thread::~Thread() {
  if (!started_) return;
  Terminate();
  WaitFor();
  if (thread_.joinable()) thread_.join();
}

void Thread::AfterConstruction() {
  if (!createSuspended_) Start();
}

void Thread::Start() {
  // started_ is set before the thread exists, so a second Start, or WaitFor, sees it as started.
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void Thread::Run() {
  try {
    Execute();
  } catch (...) {
    std::string text = ExceptionText(std::current_exception());
    // FatalError reads this text from another thread, hence the separate lock.
    std::lock_guard lock(errorMutex_);
    fatalError_ = std::move(text);
  }
  SyncState& s = State();
  {
    // Setting finished_ under the shared mutex keeps a waiter between its predicate check and its
    // sleep from missing the notify.
    std::lock_guard lock(s.mutex);
    finished_.store(true);
  }
  s.changed.notify_all();
}

void Thread::WaitFor() {
  // A worker waiting for itself would never wake, so that case returns at once.
  if (!started_ || std::this_thread::get_id() == thread_.get_id()) return;
  SyncState& s = State();
  const bool onMain = IsMainThread();
  for (;;) {
    // Calls queued before the wait are served first; the wait also wakes for new calls, and the
    // loop runs them on the next pass.
    if (onMain) CheckSynchronize();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return finished_.load() || (onMain && !s.pending.empty()); });
    if (finished_.load()) break;
  }
  // Calls that other workers queued meanwhile are left for the event loop.
}

std::string Thread::FatalError() const {
  std::lock_guard lock(errorMutex_);
  return fatalError_;
}

}  // namespace quarnel
