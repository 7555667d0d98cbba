#include "plugins/run_aside.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "platform/thread.h"

namespace plugins {
namespace {

// Calls still running on their workers. The end of the application waits for them (a few seconds
// at most), so no worker is inside a codec while the libraries' statics go away.
std::atomic<int> gRunning{0};
constexpr auto kEndWait = std::chrono::seconds(5);

void WaitForWorkers() {
  const auto until = std::chrono::steady_clock::now() + kEndWait;
  while (gRunning.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

void RunAside(std::function<void()> call) {
  if (!platform::CurrentThreadIsFiber()) {
    call();
    return;
  }
  struct State {
    std::function<void()> call;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
  };
  auto state = std::make_shared<State>();
  state->call = std::move(call);
  static const bool waitAtEnd = [] {
    qAddPostRoutine(WaitForWorkers);  // run by the application object's destructor
    return true;
  }();
  (void)waitAtEnd;
  gRunning.fetch_add(1, std::memory_order_acq_rel);
  std::thread([state] {
    try {
      state->call();
    } catch (...) {
      state->failure = std::current_exception();
    }
    state->call = nullptr;  // its copies are released on the worker
    state->done.store(true, std::memory_order_release);
    gRunning.fetch_sub(1, std::memory_order_acq_rel);
  }).detach();
  while (!state->done.load(std::memory_order_acquire)) platform::Thread::Sleep(1);
  if (state->failure) std::rethrow_exception(state->failure);
}

}  // namespace plugins
