#include "plugins/run_aside.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "platform/thread.h"

namespace plugins {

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
  std::thread([state] {
    try {
      state->call();
    } catch (...) {
      state->failure = std::current_exception();
    }
    state->call = nullptr;  // its copies are released on the worker
    state->done.store(true, std::memory_order_release);
  }).detach();
  while (!state->done.load(std::memory_order_acquire)) platform::Thread::Sleep(1);
  if (state->failure) std::rethrow_exception(state->failure);
}

}  // namespace plugins
