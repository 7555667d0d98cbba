#pragma once
// The Qt side of windows and controls, for platform/ sources only.
#include <QEventLoop>
#include <QMargins>
#include <QRect>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/window.h"

class QScreen;

namespace platform {

enum class ControlKind { Canvas, Label, PushButton, Container, PagePanel, Button, TextField, PopupMenu, Slider, Listbox };

struct Control::Impl {
  ControlKind kind;
  Control* self = nullptr;
  QPointer<QWidget> widget;
  QPointer<QWidget> input;  // the part that gets the mouse and drops
  // Where Left and Top count from: the window's client widget or the nearest container's widget.
  QPointer<QWidget> frame;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool visible = true;
  bool enabled = true;
  bool opened = false;
  // The press being held, when MouseDown claimed it.
  bool claimed = false;
  Qt::MouseButton claimedButton = Qt::NoButton;
  QTimer* dragTimer = nullptr;
  // Canvas
  PicturePtr backdrop;
  // Label
  Color textColor = 0;
  double textSize = 0;
  bool bold = false;
  int align = 0;
  // PushButton
  bool isDefault = false;
  bool isCancel = false;
  // PagePanel: one widget per page, only the current one shown
  std::vector<QPointer<QWidget>> pages;
  // The drops taken: bit 1 files, 2 texts, 4 pictures.
  int dropKinds = 0;
  // Set while the platform itself changes a value, so the change raises no event twice.
  bool settingValue = false;

  // input: the part of the widget that gets the mouse (a scroll area's viewport), else the widget.
  Impl(ControlKind k, QWidget* w, QWidget* input = nullptr);
  std::string EventName(const char* event) const;
};

// Calls the protected events of controls and windows from the Qt side.
struct ControlAccess {
  static bool MouseDown(Control& c, int x, int y) { return c.MouseDown(x, y); }
  static void MouseDrag(Control& c, int x, int y) { c.MouseDrag(x, y); }
  static void MouseUp(Control& c, int x, int y) { c.MouseUp(x, y); }
  static void MouseEnter(Control& c) { c.MouseEnter(); }
  static void MouseExit(Control& c) { c.MouseExit(); }
  static bool MouseWheel(Control& c, int x, int y, int dx, int dy) { return c.MouseWheel(x, y, dx, dy); }
  static void DropObject(Control& c, DragItem& obj) { c.DropObject(obj); }
  static void Paint(Canvas& c, Graphics& g) { c.Paint(g); }
  static void DoubleClick(Canvas& c, int x, int y) { c.DoubleClick(x, y); }
  static void Action(PushButton& b) { b.Action(); }
  static void Resized(ContainerControl& c) { c.Resized(); }
  static void MouseMove(ContainerControl& c, int x, int y) { c.MouseMove(x, y); }
  template <class T>
  static void Raise(T& c, void (T::*event)()) { (c.*event)(); }
};

// What a window shares with the handlers of it (and of its controls) that run: how many run now,
// each with whatever loops it has nested, and the window's release, waiting for the last to return.
struct HandlersRunning {
  int count = 0;
  std::function<void()> whenNoneRuns;
};

// Counts a handler of the window as running for its scope (no window: nothing is counted).
class HandlerScope {
 public:
  explicit HandlerScope(const Window* window);
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  std::shared_ptr<HandlersRunning> mRunning;
};

// Runs one event handler, logged under its name when it fails (as CatchAndLog), with the window
// counted as running a handler meanwhile: a window is taken apart only once none of its handlers
// runs, so never under a loop nested in one of them. The control's form names the event after it.
bool RunHandler(const Window* window, const std::string& name, const std::function<void()>& f);
bool RunHandler(const Control::Impl& control, const char* event, const std::function<void()>& f);

struct Window::Impl {
  Window* self = nullptr;
  std::shared_ptr<HandlersRunning> handlers = std::make_shared<HandlersRunning>();
  Window::Frame frame = Window::Frame::Document;
  QPointer<QWidget> widget;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  PicturePtr backdrop;
  bool opened = false;
  bool closed = false;
  bool resizable = true;
  // The client size the controls' locks were last applied for.
  QSize laidOut;
  QEventLoop* modalLoop = nullptr;
  int dropKinds = 0;
  // The menu-bar items bound to handlers of the window.
  std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers;
  // Our code gave the window a place (otherwise the window manager places it).
  bool placed = false;
  // Waits for the window manager's frame, to fit the window once its extents are known.
  QPointer<QTimer> framedFit;
  // The place and size our code gave a shown window before the window manager had framed it: a
  // window manager that places the window as it takes it on may override them, so they are given
  // again once it is framed.
  std::optional<QRect> placeWhenFramed;
};

// The drop kinds (bits as in Control::Impl::dropKinds) that a drag's data offers.
int DropKindsOffered(const QMimeData* data);
// The items of a drop of the accepted kinds, in order: files, a text, a picture.
DragItem DragItemFrom(const QMimeData* data, int acceptedKinds);

// Sets a label's font and colours from its properties (the disabled look when not enabled).
void ApplyLabelLook(Control::Impl& impl);

// Pop-up menus shown so far (a press that showed one has had its menu).
int PopUpCount();

// Gives a new window the menu bar's shortcuts (and those added later).
void InstallMenuShortcuts(QWidget* window);

// The client widget of a window (for platform code that places things on it).
QWidget* WindowWidget(const Window& window);

// Placement on the screen (platform/window_place.cpp). Rectangles are in the window system's
// coordinates, a top-level widget's geometry being its client area.
// True where windows go on a real screen (X11); elsewhere nothing is moved.
bool PlacesWindows();
// True where a window manager runs that frames windows and says how (_NET_FRAME_EXTENTS).
bool WindowManagerFrames();
// The part of the screen that panels and docks leave free.
QRect WorkAreaOf(QScreen* screen);
// The work area of the screen that holds most of the rectangle (or the nearest, or the main one).
QRect WorkAreaFor(const QRect& r);
// The frame the window manager puts around a top-level widget: as it stands once the window is
// framed; before that, with ask, as the window manager says it would be. Unknown: nullopt.
std::optional<QMargins> FrameExtents(QWidget* window, bool ask);
// The client rectangle moved the least distance (and, when it may shrink, made smaller down to its
// minimum) so that it and its frame lie inside the work area; where it cannot, the top-left of the
// frame (the title bar) stays inside.
QRect FitFrame(QRect client, const QMargins& frame, const QRect& work, const QSize& minimum, bool canShrink);
// Gives every pop-up window we show (menus, a popup menu's list) the window type of a menu.
void InstallPopupTyping();
// Sends what is waiting in Qt's connection to the X server (a window's drawing among it) each time
// the event loop is about to wait.
void InstallFlushBeforeWaiting();

}  // namespace platform
