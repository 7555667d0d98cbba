// Where windows go on an X11 desktop: the whole frame of a window (title bar and close box
// included) inside the work area of its screen, the part that panels and docks leave free
// (_NET_WORKAREA); our pop-up windows typed as the menus they are (_NET_WM_WINDOW_TYPE), so
// that window managers and menu shots see menus; and what windows draw sent to the X server before
// the event loop waits.
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_qt.h"

#include <xcb/xcb.h>

// Last: Xlib defines macros (None, Status, Bool) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

// How long a window manager is given to answer a request for a frame's extents.
constexpr int kExtentsAnswerMs = 300;

// Qt's own connection to the X server; nullptr on other platforms (offscreen).
Display* XDisplay() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A property of 32-bit items; empty when it is missing or of another kind.
std::vector<long> Items(Display* d, ::Window w, const char* property, Atom type) {
  std::vector<long> out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, AtomOf(d, property), 0, 1024, False, type, &actual, &format, &count, &after,
                         &data) == Success && data) {
    if (format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

bool WindowManagerSupports(Display* d, const char* atom) {
  const Atom wanted = AtomOf(d, atom);
  for (long a : Items(d, DefaultRootWindow(d), "_NET_SUPPORTED", XA_ATOM))
    if (static_cast<Atom>(a) == wanted) return true;
  return false;
}

// The work area of the current desktop, in root coordinates; empty without a window manager that
// keeps one. Read once per pass of the event loop: a window being built and opened asks for it at
// each change of its size, and it changes only with events that are not handled meanwhile.
QRect ReadNetWorkArea(Display* d);
QRect NetWorkArea(Display* d) {
  static std::optional<QRect> known;
  if (!known) {
    known = ReadNetWorkArea(d);
    QTimer::singleShot(0, qGuiApp, [] { known.reset(); });
  }
  return *known;
}

QRect ReadNetWorkArea(Display* d) {
  const ::Window root = DefaultRootWindow(d);
  const std::vector<long> area = Items(d, root, "_NET_WORKAREA", XA_CARDINAL);
  const std::vector<long> desk = Items(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  size_t i = desk.empty() || desk[0] < 0 ? 0 : static_cast<size_t>(desk[0]);
  if (area.size() < 4 * (i + 1)) i = 0;
  if (area.size() < 4) return {};
  return QRect(static_cast<int>(area[4 * i]), static_cast<int>(area[4 * i + 1]), static_cast<int>(area[4 * i + 2]),
               static_cast<int>(area[4 * i + 3]));
}

std::optional<QMargins> ExtentsProperty(Display* d, ::Window w) {
  const std::vector<long> e = Items(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (e.size() != 4) return std::nullopt;
  return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

// Types every pop-up window as it is shown, before it is mapped: Qt writes "normal" for a pop-up
// without a parent window at each showing, and a reset of the attribute writes the type again.
class PopupTyping : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w->windowType() != Qt::Popup || !w->windowHandle()) return false;
    Qt::WidgetAttribute type = Qt::WA_X11NetWmWindowTypeDropDownMenu;
    if (qobject_cast<QMenu*>(w)) type = Qt::WA_X11NetWmWindowTypePopupMenu;
    else if (qobject_cast<QComboBox*>(w->parentWidget())) type = Qt::WA_X11NetWmWindowTypeCombo;
    w->setAttribute(type, false);
    w->setAttribute(type, true);
    return false;
  }
};

}  // namespace

bool PlacesWindows() { return XDisplay() != nullptr; }

bool WindowManagerFrames() {
  Display* d = XDisplay();
  return d && WindowManagerSupports(d, "_NET_FRAME_EXTENTS");
}

QRect WorkAreaOf(QScreen* screen) {
  if (!screen) return {};
  const QRect whole = screen->geometry();
  if (Display* d = XDisplay()) {
    const QRect area = NetWorkArea(d).intersected(whole);
    if (!area.isEmpty()) return area;
  }
  return screen->availableGeometry();
}

QRect WorkAreaFor(const QRect& r) {
  QScreen* best = nullptr;
  long bestArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect in = s->geometry().intersected(r);
    const long area = in.isEmpty() ? 0 : static_cast<long>(in.width()) * in.height();
    if (area > bestArea) {
      best = s;
      bestArea = area;
    }
  }
  if (!best) best = QGuiApplication::screenAt(r.center());
  if (!best) best = QGuiApplication::primaryScreen();
  return WorkAreaOf(best);
}

std::optional<QMargins> FrameExtents(QWidget* window, bool ask) {
  Display* d = XDisplay();
  if (!d || !window) return std::nullopt;
  // Only a question makes the native window: a window not made yet has no frame.
  const auto id = static_cast<::Window>(ask ? window->winId() : window->internalWinId());
  if (!id) return std::nullopt;
  if (auto known = ExtentsProperty(d, id)) return known;
  if (!ask || !WindowManagerSupports(d, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
  // The window manager writes the extents it would give the window on the window itself.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = AtomOf(d, "_NET_REQUEST_FRAME_EXTENTS");
  e.xclient.format = 32;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kExtentsAnswerMs) {
    if (auto answer = ExtentsProperty(d, id)) return answer;
    QThread::msleep(3);
  }
  return std::nullopt;
}

QRect FitFrame(QRect client, const QMargins& frame, const QRect& work, const QSize& minimum, bool canShrink) {
  if (work.isEmpty()) return client;
  if (canShrink) {
    const int w = std::max(std::min(client.width(), work.width() - frame.left() - frame.right()), minimum.width());
    const int h = std::max(std::min(client.height(), work.height() - frame.top() - frame.bottom()), minimum.height());
    client.setSize(QSize(w, h));
  }
  // Each way the least move that brings the frame in; where it cannot fit, its top-left edge (the
  // title bar) stays in.
  int x = client.x(), y = client.y();
  const int right = x + client.width() + frame.right(), bottom = y + client.height() + frame.bottom();
  if (right > work.x() + work.width()) x -= right - (work.x() + work.width());
  if (bottom > work.y() + work.height()) y -= bottom - (work.y() + work.height());
  x = std::max(x, work.x() + frame.left());
  y = std::max(y, work.y() + frame.top());
  client.moveTo(x, y);
  return client;
}

void InstallPopupTyping() {
  static bool installed = false;
  if (installed || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  installed = true;
  QCoreApplication::instance()->installEventFilter(new PopupTyping(QCoreApplication::instance()));
}

void InstallFlushBeforeWaiting() {
  static bool installed = false;
  if (installed || !XDisplay()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qGuiApp->thread());
  if (!connection || !dispatcher) return;
  installed = true;
  // Qt's connection keeps what a window drew in its buffer until it next handles X events: a new
  // window's first drawing, made while the window manager is still taking the window on, would
  // wait there for the next event from the X server.
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qGuiApp,
                   [connection] { xcb_flush(connection); });
}

}  // namespace platform
