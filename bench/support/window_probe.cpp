// Times how soon a program's window is on screen after the click that asks for it, as a user sees
// it: from the click (press and release sent at once) to the first drawing into the window after
// it is mapped (the X server's DAMAGE report), on the display of DISPLAY.
//
//   window_probe open ICON TITLE [menu]   clicks the tray icon of the program whose WM_CLASS holds
//                                         ICON (or, with "menu", the first row of the menu that a
//                                         click on it opens) and prints the milliseconds until
//                                         the window named TITLE has drawn
//   window_probe close TITLE              asks the window named TITLE to close, as its close
//                                         button does, and waits until it is off the screen
// The exit status is 0 when the time was taken.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Display* gDisplay = nullptr;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string NameOf(Window w) {
  std::string name;
  XTextProperty p{};
  if (XGetTextProperty(gDisplay, w, &p, XInternAtom(gDisplay, "_NET_WM_NAME", False)) && p.value) {
    name.assign(reinterpret_cast<char*>(p.value), p.nitems);
    XFree(p.value);
  } else if (XGetWMName(gDisplay, w, &p) && p.value) {
    name.assign(reinterpret_cast<char*>(p.value), p.nitems);
    XFree(p.value);
  }
  return name;
}

std::string ClassOf(Window w) {
  XClassHint hint{};
  if (!XGetClassHint(gDisplay, w, &hint)) return {};
  std::string s = std::string(hint.res_name ? hint.res_name : "") + " " + (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return s;
}

std::vector<Window> AllWindows() {
  std::vector<Window> out, todo{DefaultRootWindow(gDisplay)};
  while (!todo.empty()) {
    Window w = todo.back(), root, parent, *kids = nullptr;
    todo.pop_back();
    unsigned n = 0;
    if (!XQueryTree(gDisplay, w, &root, &parent, &kids, &n)) continue;
    for (unsigned i = 0; i < n; ++i) {
      out.push_back(kids[i]);
      todo.push_back(kids[i]);
    }
    if (kids) XFree(kids);
  }
  return out;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool viewable = false;
  bool overrideRedirect = false;
};

Box BoxOf(Window w) {
  Box b;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(gDisplay, w, &a)) return b;
  Window child;
  XTranslateCoordinates(gDisplay, w, DefaultRootWindow(gDisplay), 0, 0, &b.x, &b.y, &child);
  b.w = a.width;
  b.h = a.height;
  b.viewable = a.map_state == IsViewable;
  b.overrideRedirect = a.override_redirect;
  return b;
}

// The smallest viewable window whose class holds the text: a tray icon.
Window FindIcon(const std::string& cls) {
  Window best = 0;
  int area = 0;
  for (Window w : AllWindows()) {
    if (Lower(ClassOf(w)).find(Lower(cls)) == std::string::npos) continue;
    Box b = BoxOf(w);
    if (!b.viewable || b.w > 64 || b.h > 64) continue;
    if (!best || b.w * b.h < area) {
      best = w;
      area = b.w * b.h;
    }
  }
  return best;
}

