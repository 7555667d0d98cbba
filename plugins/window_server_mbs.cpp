#include "plugins/window_server_mbs.h"

#include <QGuiApplication>
#include <QImage>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/picture_qt.h"
#include "platform/screen.h"
#include "platform/thread.h"

// Last: Xlib defines macros (ScreenCount, None, Status) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <xcb/xcb.h>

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

// The pixels one read from the server takes at most (a band of rows of a larger picture), through
// the connection and through shared memory.
constexpr std::int64_t kBandPixels = std::int64_t(1) << 17;
constexpr std::int64_t kSharedBandPixels = std::int64_t(1) << 19;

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
    std::optional<Entry> e = Describe(static_cast<::Window>(handle));
    if (!e) return false;
    window = ToServer(*e);
    return true;
  }

  void BeginCapture() override {
    mBudget = kCapturePixelBudget;
    mBudgetLogged = false;
    mFresh = false;
    mInCapture = true;
    mBackgroundCache.reset();
    mBackgroundKnown = false;
  }

  void EndCapture() override {
    mInCapture = false;
    mFresh = false;
    mBackgroundCache.reset();
    mBackgroundKnown = false;
  }

  PicturePtr WindowListImage(double left, double top, double width, double height, int listOption,
                             std::int32_t window, int /*imageOption*/) override {
    if (!Open()) return nullptr;
    // The rectangle is in the desktop frame: its origin as it is now, before any listing.
    UpdateOrigin();
    // Each request below that can fail is answered with its error or has a trap of its own.
    XSetErrorHandler(CountXError);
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
    mXcb = XGetXCBConnection(mDpy);
    int ev = 0, err = 0;
    mComposite = XCompositeQueryExtension(mDpy, &ev, &err);
    mShm = XShmQueryExtension(mDpy);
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

  // ----- questions asked of many windows at once --------------------------------------------
  // A listing asks its questions of every window at once and reads the answers afterwards,
  // through the display's XCB side (whose answers carry their own errors, so no error reaches a
  // handler and no sync is needed): it costs a few round trips to the server in all, not
  // several per window.

  struct Attributes {
    bool ok = false;
    bool viewable = false, inputOnly = false, overrideRedirect = false;
    Rect geometry;  // in the parent, border excluded
    int border = 0;
  };
  struct AttributesAsked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
  };
  AttributesAsked AskAttributes(::Window w) {
    const auto id = static_cast<xcb_window_t>(w);
    return {xcb_get_window_attributes(mXcb, id), xcb_get_geometry(mXcb, id)};
  }
  Attributes Answer(const AttributesAsked& asked) {
    Attributes out;
    xcb_generic_error_t* e1 = nullptr;
    xcb_generic_error_t* e2 = nullptr;
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(mXcb, asked.attributes, &e1);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(mXcb, asked.geometry, &e2);
    if (a && g) {
      out.ok = true;
      out.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
      out.inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
      out.overrideRedirect = a->override_redirect != 0;
      out.geometry = {g->x, g->y, g->width, g->height};
      out.border = g->border_width;
    }
    std::free(a);
    std::free(g);
    std::free(e1);
    std::free(e2);
    return out;
  }

  xcb_get_property_cookie_t AskProperty(::Window w, Atom property, Atom type, std::uint32_t length = 4096) {
    return xcb_get_property(mXcb, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(property),
                            static_cast<xcb_atom_t>(type), 0, length);
  }
  // The property's 32-bit items (none when it is missing or of another type) and whether it
  // exists; false when the question failed.
  bool Answer(xcb_get_property_cookie_t asked, std::vector<unsigned long>* items, bool* present = nullptr) {
    xcb_generic_error_t* e = nullptr;
    xcb_get_property_reply_t* r = xcb_get_property_reply(mXcb, asked, &e);
    const bool ok = r != nullptr;
    if (r) {
      if (present) *present = r->type != XCB_NONE;
      if (items && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        items->assign(v, v + xcb_get_property_value_length(r) / 4);
      }
    }
    std::free(r);
    std::free(e);
    return ok;
  }

  xcb_query_tree_cookie_t AskTree(::Window w) { return xcb_query_tree(mXcb, static_cast<xcb_window_t>(w)); }
  // The window's parent and children, bottom first; false when the question failed.
  bool Answer(xcb_query_tree_cookie_t asked, ::Window* parent, std::vector<::Window>* children) {
    xcb_generic_error_t* e = nullptr;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(mXcb, asked, &e);
    const bool ok = r != nullptr;
    if (r) {
      if (parent) *parent = r->parent;
      if (children) {
        const xcb_window_t* kids = xcb_query_tree_children(r);
        children->assign(kids, kids + xcb_query_tree_children_length(r));
      }
    }
    std::free(r);
    std::free(e);
    return ok;
  }

  void Discard(unsigned int sequence) { xcb_discard_reply(mXcb, sequence); }

  // Reads a property of 32-bit items; empty when it is missing.
  std::vector<unsigned long> Cardinals(::Window w, Atom property, Atom type) {
    std::vector<unsigned long> out;
    Answer(AskProperty(w, property, type), &out);
    return out;
  }

  // For each frame: the managed window inside it (or the frame itself), breadth first, a few
  // levels deep; 0 when there is none. failed[i] tells that a question about frame i failed.
  // asked: the frames' own marks, asked for already.
  std::vector<::Window> ClientsOf(const std::vector<::Window>& frames, std::vector<xcb_get_property_cookie_t> asked,
                                  std::vector<bool>& failed) {
    const size_t n = frames.size();
    std::vector<::Window> clients(n, 0);
    failed.assign(n, false);
    std::vector<std::vector<::Window>> level(n);
    for (size_t i = 0; i < n; ++i) level[i] = {frames[i]};
    for (int depth = 0; depth < 4; ++depth) {
      // The first window of the level that the window manager marks, for every frame at once.
      std::vector<std::vector<xcb_get_property_cookie_t>> states(n);
      for (size_t i = 0; i < n; ++i) {
        if (depth == 0) {
          states[i] = {asked[i]};
          continue;
        }
        for (::Window w : level[i]) states[i].push_back(AskProperty(w, mWMState, AnyPropertyType, 0));
      }
      std::vector<size_t> deeper;
      for (size_t i = 0; i < n; ++i) {
        bool done = level[i].empty();
        for (size_t k = 0; k < states[i].size(); ++k) {
          if (done) {
            Discard(states[i][k].sequence);
            continue;
          }
          bool present = false;
          if (!Answer(states[i][k], nullptr, &present)) {
            failed[i] = done = true;
          } else if (present) {
            clients[i] = level[i][k];
            done = true;
          }
        }
        if (!done && depth < 3) deeper.push_back(i);
        if (!done && depth == 3) level[i].clear();
      }
      // Else the level below: the children of the level's windows, in order.
      std::vector<std::vector<xcb_query_tree_cookie_t>> trees(n);
      for (size_t i : deeper)
        for (::Window w : level[i]) trees[i].push_back(AskTree(w));
      for (size_t i = 0; i < n; ++i) {
        std::vector<::Window> next;
        for (const auto& asked : trees[i]) {
          std::vector<::Window> kids;
          if (!Answer(asked, nullptr, &kids)) failed[i] = true;
          next.insert(next.end(), kids.begin(), kids.end());
        }
        level[i] = failed[i] ? std::vector<::Window>() : std::move(next);
      }
    }
    return clients;
  }

  // The level of a window by its first known type. A window the window manager leaves alone
  // (override-redirect) is shown by its program over everything: a pop-up menu, whatever type it
  // carries (toolkits type their menus "normal", or not at all), unless it says it is a tooltip, a
  // notification, a drag icon, a dock or the desktop.
  std::int32_t LevelOf(const std::vector<unsigned long>& types, bool overrideRedirect) {
    for (unsigned long type : types) {
      auto it = mTypeLevels.find(static_cast<Atom>(type));
      if (it == mTypeLevels.end()) continue;
      return overrideRedirect && it->second == 0 ? kMenuLevel : it->second;
    }
    return overrideRedirect ? kMenuLevel : 0;
  }

  // The windows' entries as they are now; nothing for one that is gone or not shown, or when a
  // question about it failed.
  // frames: the root's child that holds each window, when the caller knows it.
  std::vector<std::optional<Entry>> DescribeAll(const std::vector<::Window>& clients,
                                                const std::vector<::Window>* frames = nullptr) {
    UpdateOrigin();
    const size_t n = clients.size();
    std::vector<std::optional<Entry>> out(n);
    struct Asked {
      AttributesAsked attributes;
      xcb_translate_coordinates_cookie_t origin;
      xcb_get_property_cookie_t extents, pid, type, opacity;
      xcb_query_tree_cookie_t tree;
    };
    std::vector<Asked> asked(n);
    std::optional<xcb_get_geometry_cookie_t> rootAsked;
    for (size_t i = 0; i < n; ++i) {
      const ::Window w = clients[i];
      if (w == mRoot) {
        if (!rootAsked) rootAsked = xcb_get_geometry(mXcb, static_cast<xcb_window_t>(mRoot));
        continue;
      }
      asked[i] = {AskAttributes(w),
                  xcb_translate_coordinates(mXcb, static_cast<xcb_window_t>(w), static_cast<xcb_window_t>(mRoot), 0, 0),
                  AskProperty(w, mExtents, XA_CARDINAL),
                  AskProperty(w, mPidAtom, XA_CARDINAL),
                  AskProperty(w, mTypeAtom, XA_ATOM),
                  AskProperty(w, mOpacity, XA_CARDINAL),
                  frames ? xcb_query_tree_cookie_t{} : AskTree(w)};
    }
    const Rect root = rootAsked ? RootBounds(*rootAsked) : Rect{};
    // The root's child that holds each window: its parents, one round trip per level for all.
    std::vector<::Window> walk(n, 0);
    std::vector<std::vector<unsigned long>> extents(n);
    for (size_t i = 0; i < n; ++i) {
      const ::Window w = clients[i];
      if (w == mRoot) {
        out[i] = RootEntry(root);
        continue;
      }
      const Attributes a = Answer(asked[i].attributes);
      xcb_generic_error_t* err = nullptr;
      xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(mXcb, asked[i].origin, &err);
      std::vector<unsigned long> pid, types, opacity;
      bool ok = Answer(asked[i].extents, &extents[i]);
      ok = Answer(asked[i].pid, &pid) && ok;
      ok = Answer(asked[i].type, &types) && ok;
      ok = Answer(asked[i].opacity, &opacity) && ok;
      ::Window parent = frames ? mRoot : 0;
      if (!frames) ok = Answer(asked[i].tree, &parent, nullptr) && ok;
      if (ok && a.ok && a.viewable && at && at->same_screen) {
        Entry e;
        e.client = w;
        const int x = at->dst_x, y = at->dst_y;
        e.bounds = {x, y, a.geometry.w, a.geometry.h};
        e.pid = !pid.empty() && pid[0] > 0 && pid[0] < 0x7FFFFFF0 ? static_cast<std::int32_t>(pid[0])
                                                                   : kUnnamedProcessID;
        e.level = LevelOf(types, a.overrideRedirect);
        if (!opacity.empty())
          e.alpha = static_cast<float>(static_cast<double>(opacity[0] & 0xFFFFFFFFu) / 0xFFFFFFFFu);
        out[i] = e;
        if (frames) {
          out[i]->frame = (*frames)[i];
        } else if (parent == mRoot || parent == 0) {
          out[i]->frame = w;
        } else {
          walk[i] = parent;
        }
      }
      std::free(at);
      std::free(err);
    }
    for (int guard = 1; guard < 32; ++guard) {
      std::vector<std::optional<xcb_query_tree_cookie_t>> trees(n);
      bool any = false;
      for (size_t i = 0; i < n; ++i)
        if (walk[i]) trees[i] = AskTree(walk[i]), any = true;
      if (!any) break;
      for (size_t i = 0; i < n; ++i) {
        if (!trees[i]) continue;
        ::Window parent = 0;
        if (!Answer(*trees[i], &parent, nullptr)) {
          out[i].reset();
          walk[i] = 0;
        } else if (parent == mRoot || parent == 0) {
          out[i]->frame = walk[i];
          walk[i] = 0;
        } else {
          walk[i] = parent;
        }
      }
    }
    // The frame's extents count when the window has a frame of its own.
    for (size_t i = 0; i < n; ++i) {
      if (walk[i]) out[i].reset();  // no frame within reach
      if (!out[i] || clients[i] == mRoot) continue;
      Entry& e = *out[i];
      const std::vector<unsigned long>& ext = extents[i];
      if (ext.size() == 4 && e.frame != e.client) {
        const int l = static_cast<int>(ext[0]), r = static_cast<int>(ext[1]);
        const int t = static_cast<int>(ext[2]), b = static_cast<int>(ext[3]);
        e.bounds = {e.bounds.x - l, e.bounds.y - t, e.bounds.w + l + r, e.bounds.h + t + b};
      }
    }
    return out;
  }

  // The window's entry as it is now; nothing when it is gone or not shown.
  std::optional<Entry> Describe(::Window client) { return DescribeAll({client}).front(); }

  Rect RootBounds(xcb_get_geometry_cookie_t asked) {
    xcb_generic_error_t* e = nullptr;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(mXcb, asked, &e);
    Rect out;
    if (g) out = {0, 0, g->width, g->height};
    std::free(g);
    std::free(e);
    return out;
  }
  Rect RootBounds() { return RootBounds(xcb_get_geometry(mXcb, static_cast<xcb_window_t>(mRoot))); }

  Entry RootEntry(const Rect& bounds) const {
    Entry e;
    e.frame = e.client = mRoot;
    e.bounds = bounds;
    e.pid = kDesktopProcessID;
    e.level = kDesktopLevel;
    return e;
  }
  Entry RootEntry() { return RootEntry(RootBounds()); }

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
    UpdateOrigin();
    const auto managedAsked = AskProperty(mRoot, mClientList, XA_WINDOW);
    const auto treeAsked = AskTree(mRoot);
    const auto rootAsked = xcb_get_geometry(mXcb, static_cast<xcb_window_t>(mRoot));
    std::vector<unsigned long> managed;
    Answer(managedAsked, &managed);
    std::vector<::Window> tops;
    const bool listed = Answer(treeAsked, nullptr, &tops);
    const Rect root = RootBounds(rootAsked);
    if (!listed) return entries;
    platform::Yield();

    // Each shown child of the root, and the window it stands for.
    std::vector<AttributesAsked> asked;
    std::vector<xcb_get_property_cookie_t> marks;
    for (::Window top : tops) {
      asked.push_back(AskAttributes(top));
      marks.push_back(AskProperty(top, mWMState, AnyPropertyType, 0));
    }
    struct Candidate {
      ::Window top = 0;
      ::Window client = 0;
      bool overrideRedirect = false;
    };
    std::vector<Candidate> candidates;
    std::vector<::Window> frames;
    std::vector<xcb_get_property_cookie_t> frameMarks;
    for (size_t i = 0; i < tops.size(); ++i) {
      const Attributes a = Answer(asked[i]);
      bool shown = a.ok && a.viewable && !a.inputOnly;
      // A toolkit's helper (a pixel, or off the screen) is no pop-up.
      if (shown && a.overrideRedirect &&
          (a.geometry.w <= 1 || a.geometry.h <= 1 || a.geometry.Intersect(root).Empty()))
        shown = false;
      if (!shown || a.overrideRedirect) {
        Discard(marks[i].sequence);
        if (!shown) continue;
      }
      candidates.push_back({tops[i], a.overrideRedirect ? tops[i] : 0, a.overrideRedirect});
      if (!a.overrideRedirect) {
        frames.push_back(tops[i]);
        frameMarks.push_back(marks[i]);
      }
    }
    platform::Yield();
    std::vector<bool> failed;
    const std::vector<::Window> clients = ClientsOf(frames, std::move(frameMarks), failed);
    std::vector<Candidate> shown;
    for (size_t i = 0, f = 0; i < candidates.size(); ++i) {
      Candidate c = candidates[i];
      if (!c.overrideRedirect) {
        const size_t k = f++;
        if (failed[k] || !clients[k]) continue;
        c.client = clients[k];
        if (!managed.empty() && std::find(managed.begin(), managed.end(), c.client) == managed.end()) continue;
      }
      shown.push_back(c);
    }
    platform::Yield();
    std::vector<::Window> described, holders;
    for (const Candidate& c : shown) {
      described.push_back(c.client);
      holders.push_back(c.top);
    }
    const std::vector<std::optional<Entry>> found = DescribeAll(described, &holders);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (!found[i]) continue;
      if (shown[i].overrideRedirect && found[i]->level != kMenuLevel) continue;
      entries.push_back(*found[i]);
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

  // A picture whose pixels are left for the caller to write (every one of them).
  static PicturePtr Unfilled(int w, int h) {
    auto pic = platform::Picture::New(1, 1, 32);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) throw platform::RuntimeException("OutOfMemoryException");
    pic->data().image = std::move(image);
    return pic;
  }

  // Shared memory the server writes a band of pixels into (MIT-SHM), for the time of one read;
  // unusable when the display offers none or will not attach it (a display on another machine).
  class SharedBand {
   public:
    SharedBand(Display* dpy, std::size_t bytes) : mDpy(dpy) {
      mInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      if (mInfo.shmid < 0) return;
      void* at = shmat(mInfo.shmid, nullptr, 0);
      if (at == reinterpret_cast<void*>(-1)) {
        shmctl(mInfo.shmid, IPC_RMID, nullptr);
        return;
      }
      mInfo.shmaddr = static_cast<char*>(at);
      mInfo.readOnly = False;
      // One round trip: an error of an earlier request counted here too only costs the shared memory.
      XSetErrorHandler(CountXError);
      const int errors = gXErrorCount;
      mAttached = XShmAttach(mDpy, &mInfo);
      XSync(mDpy, False);
      mAttached = mAttached && gXErrorCount == errors;
      // Gone as soon as both sides let go of it, whatever happens to this process.
      shmctl(mInfo.shmid, IPC_RMID, nullptr);
    }
    ~SharedBand() {
      Drop();
      if (mAttached) XShmDetach(mDpy, &mInfo);
      if (mInfo.shmaddr) shmdt(mInfo.shmaddr);
    }
    SharedBand(const SharedBand&) = delete;
    SharedBand& operator=(const SharedBand&) = delete;
    bool Usable() const { return mAttached; }

    // The drawable's rectangle in the default visual's format; nullptr when the read failed.
    // The image lives until the next read, End or the end of the band.
    XImage* Get(Drawable from, int x, int y, int w, int h) {
      Drop();
      const int screen = DefaultScreen(mDpy);
      mImage = XShmCreateImage(mDpy, DefaultVisual(mDpy, screen), static_cast<unsigned>(DefaultDepth(mDpy, screen)),
                               ZPixmap, mInfo.shmaddr, &mInfo, static_cast<unsigned>(w), static_cast<unsigned>(h));
      if (!mImage) return nullptr;
      XSetErrorHandler(CountXError);
      if (!XShmGetImage(mDpy, from, mImage, x, y, AllPlanes)) {
        Drop();
        return nullptr;
      }
      return mImage;
    }
    void End() { Drop(); }

   private:
    void Drop() {
      if (!mImage) return;
      mImage->data = nullptr;  // the segment is not the image's to free
      XDestroyImage(mImage);
      mImage = nullptr;
    }
    Display* mDpy;
    XShmSegmentInfo mInfo{};
    bool mAttached = false;
    XImage* mImage = nullptr;
  };

  // The spans of picture row y that show the drawable: within the placed rectangle and, with a
  // keep list, within one of its rectangles; sorted, apart from each other.
  static void Spans(int y, const Rect& placed, const std::vector<Rect>* keep, std::vector<std::pair<int, int>>& out) {
    out.clear();
    if (y < placed.y || y >= placed.y + placed.h) return;
    if (!keep) {
      out.push_back({placed.x, placed.x + placed.w});
      return;
    }
    for (const Rect& k : *keep) {
      const Rect r = k.Intersect(placed);
      if (!r.Empty() && y >= r.y && y < r.y + r.h) out.push_back({r.x, r.x + r.w});
    }
    std::sort(out.begin(), out.end());
    size_t n = 0;
    for (const auto& s : out) {
      if (n > 0 && s.first <= out[n - 1].second) {
        out[n - 1].second = std::max(out[n - 1].second, s.second);
      } else {
        out[n++] = s;
      }
    }
    out.resize(n);
  }

  // A picture of w by h pixels holding the drawable's rectangle src (drawable coordinates) at
  // (px, py), read a band of rows at a time, giving way to the event loop between bands. Only
  // the placed rectangle and, with a keep list (picture coordinates), its parts inside the
  // list's rectangles are opaque; every other pixel is white and transparent, and a picture
  // opaque all over has no mask. nullptr when a read failed.
  PicturePtr Grab(Drawable from, const Rect& src, int w, int h, int px, int py, const std::vector<Rect>* keep) {
    PicturePtr pic = Unfilled(w, h);
    PicturePtr mask = Unfilled(w, h);
    QImage& dst = pic->data().image;
    QImage& msk = mask->data().image;
    const Rect placed{px, py, src.w, src.h};
    bool transparent = false;
    std::vector<std::pair<int, int>> spans;
    // One row of the picture; line holds the drawable's row (nullptr outside the placed rows).
    auto put = [&](int y, XImage* img, int line) {
      auto* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
      auto* m = reinterpret_cast<QRgb*>(msk.scanLine(y));
      Spans(y, placed, keep, spans);
      const bool direct = img && img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 &&
                          img->green_mask == 0xFF00 && img->blue_mask == 0xFF && img->byte_order == LSBFirst;
      const auto* row = img ? reinterpret_cast<const std::uint32_t*>(img->data + std::ptrdiff_t(line) * img->bytes_per_line) : nullptr;
      int x = 0;
      for (const auto& [from, to] : spans) {
        if (x < from) {
          std::fill(d + x, d + from, 0xFFFFFFFFu);
          std::fill(m + x, m + from, 0xFFFFFFFFu);
          transparent = true;
        }
        if (direct) {
          const std::uint32_t* s = row - px;
          for (int i = from; i < to; ++i) d[i] = 0xFF000000u | s[i];
        } else {
          for (int i = from; i < to; ++i)
            d[i] = 0xFF000000u | static_cast<QRgb>(XGetPixel(img, i - px, line) & 0xFFFFFF);
        }
        std::fill(m + from, m + to, 0xFF000000u);
        x = to;
      }
      if (x < w) {
        std::fill(d + x, d + w, 0xFFFFFFFFu);
        std::fill(m + x, m + w, 0xFFFFFFFFu);
        transparent = true;
      }
    };
    for (int y = 0; y < std::min(py, h); ++y) put(y, nullptr, 0);
    std::optional<SharedBand> shared;
    if (mShm && from == mRoot && std::int64_t(src.w) * src.h > kBandPixels) {
      shared.emplace(mDpy, std::size_t(kSharedBandPixels) * 4);
      if (!shared->Usable()) shared.reset();
    }
    const std::int64_t band = shared ? kSharedBandPixels : kBandPixels;
    const int rows = static_cast<int>(std::max<std::int64_t>(1, band / std::max(src.w, 1)));
    for (int y = 0; y < src.h; y += rows) {
      const int n = std::min(rows, src.h - y);
      XImage* img = nullptr;
      if (shared) {
        img = shared->Get(from, src.x, src.y + y, src.w, n);
      } else {
        XSetErrorHandler(CountXError);  // again: another part of the program may have put its own in
        img = XGetImage(mDpy, from, src.x, src.y + y, static_cast<unsigned>(src.w), static_cast<unsigned>(n),
                        AllPlanes, ZPixmap);
      }
      if (!img) return nullptr;
      for (int k = 0; k < n; ++k)
        if (py + y + k >= 0 && py + y + k < h) put(py + y + k, img, k);
      if (shared) {
        shared->End();
      } else {
        XDestroyImage(img);
      }
      platform::Yield();
    }
    for (int y = std::max(py + src.h, 0); y < h; ++y) put(y, nullptr, 0);
    if (transparent) pic->SetMask(mask);
    return pic;
  }

  // The root's pixels of the area (root coordinates); parts off the root and, with a cover list,
  // parts outside every rectangle of it stay transparent.
  PicturePtr RootPart(const Rect& area, const std::vector<Rect>* cover) {
    if (!SizeOK(area)) return nullptr;
    Rect root = RootEntry().bounds;
    Rect part = area.Intersect(root);
    if (part.Empty()) return Transparent(area);
    std::vector<Rect> local;
    if (cover) {
      for (const Rect& c : *cover) local.push_back({c.x - area.x, c.y - area.y, c.w, c.h});
    }
    PicturePtr pic = Grab(mRoot, part, area.w, area.h, part.x - area.x, part.y - area.y, cover ? &local : nullptr);
    return pic ? pic : Transparent(area);
  }

  // The window's own pixels over the area (root coordinates): all of them from its composite
  // pixmap when the window is redirected, else the part no other window covers.
  PicturePtr WindowPart(const Entry& e, const Rect& area) {
    if (!SizeOK(area)) return nullptr;
    xcb_translate_coordinates_cookie_t originAsked =
        xcb_translate_coordinates(mXcb, static_cast<xcb_window_t>(e.frame), static_cast<xcb_window_t>(mRoot), 0, 0);
    const Attributes fa = Answer(AskAttributes(e.frame));
    xcb_generic_error_t* err = nullptr;
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(mXcb, originAsked, &err);
    const bool placedOK = fa.ok && origin && origin->same_screen;
    const Rect frame{placedOK ? origin->dst_x : 0, placedOK ? origin->dst_y : 0, fa.geometry.w, fa.geometry.h};
    std::free(origin);
    std::free(err);
    if (!placedOK) return Transparent(area);
    const int fx = frame.x, fy = frame.y;
    if (mComposite) {
      Pixmap pm = 0;
      {
        ErrorTrap trap(mDpy);
        pm = XCompositeNameWindowPixmap(mDpy, e.frame);
        if (trap.Failed()) pm = 0;
      }
      const Rect part = area.Intersect(frame);
      if (pm && !part.Empty()) {
        PicturePtr pic = Grab(pm, {part.x - fx, part.y - fy, part.w, part.h}, area.w, area.h, part.x - area.x,
                              part.y - area.y, nullptr);
        {
          ErrorTrap trap(mDpy);
          XFreePixmap(mDpy, pm);
        }
        if (pic) return pic;
        // Not redirected after all: the part that shows, below.
      } else if (pm) {
        ErrorTrap trap(mDpy);
        XFreePixmap(mDpy, pm);
      }
    }
    // Not redirected: what shows of it on the screen, never a covering window's pixels.
    Rect visible = area.Intersect(frame).Intersect(RootEntry().bounds);
    if (visible.Empty()) return Transparent(area);
    std::vector<Rect> shown{visible};
    std::vector<::Window> kids;
    if (Answer(AskTree(mRoot), nullptr, &kids)) {
      auto self = std::find(kids.begin(), kids.end(), e.frame);
      std::vector<::Window> above(self == kids.end() ? kids.end() : self + 1, kids.end());
      std::vector<AttributesAsked> asked;
      for (::Window w : above) asked.push_back(AskAttributes(w));
      for (const AttributesAsked& q : asked) {
        const Attributes a = Answer(q);
        if (!a.ok || !a.viewable || a.inputOnly) continue;
        shown = Subtract(shown, {a.geometry.x, a.geometry.y, a.geometry.w + 2 * a.border, a.geometry.h + 2 * a.border});
      }
    }
    std::vector<Rect> local;
    for (const Rect& s : shown) local.push_back({s.x - area.x, s.y - area.y, s.w, s.h});
    PicturePtr pic = Grab(mRoot, visible, area.w, area.h, visible.x - area.x, visible.y - area.y, &local);
    return pic ? pic : Transparent(area);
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
    if (mBackgroundKnown && mBackgroundArea.x == area.x && mBackgroundArea.y == area.y &&
        mBackgroundArea.w == area.w && mBackgroundArea.h == area.h)
      return mBackgroundCache ? mBackgroundCache->Clone() : nullptr;
    PicturePtr pic = FreshBackground(area);
    mBackgroundCache = pic;
    mBackgroundArea = area;
    mBackgroundKnown = true;
    return pic ? pic->Clone() : nullptr;
  }

  PicturePtr FreshBackground(const Rect& area) {
    std::vector<unsigned long> id = Cardinals(mRoot, mRootPixmap, XA_PIXMAP);
    if (id.empty()) id = Cardinals(mRoot, mSetRootPixmap, XA_PIXMAP);
    if (id.empty() || id[0] == 0) return nullptr;
    if (!SizeOK(area)) return nullptr;
    const Pixmap pm = static_cast<Pixmap>(id[0]);
    const Rect size = RootBounds(xcb_get_geometry(mXcb, static_cast<xcb_drawable_t>(pm)));
    if (size.Empty()) return nullptr;
    Rect part = area.Intersect(size);
    if (part.Empty()) return Transparent(area);
    return Grab(pm, part, area.w, area.h, part.x - area.x, part.y - area.y, nullptr);
  }

  static std::string ProcessName(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }

  Display* mDpy = nullptr;
  xcb_connection_t* mXcb = nullptr;  // the display's XCB side
  bool mShm = false;                 // the display offers shared memory for pictures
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
  PicturePtr mBackgroundCache;  // the desktop background of this capture, once read (none: nullptr)
  bool mBackgroundKnown = false;
  Rect mBackgroundArea;
};

}  // namespace

std::shared_ptr<WindowServerMBS> NewX11WindowServerMBS() { return std::make_shared<X11WindowServer>(); }

}  // namespace plugins
