// A receiving program's global shortcut, for the paste-to-another-program test: grabs
// Control+Super+V on the root window, prints "ready", then for the given seconds counts the
// presses it gets; at the first one it reads the clipboard with xclip. Prints "text: ..." and
// "presses N" at the end.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::printf("no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  const KeyCode v = XKeysymToKeycode(dpy, XK_v);
  // Super is Mod4 in the usual mapping; the grab holds with Num Lock and Caps Lock either way.
  const unsigned mods = ControlMask | Mod4Mask;
  for (unsigned extra : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    XGrabKey(dpy, v, mods | extra, root, True, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
  std::printf("ready\n");
  std::fflush(stdout);

  int presses = 0;
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  const int fd = ConnectionNumber(dpy);
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type != KeyPress) continue;
      if (++presses == 1) {
        FILE* p = popen("xclip -selection clipboard -o 2>/dev/null", "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        if (p) pclose(p);
      }
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 50000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  std::printf("text: %s\npresses %d\n", text.c_str(), presses);
  XCloseDisplay(dpy);
  return 0;
}
