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
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/type_name.h"

namespace ctx = boost::context;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStackSize = 1024 * 1024;
// A yield switches only after this much work since the thread was resumed.
constexpr auto kSlice = std::chrono::milliseconds(3);
// Stacks kept for reuse, so short jobs do not map and unmap a stack each time.
constexpr std::size_t kPooledStacks = 16;

// Protected stacks (guard page below), recycled through a small pool.
class PooledStack {
 public:
  ctx::stack_context allocate() {
    auto& pool = Pool();
    if (!pool.empty()) {
      ctx::stack_context s = pool.back();
      pool.pop_back();
      return s;
    }
    return ctx::protected_fixedsize_stack(kStackSize).allocate();
  }
  void deallocate(ctx::stack_context& s) noexcept {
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
};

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
  Thread* self = nullptr;
  int state = kNotRunning;
  bool queued = false;     // in the ready list or the batch being resumed
  bool sleeping = false;
  bool unwinding = false;  // being unwound: yields do nothing
  Clock::time_point wake;
  ctx::fiber fiber;        // the thread's continuation while it is suspended
  ctx::fiber caller;       // inside the thread: where to switch back to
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
}  // namespace

class Scheduler {
 public:
  using Impl = Thread::Impl;

  static Scheduler& Get() {
    static auto* s = new Scheduler();  // never destroyed: threads are stopped before exit
    return *s;
  }

  Impl* current = nullptr;
  Clock::time_point sliceStart;

  void Start(Impl* t) {
    t->state = Thread::kRunning;
    t->eh = EhGlobals();
    t->keepAlive = t->self->weak_from_this().lock();
    t->fiber = ctx::fiber(std::allocator_arg, PooledStack(),
                          [t](ctx::fiber&& caller) { return Entry(t, std::move(caller)); });
    mStarted.push_back(t);
    MakeReady(t);
  }

  void MakeReady(Impl* t) {
    if (t->queued) return;
    t->queued = true;
    mReady.push_back(t);
    Arm();
  }

  // Switches from inside thread t back to whoever resumed it.
  void SwitchOut(Impl* t) { t->caller = std::move(t->caller).resume(); }

  void Yield(Impl* t) {
    MakeReady(t);
    SwitchOut(t);
  }

  void Sleep(Impl* t, int ms) {
    t->wake = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    t->sleeping = true;
    mSleepers.push_back(t);
    Arm();
    while (t->sleeping) SwitchOut(t);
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

  // Unwinds a suspended thread from outside it and marks it ended.
  void Unwind(Impl* t) {
    Detach(t);
    t->unwinding = true;
    Impl* saved = current;
    current = t;
    {
      EhSwap eh(t->eh);
      ctx::fiber f = std::move(t->fiber);  // ~fiber runs the forced unwind on t's stack
    }
    current = saved;
    t->unwinding = false;
    Finish(t);
  }

  void StopAll() {
    std::vector<Impl*> started = mStarted;
    for (Impl* t : started) {
      if (std::find(mStarted.begin(), mStarted.end(), t) == mStarted.end()) continue;
      if (t->keepAlive) {
        std::shared_ptr<Thread> keep = std::move(t->keepAlive);
        keep.reset();  // the last owner: ~Thread unwinds it
      } else if (t->fiber) {
        Unwind(t);
      }
    }
    std::vector<Impl*>().swap(mSleepers);
  }

  // Forgets t in every list (it is ending or going away).
  void Detach(Impl* t) {
    auto drop = [t](auto& list) { list.erase(std::remove(list.begin(), list.end(), t), list.end()); };
    drop(mReady);
    drop(mBatch);
    drop(mSleepers);
    t->queued = false;
    t->sleeping = false;
    if (t->waitingFor) {
      t->waitingFor->waiter = nullptr;
      t->waitingFor.reset();
    }
  }

  void Forget(Impl* t) {
    Detach(t);
    mStarted.erase(std::remove(mStarted.begin(), mStarted.end(), t), mStarted.end());
  }

  int Count() const { return static_cast<int>(mStarted.size()); }

 private:
  Scheduler() = default;

  static ctx::fiber Entry(Impl* t, ctx::fiber&& caller) {
    t->caller = std::move(caller);
    try {
      t->self->Run();
    } catch (const ctx::detail::forced_unwind&) {
      throw;  // the thread object is going away: let the unwind finish
    } catch (const KillSignal&) {
    } catch (const std::exception& e) {
      DebugLog(t->self->Name() + ": " + e.what());
    } catch (...) {
      DebugLog(t->self->Name());
    }
    return std::move(t->caller);
  }

  void Finish(Impl* t) {
    Forget(t);
    t->state = Thread::kNotRunning;
    std::shared_ptr<Thread> keep = std::move(t->keepAlive);
    keep.reset();  // may destroy the thread: touch nothing of t afterwards
  }

  void Resume(Impl* t) {
    current = t;
    sliceStart = Clock::now();
    {
      EhSwap eh(t->eh);
      t->fiber = std::move(t->fiber).resume();
    }
    current = nullptr;
    if (!t->fiber) Finish(t);
  }

  void Tick() {
    if (mInTick) return;  // a nested event loop inside a thread: the outer pass goes on
    mInTick = true;
    Clock::time_point now = Clock::now();
    for (auto it = mSleepers.begin(); it != mSleepers.end();) {
      Impl* t = *it;
      if (t->wake <= now) {
        it = mSleepers.erase(it);
        t->sleeping = false;
        MakeReady(t);
      } else {
        ++it;
      }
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
    Clock::time_point first = mSleepers.front()->wake;
    for (Impl* t : mSleepers) first = std::min(first, t->wake);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
    mTimer->start(static_cast<int>(std::max<long long>(wait.count(), 0)));
  }

  std::deque<Impl*> mReady;
  std::deque<Impl*> mBatch;
  std::vector<Impl*> mSleepers;
  std::vector<Impl*> mStarted;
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
  if (d->fiber) {
    s.Unwind(d.get());
  } else {
    s.Forget(d.get());
  }
}

void Thread::Start() {
  if (d->state == kRunning) throw ThreadAlreadyRunningException();
  Scheduler::Get().Start(d.get());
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

void StopAllThreads() { Scheduler::Get().StopAll(); }

int RunningThreadCount() { return Scheduler::Get().Count(); }

}  // namespace platform