// A window of that name larger than a tray icon (which may bear the program's name too).
bool IsMainWindow(Window w, const std::string& title) {
  if (NameOf(w) != title) return false;
  Box b = BoxOf(w);
  return b.w > 64 && b.h > 64;
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A click at the point, press and release sent together (a program may act on either); gives the
// time the press was sent.
Clock::time_point Click(int x, int y) {
  XTestFakeMotionEvent(gDisplay, -1, x, y, 0);
  XSync(gDisplay, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // hover effects settle first
  const auto pressed = Clock::now();
  XTestFakeButtonEvent(gDisplay, 1, True, 0);
  XTestFakeButtonEvent(gDisplay, 1, False, 0);
  XSync(gDisplay, False);
  return pressed;
}

// The windows watched for their first drawing, each with its damage object.
struct Watched {
  Damage damage = 0;
  bool mapped = false;
};
std::map<Window, Watched> gWatched;
int gDamageEvent = 0;

void Watch(Window w) {
  if (gWatched.count(w)) return;
  XSelectInput(gDisplay, w, StructureNotifyMask);
  Watched& entry = gWatched[w];
  entry.damage = XDamageCreate(gDisplay, w, XDamageReportNonEmpty);
  entry.mapped = BoxOf(w).viewable;
}

int Open(const std::string& icon, const std::string& title, bool menu) {
  Window target = FindIcon(icon);
  if (!target) {
    std::fprintf(stderr, "no tray icon of class %s\n", icon.c_str());
    return 1;
  }
  Box b = BoxOf(target);
  int x = b.x + b.w / 2, y = b.y + b.h / 2;
  if (menu) {
    std::vector<Window> before = AllWindows();
    Click(x, y);
    Window found = 0;
    for (auto until = Clock::now() + std::chrono::seconds(5); !found && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (Window w : AllWindows()) {
        Box m = BoxOf(w);
        if (m.viewable && m.overrideRedirect && m.h > 20 &&
            std::find(before.begin(), before.end(), w) == before.end())
          found = w;
      }
    }
    if (!found) {
      std::fprintf(stderr, "a click on the icon opened no menu\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the menu has drawn
    Box m = BoxOf(found);
    x = m.x + std::min(40, m.w / 2);
    y = m.y + 12;
  }
  // New top-level windows are watched from their creation, the named ones that exist already now.
  XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
  for (Window w : AllWindows())
    if (IsMainWindow(w, title)) Watch(w);
  XSync(gDisplay, False);
  for (auto& [w, entry] : gWatched) XDamageSubtract(gDisplay, entry.damage, None, None);
  XSync(gDisplay, False);
  while (XPending(gDisplay)) {
    XEvent e;
    XNextEvent(gDisplay, &e);
  }
  const auto clicked = Click(x, y);
  for (auto until = clicked + std::chrono::seconds(10); Clock::now() < until;) {
    if (!XPending(gDisplay)) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    XEvent e;
    XNextEvent(gDisplay, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(gDisplay)) {
      Watch(e.xcreatewindow.window);
    } else if (e.type == MapNotify && gWatched.count(e.xmap.window)) {
      gWatched[e.xmap.window].mapped = true;
    } else if (e.type == UnmapNotify && gWatched.count(e.xunmap.window)) {
      gWatched[e.xunmap.window].mapped = false;
    } else if (e.type == gDamageEvent + XDamageNotify) {
      const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
      auto it = gWatched.find(d->drawable);
      if (it == gWatched.end()) continue;
      XDamageSubtract(gDisplay, it->second.damage, None, None);
      if (it->second.mapped && IsMainWindow(d->drawable, title)) {
        std::printf("%.2f\n", Ms(clicked, Clock::now()));
        return 0;
      }
    }
  }
  std::fprintf(stderr, "the window %s drew nothing within 10 s\n", title.c_str());
  return 1;
}

int Close(const std::string& title) {
  Window target = 0;
  for (Window w : AllWindows())
    if (IsMainWindow(w, title) && BoxOf(w).viewable) target = w;
  if (!target) return 0;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(gDisplay, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(gDisplay, target, False, NoEventMask, &e);
  XSync(gDisplay, False);
  for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(gDisplay, target, &a) || a.map_state != IsViewable) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "the window %s did not close\n", title.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (!((what == "open" && argc >= 4) || (what == "close" && argc >= 3))) {
    std::fprintf(stderr, "usage: window_probe open ICON TITLE [menu] | close TITLE\n");
    return 2;
  }
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);  // windows come and go while they are looked at
  int error = 0, major = 0, minor = 0, ignore = 0;
  if (!XDamageQueryExtension(gDisplay, &gDamageEvent, &error) || !XTestQueryExtension(gDisplay, &ignore, &ignore, &major, &minor)) {
    std::fprintf(stderr, "the display lacks DAMAGE or XTEST\n");
    return 1;
  }
  const int status = what == "open" ? Open(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "menu") : Close(argv[2]);
  XCloseDisplay(gDisplay);
  return status;
}
