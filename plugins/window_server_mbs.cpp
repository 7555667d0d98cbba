#include "plugins/window_server_mbs.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/log.h"
#include "platform/picture_qt.h"
#include "platform/screen.h"
#include "platform/thread.h"

// Last: Xlib defines macros (ScreenCount, None, Status) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace plugins {

// ----- the classes the captures call ---------------------------------------------------------

namespace {
std::shared_ptr<WindowServerMBS>& Installed() {
  static std::shared_ptr<WindowServerMBS> server;
  return server;
}
}  // namespace

WindowServerMBS& CurrentWindowServerMBS() {
  auto& s = Installed();
  if (!s) s = NewX11WindowServerMBS();
  return *s;
}

std::shared_ptr<WindowServerMBS> SharedWindowServerMBS() {
  CurrentWindowServerMBS();
  return Installed();
}

void SetWindowServerMBS(std::shared_ptr<WindowServerMBS> server) { Installed() = std::move(server); }

ServerWindow CGSWindowMBS::Now() const {
  ServerWindow w;
  if (CurrentWindowServerMBS().WindowInfo(mWindow.handle, w)) return w;
  return mWindow;
}
double CGSWindowMBS::Left() const { return Now().left; }
double CGSWindowMBS::Top() const { return Now().top; }
double CGSWindowMBS::Width() const { return Now().width; }
double CGSWindowMBS::Height() const { return Now().height; }
float CGSWindowMBS::Alpha() const { return Now().alpha; }

CGSWindowPtr CGSWindowListMBS::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return std::make_shared<CGSWindowMBS>(mWindows[static_cast<size_t>(index)]);
}

std::shared_ptr<CGSWindowListMBS> CGSConnectionMBS::GetOnScreenWindowListForProcess(std::int32_t pid) {
  if (pid <= 0) return nullptr;
  std::vector<ServerWindow> windows;
  if (!CurrentWindowServerMBS().OnScreenWindows(pid, windows)) return nullptr;
  return std::make_shared<CGSWindowListMBS>(std::move(windows));
}

bool ProcessMBS::GetFirstProcess() {
  mList = CurrentWindowServerMBS().Processes();
  mAt = 0;
  return !mList.empty();
}
bool ProcessMBS::GetNextProcess() {
  if (mAt + 1 >= mList.size()) {
    mAt = mList.size();
    return false;
  }
  ++mAt;
  return true;
}
std::string ProcessMBS::Name() const { return mAt < mList.size() ? mList[mAt].name : std::string(); }
std::int32_t ProcessMBS::ProcessID() const { return mAt < mList.size() ? mList[mAt].pid : 0; }

PicturePtr CGWindowMBS::CreateWindowListImage(double left, double top, double width, double height,
                                              int listOption, std::int32_t window, int imageOption) {
  return CurrentWindowServerMBS().WindowListImage(left, top, width, height, listOption, window,
                                                   imageOption);
}

// ----- X11 ---------------------------------------------------------------------------------------

namespace {

// The pixels one read from the server takes at most (a band of rows of a larger picture).
constexpr std::int64_t kBandPixels = std::int64_t(1) << 17;

int gXErrorCount = 0;
int CountXError(Display*, XErrorEvent*) {
  ++gXErrorCount;
  return 0;
}

// Xlib's default error handler ends the process; windows vanish between two requests all the
// time. Our handler stays installed (a capture gives way to other work between its requests, so a
// handler put back at the end of a call could be the wrong one) and counts the errors; a trap
// tells whether one came since it was made. Xlib has one handler for all its connections: the
// program's other ones ignore their errors too, as their own handlers did.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : mDpy(d) {
    XSync(mDpy, False);
    XSetErrorHandler(CountXError);  // again: another part of the program may have put its own in
    mStart = gXErrorCount;
  }
  ~ErrorTrap() { XSync(mDpy, False); }
  bool Failed() {
    XSync(mDpy, False);
    return gXErrorCount != mStart;
  }
  void Reset() {
    XSync(mDpy, False);
    mStart = gXErrorCount;
  }

 private:
  Display* mDpy;
  int mStart = 0;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  Rect Intersect(const Rect& o) const {
    int l = std::max(x, o.x), t = std::max(y, o.y);
    int r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    return {l, t, r - l, b - t};
  }
};

