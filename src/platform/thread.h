// A worker thread with a terminate flag and calls synchronised onto the user-interface thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace quarnel {

class Thread {
 public:
  // createSuspended false: Execute starts as soon as the object is fully built. C++ cannot start a
  // virtual Execute from the base constructor, so build such threads with Thread::New, or call Start.
  explicit Thread(bool createSuspended);
  // A running thread is terminated and waited for (as WaitFor). A derived class with members that
  // Execute uses must call Terminate and WaitFor in its own destructor, before those members go.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Constructs T and starts it at once when it was created not suspended.
  template <class T, class... Args>
  static std::unique_ptr<T> New(Args&&... args) {
    auto thread = std::make_unique<T>(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
  }

  // Starts Execute on a new thread; does nothing when already started.
  void Start();
  // Starts the thread when it was created not suspended (Thread::New calls it).
  void AfterConstruction();
  // Asks Execute to stop: sets Terminated. Execute decides when to look.
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // True once Execute has returned (or ended on an exception).
  bool Finished() const { return finished_.load(); }
  // Waits until Execute has returned; on the user-interface thread it runs the synchronised
  // calls the worker makes meanwhile. Returns at once when not started or called from the worker.
  void WaitFor();
  // Text of the exception that ended Execute; empty when Execute returned normally.
  std::string FatalError() const;

 protected:
  // The thread body.
  virtual void Execute() = 0;
  // Runs call on the user-interface thread while this thread waits; an exception of call is
  // rethrown here. Called on the user-interface thread itself, it just runs call.
  static void Synchronize(const std::function<void()>& call);

 private:
  void Run();

  const bool createSuspended_;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex errorMutex_;
  std::string fatalError_;
  std::thread thread_;
};

// Records the calling thread as the user-interface thread (the thread that started the process
// until this is called).
void SetMainThread();
// True on the user-interface thread.
bool IsMainThread();
// Runs the synchronised calls that are pending; does nothing off the user-interface thread.
// Returns true when at least one call ran.
bool CheckSynchronize();
// Installs a hook called (on the worker) each time a synchronised call is queued, so that the GUI can
// arrange a CheckSynchronize; an empty function removes it.
void SetSynchronizeWakeup(std::function<void()> wakeup);

}  // namespace quarnel
