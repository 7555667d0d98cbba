#pragma once
// Windows and the base of every control on them.
//
// A window is built control by control: its subclass (or its owner) adds the controls with Add, in
// the order of its layout table. Later controls lie above earlier ones. The window owns every
// control added to it, and a control owns the controls nested in it.
//
// Coordinates: a control's Left and Top are window coordinates (the top-left of the window's client
// area is 0,0) for every control on a window, nested ones too; inside a ContainerControl they are
// container coordinates. A nested control moves and hides with the control it sits in.
//
// Events are virtual methods named after the event. Each one calls, by default, the handler of the
// same name in the object's public `On...` fields, so an owner can handle a control's events
// without a subclass. A failure escaping a handler is caught where the platform dispatches the
// event, logged with the handler's name ("ControlName.Event", "WindowClass.Event") and the program
// goes on.
//
// Open events run once, at the window's first Show (or ShowModal): the controls' in creation
// order, the controls nested in a control before that control's own, all before the window's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drag_item.h"
#include "platform/picture.h"

namespace platform {

class Window;
class ContainerControl;

// Whether the press being reported (in MouseDown, and in the drags and the release of a claimed
// press) is contextual: the right button, or the left one with Control held.
bool IsContextualClick();

enum class MouseCursor { Standard, FingerPointer, IBeam, Cross, Wait, SplitterEastWest, SplitterNorthSouth };

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return mName; }
  // Members of a control array share a name and are told apart by their index; -1 outside arrays.
  int Index() const { return mIndex; }
  Window* TrueWindow() const { return mWindow; }
  // The control this one sits in, nullptr on the window itself.
  Control* Parent() const { return mParent; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);

  // Edges kept at their distance from the window's edges when the window is resized: left and right
  // both locked stretch the control, right alone moves it (likewise top and bottom).
  bool LockLeft = true, LockTop = true, LockRight = false, LockBottom = false;

  void SetMouseCursor(MouseCursor cursor);
  MouseCursor GetMouseCursor() const { return mCursor; }
  // Gives the control the keyboard focus (its window's focus while the window is not active).
  void SetFocus();
  void SetHelpTag(const std::string& text);

  // Adds a control nested in this one (see Window::Add).
  template <class T, class... Args>
  T& Add(const std::string& name, int left, int top, int width, int height, Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *control;
    Adopt(std::move(control), name, left, top, width, height, mWindow, this);
    return ref;
  }

  // The kinds of drops the control takes; DropObject follows a drop of one of them.
  void AcceptFileDrop();
  void AcceptTextDrop();
  void AcceptPictureDrop();
  std::function<void(DragItem& obj)> OnDropObject;

  // Marks this control as member `index` of the control array named by its name.
  void SetIndex(int index) { mIndex = index; }

  std::function<void()> OnOpen, OnMouseEnter, OnMouseExit;
  std::function<bool(int x, int y)> OnMouseDown;
  std::function<void(int x, int y)> OnMouseDrag, OnMouseUp;
  std::function<bool(int x, int y, int deltaX, int deltaY)> OnMouseWheel;

  // Platform side (see platform/window_qt.h).
  struct Impl;
  Impl& impl() const { return *d; }

 protected:
  // Each kind of control makes its own platform side.
  explicit Control(std::unique_ptr<Impl> impl);

  virtual void Open();
  // The press protocol. MouseDown's result claims the press: true sends the drags and the release
  // of this press to this control (a drag report right away and about every 50 ms while the button
  // is held, moving or not, then MouseUp) and the control's own handling of the press is skipped;
  // false leaves the press to the control's own handling. A press never reaches the control's
  // parent. Positions are in the control's own coordinates, origin at its top-left corner.
  virtual bool MouseDown(int x, int y);
  virtual void MouseDrag(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void MouseEnter();
  virtual void MouseExit();
  // A wheel turn at (x, y). Deltas are pixels, positive to the right and down; a wheel notch counts
  // 40. True consumes the turn; false lets the control (a list, a text area) scroll as it would.
  virtual bool MouseWheel(int x, int y, int deltaX, int deltaY);
  virtual void DropObject(DragItem& obj);

  // Takes a new control into this one; page >= 0 puts it on that page of a page panel.
  static void Adopt(std::unique_ptr<Control> child, const std::string& name, int left, int top,
                    int width, int height, Window* window, Control* parent, int page = -1);

 private:
  friend class Window;
  friend struct ControlAccess;
  void RaiseOpen();

  std::unique_ptr<Impl> d;
  std::string mName;
  int mIndex = -1;
  Window* mWindow = nullptr;
  Control* mParent = nullptr;
  MouseCursor mCursor = MouseCursor::Standard;
  std::vector<std::unique_ptr<Control>> mChildren;
};

class Window {
 public:
  enum class Frame { Document, MovableModal, FloatingNoFocus };

  explicit Window(Frame frame = Frame::Document);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Adds a control directly on the window. T is a control class whose constructor takes args.
  template <class T, class... Args>
  T& Add(const std::string& name, int left, int top, int width, int height, Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *control;
    Adopt(std::move(control), name, left, top, width, height);
    return ref;
  }
  // The first control of that name (nested ones included), or nullptr.
  Control* Find(const std::string& name) const;
  // Member `index` of the control array of that name, or nullptr.
  Control* Find(const std::string& name, int index) const;
  // The members of the control array of that name, by index. One handler serves them all when each
  // member's event calls it with the member, e.g.
  //   for (Control* m : Members("OptionCVB")) m->OnMouseDown = [=](int x, int y) { return Down(*m, x, y); };
  std::vector<Control*> Members(const std::string& name) const;

  std::string Title() const;
  void SetTitle(const std::string& title);

