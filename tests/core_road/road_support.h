/*
 * Builds text clips, reads them back and runs the event loop until no add is pending and no
 * cooperative thread is left. Tests start jobs, call PumpUntilIdle, then look at the store.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"

namespace roadtest {

// The event pump (the cooperative threads run from it) is the one in tests/support.
using testsupport::WaitFor;

// Gives false when 20 seconds pass first.
inline bool PumpUntilIdle() {
  return WaitFor([] { return !SnapquilModule::AddsPending() && platform::RunningThreadCount() == 0; }, 20000);
}

inline std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "") {
  return std::make_shared<DataClass>(DataValue(text), "", "", title, "", "");
}

// A null clip gives a marker, so a failed comparison can print it.
inline std::string TextOf(const std::shared_ptr<DataClass>& c) {
  if (!c) return "<nil>";
  return c->HoldsText() ? std::string(c->TextView()) : "<picture>";
}

}  // namespace roadtest