struct Entry {
  ::Window frame = 0;   // the root's child that holds it
  ::Window client = 0;  // the window itself (the handle)
  Rect bounds;          // root coordinates, frame included
  std::int32_t pid = 0;
  std::int32_t level = 0;
  float alpha = 1;
};

class X11WindowServer : public WindowServerMBS {
 public:
  ~X11WindowServer() override {
    if (mDpy) XCloseDisplay(mDpy);
  }

  std::vector<ServerProcess> Processes() override {
    std::vector<ServerProcess> out;
    if (!Open()) return out;
    // Within one capture every walk sees the same listing.
    if (!mInCapture || !mFresh) Refresh();
    std::vector<std::int32_t> seen;
    for (const Entry& e : mEntries) {
      if (e.level == kDesktopLevel) continue;
      if (std::find(seen.begin(), seen.end(), e.pid) != seen.end()) continue;
      seen.push_back(e.pid);
      out.push_back({e.pid, e.pid == kUnnamedProcessID ? std::string() : ProcessName(e.pid)});
    }
    out.push_back({kDesktopProcessID, "Finder"});
    return out;
  }

  bool OnScreenWindows(std::int32_t pid, std::vector<ServerWindow>& windows) override {
    windows.clear();
    if (!Open()) return false;
    if (!mFresh) Refresh();
    bool found = false;
    for (const Entry& e : mEntries) {
      const std::int32_t owner = e.level == kDesktopLevel ? kDesktopProcessID : e.pid;
      if (owner != pid) continue;
      found = true;
      windows.push_back(ToServer(e));
    }
    if (pid == kDesktopProcessID && !found) {
      windows.push_back(ToServer(RootEntry()));
      found = true;
    }
    return found;
  }

  bool WindowInfo(std::int32_t handle, ServerWindow& window) override {
    if (!Open()) return false;
    ErrorTrap trap(mDpy);
    std::optional<Entry> e = Describe(static_cast<::Window>(handle));
    if (!e || trap.Failed()) return false;
    window = ToServer(*e);
    return true;
  }

  void BeginCapture() override {
    mBudget = kCapturePixelBudget;
    mBudgetLogged = false;
    mFresh = false;
    mInCapture = true;
    mBackgroundCache.reset();
  }

  void EndCapture() override {
    mInCapture = false;
    mFresh = false;
    mBackgroundCache.reset();
  }

  PicturePtr WindowListImage(double left, double top, double width, double height, int listOption,
                             std::int32_t window, int /*imageOption*/) override {
    if (!Open()) return nullptr;
    // The rectangle is in the desktop frame: its origin as it is now, before any listing.
    UpdateOrigin();
    ErrorTrap trap(mDpy);
    const ::Window w = static_cast<::Window>(window);
    std::optional<Entry> e;
    if (w != 0) {
      e = Describe(w);
      if (!e) return nullptr;
    }
    Rect area;
    if (width > 0 && height > 0) {
      area = {static_cast<int>(left) + mOriginX, static_cast<int>(top) + mOriginY,
              static_cast<int>(width), static_cast<int>(height)};
    } else if (e) {
      area = e->bounds;
    } else {
      return nullptr;
    }
    if (!Spend(area)) return nullptr;
    switch (listOption) {
      case 0: return RootPart(area, nullptr);
      case 16: {
        Refresh();
        std::vector<Rect> cover;
        for (const Entry& x : mEntries)
          if (x.level != kDesktopLevel) cover.push_back(x.bounds);
        return RootPart(area, &cover);
      }
      case 8:
        if (!e) return nullptr;
        if (e->client == mRoot) return Transparent(area);
        return WindowPart(*e, area);
      case 4:
        return Background(area);
      case 12: {
        PicturePtr back = Background(area);
        if (!e || e->client == mRoot) return back;
        PicturePtr top = WindowPart(*e, area);
        if (!back) return top;
        if (top) back->Graphics()->DrawPicture(top, 0, 0);
        return back;
      }
      default: return nullptr;
    }
  }

