#pragma once
#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"

namespace roadtest {

// Runs the event loop (and with it the cooperative threads) until cond holds or ms pass.
inline bool PumpUntil(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

inline bool PumpUntilIdle() {
  return PumpUntil([] { return !SnapquilModule::AddsPending() && platform::RunningThreadCount() == 0; });
}

inline std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "") {
  return std::make_shared<DataClass>(DataValue(text), "", "", title, "", "");
}

inline std::string TextOf(const std::shared_ptr<DataClass>& c) {
  if (!c) return "<nil>";
  const auto* s = std::get_if<std::string>(&c->mData);
  return s ? *s : "<picture>";
}

}  // namespace roadtest
