/*
 * Wraps a heap-made QTimer whose timeout runs Fire, which calls the virtual Action and through it,
 * by default, the stored function. Mode and period are kept beside the QTimer, and setting either
 * restarts the countdown unless the mode is off. The shared flag alive tells Fire whether the
 * Action has destroyed the Timer.
 */
#include "platform/timer.h"

#include <QTimer>

#include "platform/log.h"
#include "platform/type_name.h"

namespace platform {

struct Timer::Impl {
  QTimer* timer = nullptr;
  int mode = ModeOff;
  int period = 1000;
  bool firing = false;
  // Fire takes its own share of this flag before it calls Action, so it can still read it after
  // Impl is freed.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  std::function<void()> action;
  std::string name;
};

Timer::Timer() : d(std::make_unique<Impl>()) {
  d->timer = new QTimer();
  QObject::connect(d->timer, &QTimer::timeout, [this] { Fire(); });
}

Timer::Timer(std::function<void()> action) : Timer() { d->action = std::move(action); }

Timer::~Timer() {
  *d->alive = false;
  d->timer->stop();
  QObject::disconnect(d->timer, nullptr, nullptr, nullptr);
  // Destroyed from inside its own Action: Qt is still delivering the timeout.
  if (d->firing) {
    d->timer->deleteLater();
  } else {
    delete d->timer;
  }
}

int Timer::Mode() const { return d->mode; }

void Timer::SetMode(int mode) {
  if (mode != ModeSingle && mode != ModeMultiple) mode = ModeOff;
  d->mode = mode;
  if (mode == ModeOff) {
    d->timer->stop();
    return;
  }
  d->timer->setSingleShot(mode == ModeSingle);
  d->timer->start(d->period);
}

int Timer::Period() const { return d->period; }

void Timer::SetPeriod(int milliseconds) {
  d->period = milliseconds < 0 ? 0 : milliseconds;
  if (d->mode != ModeOff) d->timer->start(d->period);
}

void Timer::Reset() {
  if (d->mode != ModeOff) d->timer->start(d->period);
}

void Timer::SetAction(std::function<void()> action) { d->action = std::move(action); }

std::string Timer::Name() const { return d->name.empty() ? ClassName(typeid(*this)) : d->name; }

void Timer::SetName(const std::string& name) { d->name = name; }

void Timer::Action() {
  if (d->action) d->action();
}

void Timer::Fire() {
  if (d->mode == ModeSingle) d->mode = ModeOff;
  std::shared_ptr<bool> alive = d->alive;
  // An Action that runs a nested event loop can be fired again; putting back the earlier value
  // keeps the destructor on deleteLater until the outermost call ends.
  bool wasFiring = d->firing;
  d->firing = true;
  std::string name = Name();
  CatchAndLog(name, [this] { Action(); });
  if (!*alive) return;
  d->firing = wasFiring;
}

}  // namespace platform