 private:
  bool Open() {
    if (mTried) return mDpy != nullptr;
    mTried = true;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) mDpy = XOpenDisplay(nullptr);
    if (!mDpy) {
      platform::DebugLog("ScreenShot: no X11 display; nothing can be captured");
      return false;
    }
    mRoot = DefaultRootWindow(mDpy);
    int ev = 0, err = 0;
    mComposite = XCompositeQueryExtension(mDpy, &ev, &err);
    mClientList = XInternAtom(mDpy, "_NET_CLIENT_LIST", False);
    mWMState = XInternAtom(mDpy, "WM_STATE", False);
    mPidAtom = XInternAtom(mDpy, "_NET_WM_PID", False);
    mTypeAtom = XInternAtom(mDpy, "_NET_WM_WINDOW_TYPE", False);
    mExtents = XInternAtom(mDpy, "_NET_FRAME_EXTENTS", False);
    mOpacity = XInternAtom(mDpy, "_NET_WM_WINDOW_OPACITY", False);
    mRootPixmap = XInternAtom(mDpy, "_XROOTPMAP_ID", False);
    mSetRootPixmap = XInternAtom(mDpy, "ESETROOT_PMAP_ID", False);
    const char* names[] = {"NORMAL", "DIALOG", "UTILITY", "TOOLBAR", "SPLASH", "DROPDOWN_MENU",
                           "POPUP_MENU", "COMBO", "MENU", "DESKTOP", "DOCK", "TOOLTIP", "NOTIFICATION",
                           "DND"};
    const std::int32_t levels[] = {0, 0, 0, 0, 0, kMenuLevel, kMenuLevel, kMenuLevel, kMenuLevel,
                                   kDesktopLevel, 20, 3, 3, 500};
    for (size_t i = 0; i < std::size(names); ++i) {
      std::string n = std::string("_NET_WM_WINDOW_TYPE_") + names[i];
      mTypeLevels[XInternAtom(mDpy, n.c_str(), False)] = levels[i];
    }
    return true;
  }

  void UpdateOrigin() {
    platform::DesktopOrigin(mOriginX, mOriginY);
  }

  // Reads a property of 32-bit items; empty when it is missing.
  std::vector<unsigned long> Cardinals(::Window w, Atom property, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(mDpy, w, property, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success && data) {
      if (format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(data);
        out.assign(items, items + count);
      }
      XFree(data);
    }
    return out;
  }

  bool HasWMState(::Window w) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(mDpy, w, mWMState, 0, 0, False, AnyPropertyType, &actual,
                                       &format, &count, &after, &data) == Success && actual != None;
    if (data) XFree(data);
    return ok;
  }

  // The managed window inside a frame (or the frame itself), breadth first, a few levels deep.
  ::Window ClientOf(::Window frame) {
    std::vector<::Window> level{frame};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
      std::vector<::Window> next;
      for (::Window w : level) {
        if (HasWMState(w)) return w;
        ::Window r = 0, p = 0, *kids = nullptr;
        unsigned int n = 0;
        if (XQueryTree(mDpy, w, &r, &p, &kids, &n) && kids) {
          next.insert(next.end(), kids, kids + n);
          XFree(kids);
        }
      }
      level = std::move(next);
    }
    return 0;
  }

  // The root's child that holds w.
  ::Window FrameOf(::Window w) {
    for (int guard = 0; guard < 32; ++guard) {
      ::Window r = 0, parent = 0, *kids = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(mDpy, w, &r, &parent, &kids, &n)) return 0;
      if (kids) XFree(kids);
      if (parent == mRoot || parent == 0) return w;
      w = parent;
    }
    return 0;
  }

  // The level of a window by its first known type. A window the window manager leaves alone
  // (override-redirect) is shown by its program over everything: a pop-up menu, whatever type it
  // carries (toolkits type their menus "normal", or not at all), unless it says it is a tooltip, a
  // notification, a drag icon, a dock or the desktop.
  std::int32_t LevelOf(::Window client, bool overrideRedirect) {
    for (unsigned long type : Cardinals(client, mTypeAtom, XA_ATOM)) {
      auto it = mTypeLevels.find(static_cast<Atom>(type));
      if (it == mTypeLevels.end()) continue;
      return overrideRedirect && it->second == 0 ? kMenuLevel : it->second;
    }
    return overrideRedirect ? kMenuLevel : 0;
  }

  // The window's entry as it is now; nothing when it is gone or not shown.
  std::optional<Entry> Describe(::Window client) {
    UpdateOrigin();
    if (client == mRoot) return RootEntry();
    XWindowAttributes a;
    if (!XGetWindowAttributes(mDpy, client, &a) || a.map_state != IsViewable) return std::nullopt;
    Entry e;
    e.client = client;
    e.frame = FrameOf(client);
    if (!e.frame) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(mDpy, client, mRoot, 0, 0, &x, &y, &child)) return std::nullopt;
    e.bounds = {x, y, a.width, a.height};
    std::vector<unsigned long> ext = Cardinals(client, mExtents, XA_CARDINAL);
    if (ext.size() == 4 && e.frame != client) {
      const int l = static_cast<int>(ext[0]), r = static_cast<int>(ext[1]);
      const int t = static_cast<int>(ext[2]), b = static_cast<int>(ext[3]);
      e.bounds = {x - l, y - t, a.width + l + r, a.height + t + b};
    }
    std::vector<unsigned long> pid = Cardinals(client, mPidAtom, XA_CARDINAL);
    e.pid = !pid.empty() && pid[0] > 0 && pid[0] < 0x7FFFFFF0 ? static_cast<std::int32_t>(pid[0])
                                                               : kUnnamedProcessID;
    e.level = LevelOf(client, a.override_redirect);
    std::vector<unsigned long> opacity = Cardinals(client, mOpacity, XA_CARDINAL);
    if (!opacity.empty()) e.alpha = static_cast<float>(static_cast<double>(opacity[0] & 0xFFFFFFFFu) / 0xFFFFFFFFu);
    return e;
  }

  Entry RootEntry() {
    Entry e;
    e.frame = e.client = mRoot;
    XWindowAttributes a;
    if (XGetWindowAttributes(mDpy, mRoot, &a)) e.bounds = {0, 0, a.width, a.height};
    e.pid = kDesktopProcessID;
    e.level = kDesktopLevel;
    return e;
  }

  ServerWindow ToServer(const Entry& e) const {
    ServerWindow w;
    w.handle = static_cast<std::int32_t>(e.client);
    w.left = e.bounds.x - mOriginX;
    w.top = e.bounds.y - mOriginY;
    w.width = e.bounds.w;
    w.height = e.bounds.h;
    w.alpha = e.alpha;
    w.level = e.level;
    return w;
  }

  // The shown windows, lowest first: managed ones (by the window manager's client list when it
  // keeps one) and the root's shown override-redirect children.
  void Refresh() {
    mEntries = Listing();
    mFresh = true;
  }

  std::vector<Entry> Listing() {
    std::vector<Entry> entries;
    ErrorTrap trap(mDpy);
    UpdateOrigin();
    std::vector<unsigned long> managed = Cardinals(mRoot, mClientList, XA_WINDOW);
    ::Window r = 0, p = 0, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(mDpy, mRoot, &r, &p, &kids, &n)) return entries;
    std::vector<::Window> tops(kids, kids + n);
    if (kids) XFree(kids);
    for (::Window top : tops) {
      platform::Yield();
      trap.Reset();
      XWindowAttributes a;
      if (!XGetWindowAttributes(mDpy, top, &a) || a.map_state != IsViewable || a.c_class == InputOnly)
        continue;
      // A toolkit's helper (a pixel, or off the screen) is no pop-up.
      if (a.override_redirect &&
          (a.width <= 1 || a.height <= 1 || Rect{a.x, a.y, a.width, a.height}.Intersect(RootEntry().bounds).Empty()))
        continue;
      ::Window client = a.override_redirect ? top : ClientOf(top);
      if (!client) continue;
      if (!a.override_redirect && !managed.empty() &&
          std::find(managed.begin(), managed.end(), client) == managed.end())
        continue;
      std::optional<Entry> e = Describe(client);
      if (!e || trap.Failed()) continue;
      if (a.override_redirect && e->level != kMenuLevel) continue;
      entries.push_back(*e);
    }
    return entries;
  }

  bool Spend(const Rect& area) {
    const std::int64_t pixels = std::int64_t(std::max(area.w, 0)) * std::max(area.h, 0);
    if (pixels <= mBudget) {
      mBudget -= pixels;
      return true;
    }
    if (!mBudgetLogged) platform::DebugLog("ScreenShot: capture too large; pictures left out");
    mBudgetLogged = true;
    return false;
  }

  static bool SizeOK(const Rect& r) {
    return r.w >= 1 && r.h >= 1 && r.w <= platform::kMaxPictureSide &&
           r.h <= platform::kMaxPictureSide && std::int64_t(r.w) * r.h <= platform::kMaxPictureArea;
  }

  // A picture of the area: white and fully transparent.
  PicturePtr Transparent(const Rect& area) {
    if (!SizeOK(area)) return nullptr;
    auto pic = platform::Picture::New(area.w, area.h, 32);
    pic->Mask(true)->data().image.fill(0xFFFFFFFF);
    return pic;
  }

  // Reads the drawable's rectangle (drawable coordinates) into the picture at (dx, dy), a band of
  // rows at a time, giving way to the event loop between bands. False when a read failed; the
  // bands read before it stay.
  bool Read(Drawable from, const Rect& r, platform::Picture& pic, int dx, int dy) {
    const int rows = static_cast<int>(std::max<std::int64_t>(1, kBandPixels / std::max(r.w, 1)));
    for (int y = 0; y < r.h; y += rows) {
      const int h = std::min(rows, r.h - y);
      XImage* img = nullptr;
      {
        ErrorTrap trap(mDpy);
        img = XGetImage(mDpy, from, r.x, r.y + y, static_cast<unsigned>(r.w), static_cast<unsigned>(h),
                        AllPlanes, ZPixmap);
        if (!img || trap.Failed()) {
          if (img) XDestroyImage(img);
          return false;
        }
      }
      PutPixels(img, pic, dx, dy + y);
      XDestroyImage(img);
      platform::Yield();
    }
    return true;
  }

  // Marks the placed rectangle (picture coordinates) opaque in the mask; with a keep list only its
  // parts inside the list's rectangles. Every pixel left transparent turns white. A picture opaque
  // all over loses its mask.
  static void Reveal(platform::Picture& pic, const Rect& placed, const std::vector<Rect>* keep) {
    QImage& mask = pic.Mask(true)->data().image;
    const Rect in = placed.Intersect({0, 0, mask.width(), mask.height()});
    std::vector<Rect> opaque;
    if (keep) {
      for (const Rect& k : *keep) opaque.push_back(k.Intersect(in));
    } else {
      opaque.push_back(in);
    }
    for (const Rect& r : opaque) {
      if (r.Empty()) continue;
      for (int y = r.y; y < r.y + r.h; ++y) {
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        std::fill(m + r.x, m + r.x + r.w, 0xFF000000u);
        platform::Yield();
      }
    }
    QImage& dst = pic.data().image;
    bool all = true;
    for (int y = 0; y < dst.height(); ++y) {
      auto* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
      const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < dst.width(); ++x) {
        if (m[x] != 0xFF000000u) {
          d[x] = 0xFFFFFFFFu;
          all = false;
        }
      }
      platform::Yield();
    }
    if (all) pic.SetMask(nullptr);
  }

  static void PutPixels(XImage* img, platform::Picture& pic, int dx, int dy) {
    QImage& dst = pic.data().image;
    const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 &&
                        img->green_mask == 0xFF00 && img->blue_mask == 0xFF &&
                        img->byte_order == LSBFirst;
    for (int y = 0; y < img->height; ++y) {
      const int ty = y + dy;
      if (ty < 0 || ty >= dst.height()) continue;
      auto* d = reinterpret_cast<QRgb*>(dst.scanLine(ty));
      const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + y * img->bytes_per_line);
      for (int x = 0; x < img->width; ++x) {
        const int tx = x + dx;
        if (tx < 0 || tx >= dst.width()) continue;
        const unsigned long v = direct ? row[x] : XGetPixel(img, x, y);
        d[tx] = 0xFF000000u | static_cast<QRgb>(v & 0xFFFFFF);
      }
    }
  }

  // The root's pixels of the area (root coordinates); parts off the root and, with a cover list,
  // parts outside every rectangle of it stay transparent.
  PicturePtr RootPart(const Rect& area, const std::vector<Rect>* cover) {
    PicturePtr pic = Transparent(area);
    if (!pic) return nullptr;
    Rect root = RootEntry().bounds;
    Rect part = area.Intersect(root);
    if (part.Empty()) return pic;
    const Rect placed{part.x - area.x, part.y - area.y, part.w, part.h};
    if (!Read(mRoot, part, *pic, placed.x, placed.y)) return Transparent(area);
    std::vector<Rect> local;
    if (cover) {
      for (const Rect& c : *cover) local.push_back({c.x - area.x, c.y - area.y, c.w, c.h});
    }
    Reveal(*pic, placed, cover ? &local : nullptr);
    return pic;
  }

  // The window's own pixels over the area (root coordinates): all of them from its composite
  // pixmap when the window is redirected, else the part no other window covers.
  PicturePtr WindowPart(const Entry& e, const Rect& area) {
    PicturePtr pic = Transparent(area);
    if (!pic) return nullptr;
    XWindowAttributes fa;
    int fx = 0, fy = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(mDpy, e.frame, &fa) ||
        !XTranslateCoordinates(mDpy, e.frame, mRoot, 0, 0, &fx, &fy, &child))
      return pic;
    const Rect frame{fx, fy, fa.width, fa.height};
    if (mComposite) {
      Pixmap pm = 0;
      {
        ErrorTrap trap(mDpy);
        pm = XCompositeNameWindowPixmap(mDpy, e.frame);
        if (trap.Failed()) pm = 0;
      }
      const Rect part = area.Intersect(frame);
      if (pm && !part.Empty()) {
        const Rect placed{part.x - area.x, part.y - area.y, part.w, part.h};
        const bool read = Read(pm, {part.x - fx, part.y - fy, part.w, part.h}, *pic, placed.x, placed.y);
        {
          ErrorTrap trap(mDpy);
          XFreePixmap(mDpy, pm);
        }
        if (read) {
          Reveal(*pic, placed, nullptr);
          return pic;
        }
        pic = Transparent(area);  // not redirected after all: the part that shows, below
      } else if (pm) {
        ErrorTrap trap(mDpy);
        XFreePixmap(mDpy, pm);
      }
    }
    // Not redirected: what shows of it on the screen, never a covering window's pixels.
    Rect visible = area.Intersect(frame).Intersect(RootEntry().bounds);
    if (visible.Empty()) return pic;
    std::vector<Rect> shown{visible};
    ::Window r = 0, p = 0, *kids = nullptr;
    unsigned int n = 0;
    if (XQueryTree(mDpy, mRoot, &r, &p, &kids, &n) && kids) {
      bool above = false;
      for (unsigned int i = 0; i < n; ++i) {
        if (kids[i] == e.frame) {
          above = true;
          continue;
        }
        if (!above) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(mDpy, kids[i], &a) || a.map_state != IsViewable ||
            a.c_class == InputOnly)
          continue;
        shown = Subtract(shown, {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
      }
      XFree(kids);
    }
    const Rect placed{visible.x - area.x, visible.y - area.y, visible.w, visible.h};
    if (!Read(mRoot, visible, *pic, placed.x, placed.y)) return Transparent(area);
    std::vector<Rect> local;
    for (const Rect& s : shown) local.push_back({s.x - area.x, s.y - area.y, s.w, s.h});
    Reveal(*pic, placed, &local);
    return pic;
  }

  static std::vector<Rect> Subtract(const std::vector<Rect>& from, const Rect& cut) {
    std::vector<Rect> out;
    for (const Rect& r : from) {
      Rect c = r.Intersect(cut);
      if (c.Empty()) {
        out.push_back(r);
        continue;
      }
      if (c.y > r.y) out.push_back({r.x, r.y, r.w, c.y - r.y});
      if (c.y + c.h < r.y + r.h) out.push_back({r.x, c.y + c.h, r.w, r.y + r.h - c.y - c.h});
      if (c.x > r.x) out.push_back({r.x, c.y, c.x - r.x, c.h});
      if (c.x + c.w < r.x + r.w) out.push_back({c.x + c.w, c.y, r.x + r.w - c.x - c.w, c.h});
    }
    return out;
  }

  // The desktop background (the root's background pixmap) over the area; nullptr without one.
  PicturePtr Background(const Rect& area) {
    if (mBackgroundCache && mBackgroundArea.x == area.x && mBackgroundArea.y == area.y &&
        mBackgroundArea.w == area.w && mBackgroundArea.h == area.h)
      return mBackgroundCache->Clone();
    PicturePtr pic = FreshBackground(area);
    mBackgroundCache = pic;
    mBackgroundArea = area;
    return pic ? pic->Clone() : nullptr;
  }

  PicturePtr FreshBackground(const Rect& area) {
    std::vector<unsigned long> id = Cardinals(mRoot, mRootPixmap, XA_PIXMAP);
    if (id.empty()) id = Cardinals(mRoot, mSetRootPixmap, XA_PIXMAP);
    if (id.empty() || id[0] == 0) return nullptr;
    PicturePtr pic = Transparent(area);
    if (!pic) return nullptr;
    ErrorTrap trap(mDpy);
    ::Window r = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, bw = 0, depth = 0;
    const Pixmap pm = static_cast<Pixmap>(id[0]);
    if (!XGetGeometry(mDpy, pm, &r, &x, &y, &w, &h, &bw, &depth) || trap.Failed()) return nullptr;
    Rect part = area.Intersect({0, 0, static_cast<int>(w), static_cast<int>(h)});
    if (part.Empty()) return pic;
    const Rect placed{part.x - area.x, part.y - area.y, part.w, part.h};
    if (!Read(pm, part, *pic, placed.x, placed.y)) return nullptr;
    Reveal(*pic, placed, nullptr);
    return pic;
  }

  static std::string ProcessName(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }

  Display* mDpy = nullptr;
  bool mTried = false;
  ::Window mRoot = 0;
  bool mComposite = false;
  int mOriginX = 0, mOriginY = 0;
  Atom mClientList = 0, mWMState = 0, mPidAtom = 0, mTypeAtom = 0, mExtents = 0, mOpacity = 0,
       mRootPixmap = 0, mSetRootPixmap = 0;
  std::map<Atom, std::int32_t> mTypeLevels;
  std::vector<Entry> mEntries;
  bool mFresh = false;
  bool mInCapture = false;
  std::int64_t mBudget = kCapturePixelBudget;
  bool mBudgetLogged = false;
  PicturePtr mBackgroundCache;  // the desktop background of this capture, once read
  Rect mBackgroundArea;
};

}  // namespace

std::shared_ptr<WindowServerMBS> NewX11WindowServerMBS() { return std::make_shared<X11WindowServer>(); }

}  // namespace plugins
