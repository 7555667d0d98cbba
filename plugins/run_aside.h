#pragma once
// A long pure library call (a decode of a large picture) run on a worker thread while the calling
// cooperative thread waits, the event loop and other threads going on, the way DoEvents waits.
// Outside a cooperative thread the call runs in place. The function must touch no program state:
// it works on its own copies (hold them in shared pointers; should the waiting thread be dropped,
// the call still runs to its end). A failure of the call is rethrown to the waiting thread.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/thread.h"

namespace plugins {

void RunAside(std::function<void()> call);

// The result of call: from a cooperative thread computed on a worker while the thread waits (as
// RunAside), anywhere else (the main context, a worker) in place. call holds its own copies
// (pictures as Clone(), bytes copied or shared): the waiting thread may be unwound meanwhile.
template <class Call>
auto ResultAside(Call call) -> decltype(call()) {
  if (!platform::CurrentThreadIsFiber()) return call();
  auto out = std::make_shared<std::optional<decltype(call())>>();
  RunAside([out, call = std::move(call)]() mutable { out->emplace(call()); });
  return std::move(**out);
}

// The same, but from a cooperative thread the wait also ends once giveUp says so (asked every
// millisecond), giving false; the call then goes on to its end on its own copies. True when the
// call has ended.
bool RunAsideUnless(std::function<void()> call, const std::function<bool()>& giveUp);

// The same, also for the main context, whose wait runs the event loop (as DoEvents does) until
// the call has ended or giveUp says so (asked every few milliseconds on the waiting side), giving
// false; the call then goes on to its end on its own copies. The wait also gives up when the
// application quits. From a cooperative thread this is RunAsideUnless; without an application
// object the caller sleeps between the questions. A failure of giveUp ends the wait and is rethrown.
bool RunAsideWhileEventsRun(std::function<void()> call, const std::function<bool()>& giveUp);

// The same, split: call(part, stopped) for every part from 0 to parts - 1, side by side on workers
// of their own, from a cooperative thread or not. The waiting thread asks stop (when given) every
// millisecond and, once it says so, sets stopped for the parts to read; the parts end as they
// see it. It returns only once every part has ended (the parts may use the caller's data); the
// first failure of a part is then rethrown.
void RunAsideInParts(int parts, std::function<void(int part, const std::atomic<bool>& stopped)> call,
                     const std::function<bool()>& stop = {});

}  // namespace plugins
