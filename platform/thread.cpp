#include "platform/thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cxxabi.h>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/type_name.h"

#if defined(__SANITIZE_ADDRESS__)
#define SNAPQUIL_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPQUIL_FIBER_ASAN 1
#endif
#endif
#ifdef SNAPQUIL_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// The exception-state swap below copies the C++ runtime's per-thread record, which only
// libstdc++ lays out as two fields (ARM EHABI adds a third); another runtime or target needs its
// layout checked first.
#if !defined(__GLIBCXX__) || defined(__ARM_EABI_UNWINDER__)
#error "thread.cpp: the fiber exception-state swap expects libstdc++'s two-field __cxa_eh_globals"
#endif

namespace ctx = boost::context;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStackSize = 1024 * 1024;
// A yield switches only after this much work since the thread was resumed.
constexpr auto kSlice = std::chrono::milliseconds(3);
// Stacks kept for reuse, so short jobs do not map and unmap a stack each time.
constexpr std::size_t kPooledStacks = 16;

// A stack's address range, as AddressSanitizer is told at each switch.
struct StackSpan {
  const void* bottom = nullptr;
  std::size_t size = 0;
};

// Every switch between stacks is announced to AddressSanitizer (a start before, a finish after
// arriving), or it takes a fiber's stack for the main one: an exception unwinding a fiber would
// then leave stale poison behind and give false reports. Nothing in other builds.
inline void StartSwitch([[maybe_unused]] void** fakeStackSave, [[maybe_unused]] const StackSpan& to) {
#ifdef SNAPQUIL_FIBER_ASAN
  __sanitizer_start_switch_fiber(fakeStackSave, to.bottom, to.size);
#endif
}

inline void FinishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] StackSpan* from) {
#ifdef SNAPQUIL_FIBER_ASAN
  __sanitizer_finish_switch_fiber(fakeStack, from ? &from->bottom : nullptr, from ? &from->size : nullptr);
#endif
}

// The C++ runtime keeps the exceptions being handled (and the count of those in flight) per OS
// thread. Each fiber gets its own copy, swapped at every switch, so a thread that gives way inside
// a catch block does not mix up its exception with another thread's. Layout as in libstdc++.
struct EhGlobals {
  void* caughtExceptions = nullptr;
  unsigned int uncaughtExceptions = 0;
};

EhGlobals& CurrentEhGlobals() { return *reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals()); }

// Swaps the fiber's exception state in for the duration of one switch into it.
class EhSwap {
 public:
  explicit EhSwap(EhGlobals& fiber) : mFiber(fiber), mSaved(CurrentEhGlobals()) { CurrentEhGlobals() = mFiber; }
  ~EhSwap() {
    mFiber = CurrentEhGlobals();
    CurrentEhGlobals() = mSaved;
  }

 private:
  EhGlobals& mFiber;
  EhGlobals mSaved;
};

// Thrown inside a thread that kills itself; caught quietly at the thread's entry.
struct KillSignal {};

struct MainJob;

}  // namespace

struct Thread::Impl {
  using SleepMap = std::multimap<Clock::time_point, Impl*>;

  Thread* self = nullptr;
  int state = kNotRunning;
  bool queued = false;      // in the ready list or the batch being resumed
  bool sleeping = false;    // in the sleepers, at sleepAt
  bool suspended = false;   // in Suspend, until a Resume
  bool wakePending = false;  // a Resume came while it was not suspended
  bool entered = false;     // the fiber has begun its entry
  bool cancelled = false;   // ended before it ever ran: the entry returns at once
  bool unwinding = false;   // being unwound: yields do nothing
  bool destroying = false;  // inside ~Thread: the subclass is gone
  SleepMap::iterator sleepAt;
  std::list<Impl*>::iterator startedAt;  // its place among the started threads while running
  ctx::fiber fiber;         // the thread's continuation while it is suspended
  ctx::fiber caller;        // inside the thread: where to switch back to
  StackSpan stack;          // the fiber's own stack
  StackSpan callerStack;    // the stack of the context that resumed it last
  void* fakeStack = nullptr;  // AddressSanitizer's record of the fiber's frames while switched out
  std::shared_ptr<Thread> keepAlive;
  std::shared_ptr<MainJob> waitingFor;
  std::string name;
  EhGlobals eh;  // the thread's exception state while it is switched out
};

