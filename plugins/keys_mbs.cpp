#include "plugins/keys_mbs.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <vector>

#include "platform/log.h"

namespace plugins {

namespace {
// Xlib's own handler ends the process on any protocol error; a failed key press must not.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Display* OpenDisplay() {
  static Display* dpy = nullptr;
  static bool tried = false;
  if (tried) return dpy;
  // Only when the program itself runs on X11: an offscreen run must not type into a display that
  // happens to be named in the environment.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  tried = true;
  XSetErrorHandler(IgnoreXError);
  dpy = XOpenDisplay(nullptr);
  if (dpy) {
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
      XCloseDisplay(dpy);
      dpy = nullptr;
    }
  }
  return dpy;
}

// Xlib keeps the key map it read first; a layout change only reaches it through MappingNotify
// events on our own connection, which nothing else reads.
void FollowLayoutChanges(Display* dpy) {
  while (XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == MappingNotify) XRefreshKeyboardMapping(&ev.xmapping);
  }
}

KeySym CharToKeySym(int c) {
  if (c == '\r' || c == '\n') return XK_Return;
  if (c == '\t') return XK_Tab;
  if (c == 8) return XK_BackSpace;
  if (c == 27) return XK_Escape;
  // Latin-1 characters have key symbols equal to their codes.
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return KeySym(c);
  if (c > 0xff && c <= 0x10ffff) return KeySym(0x01000000 | c);
  return NoSymbol;
}
}  // namespace

int KeyCodesMBS::AsciiToKeyCode(int charCode) {
  Display* dpy = OpenDisplay();
  if (!dpy) return 0;
  KeySym sym = CharToKeySym(charCode);
  if (sym == NoSymbol) return 0;
  FollowLayoutChanges(dpy);
  return XKeysymToKeycode(dpy, sym);
}

void PresskeyMBS::Press() {
  Display* dpy = OpenDisplay();
  if (!dpy) {
    platform::DebugLog("PresskeyMBS: no X11 display");
    return;
  }
  FollowLayoutChanges(dpy);
  int key = Keycode > 0 ? Keycode : KeyCodesMBS::AsciiToKeyCode(Charcode);
  if (key <= 0 || key > 255) {
    platform::DebugLog("PresskeyMBS: no key for the character");
    return;
  }
  std::vector<KeyCode> mods;
  auto add = [&](bool on, KeySym sym) {
    if (!on) return;
    KeyCode k = XKeysymToKeycode(dpy, sym);
    if (k) mods.push_back(k);
  };
  add(Command, XK_Control_L);
  add(Control, XK_Super_L);
  add(Option, XK_Alt_L);
  add(Shift, XK_Shift_L);
  for (KeyCode k : mods) XTestFakeKeyEvent(dpy, k, True, CurrentTime);
  XTestFakeKeyEvent(dpy, unsigned(key), True, CurrentTime);
  XTestFakeKeyEvent(dpy, unsigned(key), False, CurrentTime);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
  XFlush(dpy);
}

}  // namespace plugins
