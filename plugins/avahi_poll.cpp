/*
 * Implements Avahi's poll table with Qt socket notifiers and timers. A watch owns one notifier for
 * reading and one for writing, and a timeout owns a single-shot timer; their signals call the
 * Avahi callback with its userdata. Both count the callbacks now running, so that a free made
 * inside one is finished by the code that called it.
 */
#include "plugins/avahi_poll.h"

#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

// Avahi may free a watch or a timeout from inside its own callback, so freeing then only marks it
// and the dispatcher deletes it after the callback returns.
struct AvahiWatch {
  int fd = -1;
  AvahiWatchEvent wanted = static_cast<AvahiWatchEvent>(0);
  AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
  AvahiWatchCallback callback = nullptr;
  void* userdata = nullptr;
  QSocketNotifier* in = nullptr;
  QSocketNotifier* out = nullptr;
  // Callbacks now running for this watch; above one when a callback runs an event loop that
  // dispatches it again.
  int depth = 0;
  bool freed = false;
};

struct AvahiTimeout {
  QTimer* timer = nullptr;
  AvahiTimeoutCallback callback = nullptr;
  void* userdata = nullptr;
  int depth = 0;
  bool freed = false;
};

namespace {

void DestroyWatch(AvahiWatch* w) {
  delete w->in;
  delete w->out;
  delete w;
}

void Dispatch(AvahiWatch* w, AvahiWatchEvent e) {
  if (w->freed) return;
  w->happened = e;
  ++w->depth;
  w->callback(w, w->fd, e, w->userdata);
  --w->depth;
  w->happened = static_cast<AvahiWatchEvent>(0);
  // Only the outermost call deletes. The notifiers go through deleteLater because the signal of
  // one of them is still being delivered here.
  if (w->freed && w->depth == 0) {
    w->in->deleteLater();
    w->out->deleteLater();
    w->in = w->out = nullptr;
    delete w;
  }
}

void UpdateWatch(AvahiWatch* w, AvahiWatchEvent events) {
  w->wanted = events;
  // Hangup and error have no notifier of their own, so asking for either turns on the read one.
  w->in->setEnabled(events & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR));
  w->out->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* WatchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback cb, void* userdata) {
  auto* w = new AvahiWatch;
  w->fd = fd;
  w->callback = cb;
  w->userdata = userdata;
  w->in = new QSocketNotifier(fd, QSocketNotifier::Read);
  w->out = new QSocketNotifier(fd, QSocketNotifier::Write);
  QObject::connect(w->in, &QSocketNotifier::activated, [w] { Dispatch(w, AVAHI_WATCH_IN); });
  QObject::connect(w->out, &QSocketNotifier::activated, [w] { Dispatch(w, AVAHI_WATCH_OUT); });
  // New notifiers start enabled; this turns off the directions not asked for.
  UpdateWatch(w, events);
  return w;
}

// Nonzero only while the watch's callback runs.
AvahiWatchEvent WatchGetEvents(AvahiWatch* w) { return w->happened; }

void WatchFree(AvahiWatch* w) {
  w->in->setEnabled(false);
  w->out->setEnabled(false);
  // Dispatch still reads the watch after the callback returns, so it must outlive this call.
  if (w->depth > 0) {
    w->freed = true;
    return;
  }
  DestroyWatch(w);
}

void TimeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
  if (!tv) {
    t->timer->stop();
    return;
  }
  // tv is an absolute moment; a moment already past fires at once.
  AvahiUsec left = -avahi_age(tv);
  // Microseconds are rounded up to whole milliseconds so the timer is not set short: 1500 left
  // gives 2 ms, where plain division would give 1.
  t->timer->start(left > 0 ? static_cast<int>((left + 999) / 1000) : 0);
}

AvahiTimeout* TimeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback cb, void* userdata) {
  auto* t = new AvahiTimeout;
  t->callback = cb;
  t->userdata = userdata;
  t->timer = new QTimer;
  t->timer->setSingleShot(true);
  QObject::connect(t->timer, &QTimer::timeout, [t] {
    if (t->freed) return;
    ++t->depth;
    t->callback(t, t->userdata);
    --t->depth;
    // The callback may have freed the timeout; the timer's own signal is still running, so the
    // timer is deleted later.
    if (t->freed && t->depth == 0) {
      t->timer->deleteLater();
      delete t;
    }
  });
  TimeoutUpdate(t, tv);
  return t;
}

void TimeoutFree(AvahiTimeout* t) {
  t->timer->stop();
  if (t->depth > 0) {
    t->freed = true;
    return;
  }
  delete t->timer;
  delete t;
}

const AvahiPoll kPoll = {
    nullptr, WatchNew, UpdateWatch, WatchGetEvents, WatchFree, TimeoutNew, TimeoutUpdate, TimeoutFree,
};

}  // namespace

namespace plugins {
const AvahiPoll* QtAvahiPoll() { return &kPoll; }
}  // namespace plugins