namespace {
struct MainJob {
  std::function<void()> f;
  Thread* waiter = nullptr;  // cleared when the thread stops waiting
  bool started = false;
  bool done = false;
  std::exception_ptr error;
};

// Protected stacks (guard page below), recycled through a small pool. Tells the thread where its
// stack lies.
class PooledStack {
 public:
  explicit PooledStack(StackSpan* span) : mSpan(span) {}

  ctx::stack_context allocate() {
    auto& pool = Pool();
    ctx::stack_context s;
    if (!pool.empty()) {
      s = pool.back();
      pool.pop_back();
    } else {
      s = ctx::protected_fixedsize_stack(kStackSize).allocate();
    }
    *mSpan = StackSpan{static_cast<char*>(s.sp) - s.size, s.size};
    return s;
  }
  void deallocate(ctx::stack_context& s) noexcept {
#ifdef SNAPQUIL_FIBER_ASAN
    // Frames left without returning (the fiber's entry never returns) keep their poison.
    __asan_unpoison_memory_region(static_cast<char*>(s.sp) - s.size, s.size);
#endif
    auto& pool = Pool();
    if (pool.size() < kPooledStacks) {
      pool.push_back(s);
      return;
    }
    ctx::protected_fixedsize_stack(kStackSize).deallocate(s);
  }

 private:
  static std::vector<ctx::stack_context>& Pool() {
    static auto* pool = new std::vector<ctx::stack_context>();
    return *pool;
  }
  StackSpan* mSpan;
};

// Finishes the switch back into a thread when SwitchOut returns, also when the thread is being
// unwound from there.
struct SwitchedBack {
  void*& fakeStack;
  StackSpan& from;
  ~SwitchedBack() { FinishSwitch(fakeStack, &from); }
};

}  // namespace

class Scheduler {
 public:
  using Impl = Thread::Impl;

  static Scheduler& Get() {
    static auto* s = new Scheduler();  // never destroyed: threads are stopped before exit
    return *s;
  }

  // The thread resumed on this OS thread. Only the main thread resumes threads: on a worker of a
  // library call (plugins/run_aside.h) there is none, whatever the main thread runs meanwhile, so
  // code run aside never yields, sleeps or waits as if it were a cooperative thread.
  static inline thread_local Impl* current = nullptr;
  Clock::time_point sliceStart;

  // The stack first, so a thread whose stack cannot be made stays as it was.
  void Start(Impl* t) {
    ctx::fiber f;
    try {
      f = ctx::fiber(std::allocator_arg, PooledStack(&t->stack),
                     [t](ctx::fiber&& caller) { return Entry(t, std::move(caller)); });
    } catch (const std::bad_alloc&) {
      throw ThreadStartException();
    }
    mStarted.push_back(t);
    t->startedAt = std::prev(mStarted.end());
    t->fiber = std::move(f);
    t->state = Thread::kRunning;
    t->entered = false;
    t->cancelled = false;
    t->suspended = false;
    t->wakePending = false;
    t->eh = EhGlobals();
    t->keepAlive = t->self->weak_from_this().lock();
    MakeReady(t);
  }

  void MakeReady(Impl* t) {
    if (t->queued) return;
    t->queued = true;
    mReady.push_back(t);
    Arm();
  }

  // Switches from inside thread t back to whoever resumed it.
  void SwitchOut(Impl* t) {
    StartSwitch(&t->fakeStack, t->callerStack);
    SwitchedBack back{t->fakeStack, t->callerStack};
    t->caller = std::move(t->caller).resume();
  }

  void Yield(Impl* t) {
    MakeReady(t);
    SwitchOut(t);
  }

