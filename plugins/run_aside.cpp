#include "plugins/run_aside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/log.h"
#include "platform/thread.h"

namespace plugins {
namespace {

// Calls still running on their workers. The end of the application waits for them (a few seconds
// at most), so that no worker is inside a codec while the libraries' statics go away; a call that
// goes on past that (a decoder that cannot be stopped) ends the process at its exit, after the
// program has saved and before any static object is destroyed.
std::atomic<int> gRunning{0};
constexpr auto kEndWait = std::chrono::seconds(5);

extern "C" void EndWithoutTeardown(int status, void*) {
  std::fflush(nullptr);
  ::_exit(status);
}

void WaitForWorkers() {
  const auto until = std::chrono::steady_clock::now() + kEndWait;
  while (gRunning.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int running = gRunning.load(std::memory_order_acquire);
  if (running == 0) return;
  platform::DebugLog("RunAside: " + std::to_string(running) +
                     " library calls still at work at the end; the program ends without its teardown");
  // Registered last, so run first at the exit, with the program's status.
  ::on_exit(EndWithoutTeardown, nullptr);
}

// Runs work on a new detached worker, counted until it ends.
void StartWorker(std::function<void()> work) {
  static const bool waitAtEnd = [] {
    qAddPostRoutine(WaitForWorkers);  // run by the application object's destructor
    return true;
  }();
  (void)waitAtEnd;
  gRunning.fetch_add(1, std::memory_order_acq_rel);
  std::thread([work = std::move(work)] {
    work();
    gRunning.fetch_sub(1, std::memory_order_acq_rel);
  }).detach();
}

// One call on its worker: its failure and its end, read by the waiting side.
struct AsideCall {
  std::function<void()> call;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  bool Ended() const { return done.load(std::memory_order_acquire); }
};

std::shared_ptr<AsideCall> StartAside(std::function<void()> call) {
  auto state = std::make_shared<AsideCall>();
  state->call = std::move(call);
  StartWorker([state] {
    try {
      state->call();
    } catch (...) {
      state->failure = std::current_exception();
    }
    state->call = nullptr;  // its copies are released on the worker
    state->done.store(true, std::memory_order_release);
  });
  return state;
}

}  // namespace

void RunAside(std::function<void()> call) { RunAsideUnless(std::move(call), {}); }

bool RunAsideUnless(std::function<void()> call, const std::function<bool()>& giveUp) {
  if (!platform::CurrentThreadIsFiber()) {
    call();
    return true;
  }
  auto state = StartAside(std::move(call));
  while (!state->Ended()) {
    if (giveUp && giveUp()) return false;
    platform::Thread::Sleep(1);
  }
  if (state->failure) std::rethrow_exception(state->failure);
  return true;
}

bool RunAsideWhileEventsRun(std::function<void()> call, const std::function<bool()>& giveUp) {
  if (platform::CurrentThreadIsFiber()) return RunAsideUnless(std::move(call), giveUp);
  auto state = StartAside(std::move(call));
  auto ended = [&state] { return state->Ended(); };
  bool gaveUp = false;
  std::exception_ptr askFailure;
  auto ask = [&] {
    try {
      gaveUp = giveUp && giveUp();
    } catch (...) {
      askFailure = std::current_exception();
      gaveUp = true;
    }
    return gaveUp;
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (ended() || ask()) loop.quit();
    });
    tick.start();
    if (!ended() && !ask()) loop.exec();
    // The loop also ends when the application quits: the call is given up then.
    if (!ended()) gaveUp = true;
  } else {
    while (!ended() && !ask()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (askFailure) std::rethrow_exception(askFailure);
  if (gaveUp) return false;
  if (state->failure) std::rethrow_exception(state->failure);
  return true;
}

void RunAsideInParts(int parts,
                     std::function<void(int part, const std::atomic<bool>& stopped)> call,
                     const std::function<bool()>& stop) {
  struct State {
    std::function<void(int, const std::atomic<bool>&)> call;
    std::atomic<bool> stopped{false};
    std::atomic<int> running{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
  };
  auto state = std::make_shared<State>();
  state->call = std::move(call);
  parts = std::max(parts, 1);
  state->running.store(parts, std::memory_order_release);
  for (int part = 0; part < parts; ++part) {
    StartWorker([state, part] {
      try {
        state->call(part, state->stopped);
      } catch (...) {
        std::lock_guard<std::mutex> lock(state->failureMutex);
        if (!state->failure) state->failure = std::current_exception();
      }
      state->running.fetch_sub(1, std::memory_order_acq_rel);
    });
  }
  const bool cooperative = platform::CurrentThreadIsFiber();
  auto ended = [&state] { return state->running.load(std::memory_order_acquire) == 0; };
  try {
    while (!ended()) {
      if (stop && !state->stopped.load(std::memory_order_relaxed) && stop())
        state->stopped.store(true, std::memory_order_release);
      if (cooperative) platform::Thread::Sleep(1);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (...) {
    // The waiting thread is being ended (or stop failed): the parts stop, and nothing returns
    // before they have, so they may work on the caller's own data.
    state->stopped.store(true, std::memory_order_release);
    while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throw;
  }
  std::lock_guard<std::mutex> lock(state->failureMutex);
  if (state->failure) std::rethrow_exception(state->failure);
}

}  // namespace plugins
