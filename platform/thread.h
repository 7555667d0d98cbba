#pragma once
// Cooperative threads. Every Thread is a fiber on its own protected stack, resumed by a scheduler
// on the main (event loop) thread between events. A thread runs until it yields, so a single
// assignment or array change is never interleaved with another thread or handler.
//
// Naming: subclasses override the event `Run()`; callers start a thread with `Start()`. Start only
// queues the thread: its Run begins from the event loop after the caller has returned.
// `State()` is 4 before the first start and after the run has ended, 0 from Start until the end
// (also while suspended in a yield, a sleep or a Suspend). A thread that has ended can be started
// again.
//
// Lifetime: a thread owned by a std::shared_ptr is kept alive by the scheduler while it runs, so
// a job can be started and forgotten. Kill and StopAllThreads unwind a suspended thread's stack
// while the object is whole. Destroying a suspended thread (one not held by the scheduler) unwinds
// it too: the destructors of Run's locals run, then the thread is gone; there they must not touch
// members of a subclass, whose part of the object is already destroyed by then.
#include <functional>
#include <memory>
#include <string>

#include "platform/exceptions.h"

namespace platform {

struct ThreadAlreadyRunningException : RuntimeException {
  ThreadAlreadyRunningException() : RuntimeException("ThreadAlreadyRunningException") {}
};
// The thread's stack could not be made (the address space or the map count is exhausted).
struct ThreadStartException : RuntimeException {
  ThreadStartException() : RuntimeException("ThreadStartException") {}
};

class Thread : public std::enable_shared_from_this<Thread> {
 public:
  static constexpr int kRunning = 0;
  static constexpr int kNotRunning = 4;

  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Queues the thread to run. Throws ThreadAlreadyRunningException while it runs, and
  // ThreadStartException when its stack cannot be made; the thread is then as before (state 4).
  void Start();
  int State() const;
  bool IsRunning() const { return State() == kRunning; }

  // Ends the thread: a suspended thread is unwound at once; called from inside the thread itself
  // it unwinds from the call and ends quietly.
  void Kill();

  // The name logged when a failure escapes Run; by default the class name.
  std::string Name() const;
  void SetName(const std::string& name);

  // Suspends the calling thread for at least `milliseconds` without blocking the event loop.
  // Outside a thread it blocks the caller (there is nothing else to suspend).
  static void Sleep(int milliseconds);

  // Suspends the calling thread until another context calls Resume() on it, at no cost while it
  // waits. A Resume that came while the thread was not suspended makes the next Suspend return at
  // once (one is remembered, not a count). Outside a thread it returns at once. Waiters should
  // check their condition again when it returns.
  static void Suspend();
  // Lets a thread waiting in Suspend go on (from the next scheduler pass). Does nothing to a thread
  // that is not running.
  void Resume();

 protected:
  // The thread's work; a failure escaping it is logged with Name() and ends the thread.
  virtual void Run() {}
  // Called by Start once the thread is queued (state 0), before Start returns; not called when the
  // start fails.
  virtual void Starting() {}
  // Called once the run has ended however it ended (returned, failed, killed, unwound by
  // StopAllThreads), on the context that ended it; not called while the thread is destroyed (by
  // then the subclass is gone: its destructor does what Ended would).
  virtual void Ended() {}

 private:
  friend class Scheduler;
  struct Impl;
  std::unique_ptr<Impl> d;
};

// A thread whose Run calls a function: for jobs that need no class of their own.
class FunctionThread : public Thread {
 public:
  explicit FunctionThread(std::function<void()> run, std::string name = "Thread");

 protected:
  void Run() override;

 private:
  std::function<void()> mRun;
};

// Gives way to the event loop and other threads when the calling thread has worked for a few
// milliseconds since it was last resumed; otherwise returns at once. Does nothing outside a thread.
void Yield();
// Gives way at once (inside a thread), whatever the time used.
void YieldNow();

// True while the caller runs inside a cooperative thread (not on the main context).
bool CurrentThreadIsFiber();
// The running thread, or nullptr on the main context.
Thread* CurrentThread();

// Runs f on the main context. From inside a thread the thread waits (suspended) until f has
// returned, while the event loop and other threads go on; a failure of f is rethrown in the
// thread. On the main context f runs at once. Use it for anything that runs a nested event loop
// (modal dialogs, exec(), QMenu::exec, drags). Should the thread be destroyed while f runs, f goes
// on to its end: let it hold copies (or shared pointers), not references to the thread's locals.
void RunOnMainContext(const std::function<void()>& f);

// Runs the threads from the main context, without the event loop, until done() holds or
// `milliseconds` have passed; true when done() held. For the end of the program, after the event
// loop has ended: ready threads and sleepers run as they come due, while threads waiting for the
// main context (RunOnMainContext) or for a Resume that nothing gives get no further. Inside a
// thread it gives way until done() holds or the time is up.
bool RunThreadsUntil(const std::function<bool()>& done, int milliseconds);

// Unwinds and drops every thread still suspended (at shutdown, after the event loop has ended),
// each while its object is still whole; threads kept alive by the scheduler go afterwards.
void StopAllThreads();

// Number of threads started and not yet ended (for tests and diagnostics).
int RunningThreadCount();

}  // namespace platform