  void Sleep(Impl* t, int ms) {
    t->sleepAt = mSleepers.emplace(Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), t);
    t->sleeping = true;
    Arm();
    while (t->sleeping) SwitchOut(t);
  }

  void Suspend(Impl* t) {
    if (t->wakePending) {
      t->wakePending = false;
      return;
    }
    t->suspended = true;
    while (t->suspended) SwitchOut(t);
  }

  void Wake(Impl* t) {
    if (t->state != Thread::kRunning) return;
    if (!t->suspended) {
      t->wakePending = true;
      return;
    }
    t->suspended = false;
    MakeReady(t);
  }

  void WaitForMain(Impl* t, const std::function<void()>& f) {
    auto job = std::make_shared<MainJob>();
    job->f = f;
    job->waiter = t->self;
    t->waitingFor = job;
    QMetaObject::invokeMethod(
        qApp,
        [job] {
          if (!job->waiter) return;  // the thread went away before the job began
          job->started = true;
          try {
            job->f();
          } catch (...) {
            job->error = std::current_exception();
          }
          job->done = true;
          if (job->waiter) Get().MakeReady(job->waiter->d.get());
        },
        Qt::QueuedConnection);
    while (!job->done) SwitchOut(t);
    t->waitingFor.reset();
    if (job->error) std::rethrow_exception(job->error);
  }

  // Unwinds a suspended thread from outside it and marks it ended. A thread that never ran is
  // resumed once to end at its entry instead: there is nothing to unwind.
  void Unwind(Impl* t) {
    Detach(t);
    t->unwinding = true;
    if (t->entered) {
      SwitchInto(t, true);
    } else {
      t->cancelled = true;
      SwitchInto(t, false);
    }
    t->unwinding = false;
    Finish(t);
  }

  // Each suspended thread is unwound while its object is whole (the frames of Run may still refer
  // to its members); one kept alive only by the scheduler goes once it has ended.
  void StopAll() {
    std::vector<Impl*> started(mStarted.begin(), mStarted.end());
    for (Impl* t : started) {
      if (std::find(mStarted.begin(), mStarted.end(), t) == mStarted.end()) continue;  // ended meanwhile
      if (t->fiber) Unwind(t);
    }
  }

  // Forgets t in every list (it is ending or going away).
  void Detach(Impl* t) {
    if (t->queued) {
      auto drop = [t](auto& list) { list.erase(std::remove(list.begin(), list.end(), t), list.end()); };
      drop(mReady);
      drop(mBatch);
      t->queued = false;
    }
    if (t->sleeping) {
      mSleepers.erase(t->sleepAt);
      t->sleeping = false;
    }
    t->suspended = false;
    if (t->waitingFor) {
      t->waitingFor->waiter = nullptr;
      t->waitingFor.reset();
    }
  }

  void Forget(Impl* t) {
    Detach(t);
    if (t->state == Thread::kRunning) mStarted.erase(t->startedAt);
  }

  int Count() const { return static_cast<int>(mStarted.size()); }

  bool RunUntil(const std::function<bool()>& done, int ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    if (current) {
      if (current->unwinding) return done();
      while (!done()) {
        if (Clock::now() >= deadline) return false;
        Yield(current);
      }
      return true;
    }
    if (mInTick) return done();
    while (!done()) {
      Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      if (mReady.empty()) {
        if (mSleepers.empty()) return done();  // nothing here can change any more
        std::this_thread::sleep_until(std::min(mSleepers.begin()->first, deadline));
      }
      Tick();
    }
    return true;
  }

 private:
  Scheduler() = default;

  static ctx::fiber Entry(Impl* t, ctx::fiber&& caller) {
    FinishSwitch(nullptr, &t->callerStack);
    t->caller = std::move(caller);
    t->entered = true;
    if (!t->cancelled) {
      try {
        t->self->Run();
      } catch (const ctx::detail::forced_unwind&) {
        StartSwitch(nullptr, t->callerStack);  // the stack goes once the unwind is through
        throw;  // the thread object is going away: let the unwind finish
      } catch (const KillSignal&) {
      } catch (const std::exception& e) {
        DebugLog(t->self->Name() + ": " + e.what());
      } catch (...) {
        DebugLog(t->self->Name());
      }
    }
    StartSwitch(nullptr, t->callerStack);
    return std::move(t->caller);
  }

  // Switches into thread t until it gives way or ends; with unwind, destroys its continuation,
  // which unwinds its stack.
  void SwitchInto(Impl* t, bool unwind) {
    Impl* saved = current;
    current = t;
    {
      EhSwap eh(t->eh);
      void* fakeStack = nullptr;
      StartSwitch(&fakeStack, t->stack);
      if (unwind) {
        ctx::fiber f = std::move(t->fiber);  // ~fiber runs the forced unwind on t's stack
      } else {
        t->fiber = std::move(t->fiber).resume();
      }
      FinishSwitch(fakeStack, nullptr);
    }
    current = saved;
  }

  void Finish(Impl* t) {
    Forget(t);
    t->state = Thread::kNotRunning;
    std::shared_ptr<Thread> keep = std::move(t->keepAlive);
    if (!t->destroying) {
      try {
        t->self->Ended();
      } catch (const std::exception& e) {
        DebugLog(t->self->Name() + ": " + e.what());
      }
    }
    keep.reset();  // may destroy the thread: touch nothing of t afterwards
  }

  void Resume(Impl* t) {
    sliceStart = Clock::now();
    SwitchInto(t, false);
    if (!t->fiber) Finish(t);
  }

  void Tick() {
    if (mInTick) return;  // a nested event loop inside a thread: the outer pass goes on
    mInTick = true;
    const Clock::time_point now = Clock::now();
    while (!mSleepers.empty() && mSleepers.begin()->first <= now) {
      Impl* t = mSleepers.begin()->second;
      mSleepers.erase(mSleepers.begin());
      t->sleeping = false;
      MakeReady(t);
    }
    mBatch.swap(mReady);
    while (!mBatch.empty()) {
      Impl* t = mBatch.front();
      mBatch.pop_front();
      t->queued = false;
      Resume(t);
    }
    mInTick = false;
    Arm();
  }

  void Arm() {
    if (mInTick) return;  // Tick arms once at its end
    if (!mTimer) {
      if (!QCoreApplication::instance()) return;
      mTimer = new QTimer();
      mTimer->setSingleShot(true);
      mTimer->setTimerType(Qt::PreciseTimer);
      QObject::connect(mTimer, &QTimer::timeout, [this] { Tick(); });
    }
    if (!mReady.empty()) {
      mTimer->start(0);
      return;
    }
    if (mSleepers.empty()) {
      mTimer->stop();
      return;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(mSleepers.begin()->first - Clock::now());
    mTimer->start(static_cast<int>(std::max<long long>(wait.count(), 0)));
  }

  std::deque<Impl*> mReady;
  std::deque<Impl*> mBatch;
  Impl::SleepMap mSleepers;  // by wake time
  std::list<Impl*> mStarted;
  QTimer* mTimer = nullptr;
  bool mInTick = false;
};