  // The client area in desktop coordinates; reading gives what was written, whatever the frame.
  // On a screen, a window our code places keeps its whole frame (title bar and close box) inside
  // the work area of its screen: a place where it would not fit is moved the least distance that
  // makes it fit, and a resizable window larger than the work area is made smaller (down to its
  // minimum size). A window never placed (or given only the place it has, before it is first
  // shown) is placed by the window manager.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  void SetMinimumSize(int width, int height);
  void SetMaximumSize(int width, int height);
  bool Resizable() const;
  void SetResizable(bool resizable);
  // Kept above ordinary windows, even those raised or activated after it (a floating window that
  // takes no focus keeps taking none).
  bool StaysOnTop() const;
  void SetStaysOnTop(bool onTop);

  // Drawn at 0,0 of the client area, under every control; nullptr draws nothing.
  PicturePtr Backdrop() const;
  void SetBackdrop(PicturePtr picture);
  // While off, the window and its controls are not drawn, though their events run as ever; on
  // again, the whole window is drawn at the next turn of the event loop.
  void SetDrawn(bool drawn);
  // Makes ready what the next drawing of the whole window draws into, at the window's size now
  // (drawing a large window the first time takes long on its own); the whole window is drawn at
  // the next turn of the event loop.
  void PrepareDrawing();

  bool Visible() const;
  // Shows the window (raising the Open events first, the first time).
  void Show();
  // Takes the window off the screen without closing it; Show brings it back.
  void Hide();
  // Shows the window modally and returns once it is closed. Timers, threads and other windows'
  // painting go on meanwhile. From inside a cooperative thread the window runs on the main context
  // while the thread waits.
  void ShowModal();
  // Raises CancelClose (true keeps the window open) and then Close, and hides the window. A closed
  // window is not shown again; its object lives until its owner drops it.
  void Close();
  bool IsClosed() const;
  void Minimize();
  void Maximize();
  void Restore();
  bool IsMinimized() const;

  // The name logged with a failure of one of its handlers; by default the class name.
  std::string Name() const;

  // Drops on the window itself (outside any control that takes them).
  void AcceptFileDrop();
  void AcceptTextDrop();
  void AcceptPictureDrop();
  std::function<void(DragItem& obj)> OnDropObject;

  std::function<void()> OnOpen, OnClose, OnMoved, OnResized, OnActivate, OnDeactivate, OnMinimize,
      OnRestore;
  std::function<bool()> OnCancelClose;
  std::function<void()> OnEnableMenuItems;
  std::function<bool(const std::string& item)> OnMenuAction;
  std::function<bool(const std::string& key)> OnKeyDown;

  // Binds a menu-bar item to a handler of this window (true: handled; false: passed on to the
  // application). While the window is active the item is enabled and its choice reaches the handler.
  void AddMenuHandler(const std::string& item, std::function<bool()> handler);

  // The active window, nullptr when none of ours is.
  static Window* Active();

  struct Impl;
  Impl& impl() const { return *d; }

 protected:
  virtual void Open();
  virtual bool CancelClose();
  virtual void CloseEvent();  // the Close event (Close() is the operation)
  virtual void Moved();
  virtual void Resized();
  virtual void Activate();
  virtual void Deactivate();
  virtual void MinimizeEvent();
  virtual void RestoreEvent();
  virtual void DropObject(DragItem& obj);
  virtual void EnableMenuItems();
  // A menu-bar item chosen (by its shortcut) while this window is active; true: handled. By
  // default the handler bound to the item, then OnMenuAction.
  virtual bool MenuAction(const std::string& item);
  // A key that reached the window itself (no control used it, no default or cancel button took
  // it): the character it types, "\x1B" for Escape and "\r" for Return; true: handled.
  virtual bool KeyDown(const std::string& key);

 private:
  friend class Control;
  friend class MenuBar;
  friend struct WindowAccess;
  bool HasMenuHandler(const std::string& item) const;
  void Adopt(std::unique_ptr<Control> control, const std::string& name, int left, int top,
             int width, int height);
  void RaiseOpen();
  void ApplyLocks(int dx, int dy);

  std::unique_ptr<Impl> d;
  std::vector<std::unique_ptr<Control>> mControls;
};

// Closes every open window, the modal ones first, as the platform's quit does: each one's
// CancelClose and Close events run. False when one refuses to close (the ones closed stay closed).
bool CloseAllWindows();

// Destroys a window once the event loop is back at the level it runs at now and no handler of the
// window or of its controls runs: never inside a nested loop, nor under a handler that still uses
// it (a loop nested in a handler of the window, however deep, keeps it until that handler returns).
void DeleteWindowLater(std::unique_ptr<Window> window);
// Destroys a released window a moment later, never inside a loop nested deeper than the one that
// runs now, and, as DeleteWindowLater, only once no handler of it runs: taking a window apart costs
// about as much as drawing one, so a window opened in its place draws first.
void DeleteWindowSoon(std::unique_ptr<Window> window);

// At most one window of class T, through its accessor: Get gives the open one or makes a new one;
// a window that is closing or closed is never handed out and is released.
template <class T>
class SingleWindow {
 public:
  static T& Get() {
    Release();
    if (!Slot()) Slot() = std::make_unique<T>();
    return *Slot();
  }
  // The open window, or nullptr.
  static T* Existing() {
    Release();
    return Slot().get();
  }

 private:
  static void Release() {
    if (Slot() && Slot()->IsClosed()) DeleteWindowSoon(std::move(Slot()));
  }
  static std::unique_ptr<T>& Slot() {
    static std::unique_ptr<T> slot;
    return slot;
  }
};

}  // namespace platform
