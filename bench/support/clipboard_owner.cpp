// A clipboard owner that times the watchers on its display: it takes the CLIPBOARD selection with a
// new text, again and again, and notes how long after each take the first request for the
// selection's content arrives (a watcher that reads the new text asks for it). It answers
// TARGETS and UTF8_STRING/STRING/TEXT requests like any program that copies text.
// Usage: clipboard_owner ROUNDS PAUSE_MS   prints one line "pickup_ms MEDIAN MIN MAX MISSED"
// A round whose text nobody reads within the pause counts as missed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int pauseMs = argc > 2 ? std::atoi(argv[2]) : 1500;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "clipboard_owner: no display\n");
    return 1;
  }
  const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, win, PropertyChangeMask);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom targets = XInternAtom(dpy, "TARGETS", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Atom text = XInternAtom(dpy, "TEXT", False);
  const Atom stamp = XInternAtom(dpy, "SNAPQUIL_BENCH_STAMP", False);
  std::vector<double> pickups;
  int missed = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string content = "clipboard pick-up round " + std::to_string(round) + " " + std::to_string(NowMs());
    // A server time stamp for the take: a property change on our own window.
    XChangeProperty(dpy, win, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent ev;
    do XNextEvent(dpy, &ev);
    while (ev.type != PropertyNotify);
    const Time taken = ev.xproperty.time;
    XSetSelectionOwner(dpy, clipboard, win, taken);
    XFlush(dpy);
    const double start = NowMs();
    double first = -1;
    while (NowMs() - start < pauseMs) {
      if (!XPending(dpy)) {
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 5);
        continue;
      }
      XNextEvent(dpy, &ev);
      if (ev.type != SelectionRequest) continue;
      XSelectionRequestEvent& rq = ev.xselectionrequest;
      if (first < 0) first = NowMs() - start;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.display = dpy;
      reply.requestor = rq.requestor;
      reply.selection = rq.selection;
      reply.target = rq.target;
      reply.time = rq.time;
      reply.property = rq.property == None ? rq.target : rq.property;
      if (rq.target == targets) {
        const Atom offered[] = {targets, utf8, XA_STRING, text};
        XChangeProperty(dpy, rq.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
      } else if (rq.target == utf8 || rq.target == XA_STRING || rq.target == text) {
        XChangeProperty(dpy, rq.requestor, reply.property, rq.target == XA_STRING ? XA_STRING : utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(content.data()),
                        static_cast<int>(content.size()));
      } else {
        reply.property = None;
      }
      XSendEvent(dpy, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(dpy);
    }
    if (first < 0) {
      ++missed;
    } else {
      pickups.push_back(first);
    }
  }
  if (pickups.empty()) {
    std::printf("pickup_ms - - - %d\n", missed);
    return 0;
  }
  std::sort(pickups.begin(), pickups.end());
  std::printf("pickup_ms %.1f %.1f %.1f %d\n", pickups[pickups.size() / 2], pickups.front(), pickups.back(), missed);
  return 0;
}