Thread::Thread() : d(std::make_unique<Impl>()) { d->self = this; }

Thread::~Thread() {
  Scheduler& s = Scheduler::Get();
  if (s.current == d.get() && !d->unwinding) {
    DebugLog("Thread destroyed from inside itself");
    std::abort();
  }
  d->destroying = true;
  if (d->fiber) {
    s.Unwind(d.get());
  } else {
    s.Forget(d.get());
  }
}

void Thread::Start() {
  if (d->state == kRunning) throw ThreadAlreadyRunningException();
  Scheduler::Get().Start(d.get());
  Starting();
}

int Thread::State() const { return d->state; }

void Thread::Kill() {
  if (d->state != kRunning) return;
  Scheduler& s = Scheduler::Get();
  if (s.current == d.get()) {
    if (d->unwinding) return;
    throw KillSignal{};
  }
  s.Unwind(d.get());
}

std::string Thread::Name() const { return d->name.empty() ? ClassName(typeid(*this)) : d->name; }

void Thread::SetName(const std::string& name) { d->name = name; }

void Thread::Sleep(int milliseconds) {
  Scheduler& s = Scheduler::Get();
  if (!s.current) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
    return;
  }
  if (s.current->unwinding) return;
  s.Sleep(s.current, milliseconds);
}

void Thread::Suspend() {
  Scheduler& s = Scheduler::Get();
  if (!s.current || s.current->unwinding) return;
  s.Suspend(s.current);
}

void Thread::Resume() { Scheduler::Get().Wake(d.get()); }

FunctionThread::FunctionThread(std::function<void()> run, std::string name) : mRun(std::move(run)) {
  SetName(name);
}

void FunctionThread::Run() {
  if (mRun) mRun();
}

void Yield() {
  Scheduler& s = Scheduler::Get();
  if (!s.current || s.current->unwinding) return;
  if (Clock::now() - s.sliceStart < kSlice) return;
  s.Yield(s.current);
}

void YieldNow() {
  Scheduler& s = Scheduler::Get();
  if (!s.current || s.current->unwinding) return;
  s.Yield(s.current);
}

bool CurrentThreadIsFiber() { return Scheduler::Get().current != nullptr; }

Thread* CurrentThread() {
  Scheduler::Impl* t = Scheduler::Get().current;
  return t ? t->self : nullptr;
}

void RunOnMainContext(const std::function<void()>& f) {
  Scheduler& s = Scheduler::Get();
  if (!s.current || s.current->unwinding) {
    f();
    return;
  }
  s.WaitForMain(s.current, f);
}

bool RunThreadsUntil(const std::function<bool()>& done, int milliseconds) {
  return Scheduler::Get().RunUntil(done, milliseconds);
}

void StopAllThreads() { Scheduler::Get().StopAll(); }

int RunningThreadCount() { return Scheduler::Get().Count(); }

}  // namespace platform
