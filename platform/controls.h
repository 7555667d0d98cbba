#pragma once
// The controls a window is built from (see platform/window.h for what they share).
#include <functional>
#include <string>

#include "platform/color.h"
#include "platform/picture.h"
#include "platform/window.h"

namespace platform {

// A control drawn by its backdrop picture (at 0,0) and its Paint event. Enabled or not, it gets
// every mouse event; the handlers decide what a press on a disabled canvas does.
class Canvas : public Control {
 public:
  Canvas();

  PicturePtr Backdrop() const;
  void SetBackdrop(PicturePtr picture);  // nullptr shows nothing
  // The backdrop read from a picture file. A file that is missing or no picture leaves the canvas
  // without a backdrop and logs "Name.Backdrop: cannot read PATH"; false then.
  bool SetBackdropFile(const std::string& path);
  // Accepted for the layouts' sake: drawing is always double-buffered, and the area under the
  // canvas shows through where neither backdrop nor Paint draws.
  bool EraseBackground = true;
  bool DoubleBuffer = false;

  // Repaints soon (the backdrop, then Paint).
  void Refresh(bool eraseBackground = true);

  std::function<void(Graphics& g)> OnPaint;
  // The second press of a double click with the left button, after its MouseDown (when that did
  // not claim the press).
  std::function<void(int x, int y)> OnDoubleClick;

 protected:
  virtual void Paint(Graphics& g);
  virtual void DoubleClick(int x, int y);

 private:
  friend struct ControlAccess;
};

// Plain text: never rich text, never a mnemonic. Sizes are pixel sizes of the "System" font.
class Label : public Control {
 public:
  static constexpr int AlignDefault = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3;

  Label();

  std::string Text() const;
  void SetText(const std::string& text);
  Color TextColor() const;
  void SetTextColor(Color color);
  double TextSize() const;  // 0: the application's size
  void SetTextSize(double size);
  bool Bold() const;
  void SetBold(bool bold);
  int TextAlign() const;
  void SetTextAlign(int align);
  bool Multiline() const;
  void SetMultiline(bool multiline);
};

// A push button with a plain caption. Return presses the window's default button and Escape its
// cancel button (only those).
class PushButton : public Control {
 public:
  PushButton();

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool Default() const;
  void SetDefault(bool isDefault);
  bool Cancel() const;
  void SetCancel(bool isCancel);
  // Clicks the button as the user would (when it is visible and enabled).
  void Push();

  std::function<void()> OnAction;

 protected:
  virtual void Action();

 private:
  friend struct ControlAccess;
};

// A control that holds controls of its own, laid out in its own coordinates. Its subclass adds them
// (with Add) and raises events of its own to its owner.
class ContainerControl : public Control {
 public:
  ContainerControl();

  std::function<void()> OnResized;
  std::function<void(int x, int y)> OnMouseMove;

 protected:
  // Follows every change of the container's size while its window is shown, from code or from the
  // window's locks (and once at the first show). It lays out the container's own controls.
  virtual void Resized();
  // The pointer moved over the container or one of its own controls with no button held; x, y in
  // the container's coordinates.
  virtual void MouseMove(int x, int y);

 private:
  friend struct ControlAccess;
};

// Pages of controls; only the current page's controls show. Controls on a page use window
// coordinates (container coordinates when the panel sits in a container).
class PagePanel : public Control {
 public:
  explicit PagePanel(int pages = 1);

  int PanelCount() const;
  void Append();
  int Value() const;
  // Shows that page; Change follows whenever the page changes, from code too. A page outside
  // 0 to PanelCount() - 1 throws OutOfBoundsException.
  void SetValue(int page);

  template <class T, class... Args>
  T& AddToPage(int page, const std::string& name, int left, int top, int width, int height, Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *control;
    Adopt(std::move(control), name, left, top, width, height, TrueWindow(), this, page);
    return ref;
  }

  std::function<void()> OnChange;

 protected:
  virtual void Change();

 private:
  friend struct ControlAccess;
};

// A check box, a radio button (exclusive among the radio buttons of the same parent) and a small
// square button. Captions are plain text. Action follows every change of Value, from code too (a
// bevel button's Action follows its press).
class CheckBox : public Control {
 public:
  CheckBox();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // The caption's pixel size (12 unless set); 0 or below sets the application's size.
  double TextSize() const;
  void SetTextSize(double size);
  bool Value() const;
  void SetValue(bool value);
  std::function<void()> OnAction;

 protected:
  virtual void Action();

 private:
  friend struct ControlAccess;
};

class RadioButton : public Control {
 public:
  RadioButton();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool Value() const;
  void SetValue(bool value);  // true clears the others of the group
  std::function<void()> OnAction;

 protected:
  virtual void Action();

 private:
  friend struct ControlAccess;
};

class BevelButton : public Control {
 public:
  BevelButton();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetTextSize(double size);
  std::function<void()> OnAction;

 protected:
  virtual void Action();

 private:
  friend struct ControlAccess;
};

// One line of plain text. TextChange follows every change of Text, from code too (setting the
// same text again changes nothing).
class TextField : public Control {
 public:
  TextField();
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  int LimitText() const;  // 0: no limit
  void SetLimitText(int characters);
  void SetTextSize(double size);
  void SetBold(bool bold);
  void SetTextAlign(int align);  // Label::AlignDefault and so on
  void SetBackColor(Color color);
  void SetTextColor(Color color);
  std::function<void()> OnTextChange;

 protected:
  virtual void TextChange();

 private:
  friend struct ControlAccess;
};

// A pop-up menu of plain rows: "-" and "&" show as written; a separator only through
// AddSeparator (it takes a row index of its own). ListIndex -1 selects nothing. Change follows
// every change of ListIndex, from code too.
class PopupMenu : public Control {
 public:
  PopupMenu();
  void AddRow(const std::string& text);
  void AddSeparator();
  void RemoveRow(int row);
  void DeleteAllRows();
  int ListCount() const;
  std::string List(int row) const;  // OutOfBoundsException outside the rows
  int ListIndex() const;
  void SetListIndex(int row);       // -1 or a row; others throw OutOfBoundsException
  std::string Text() const;         // the selected row's text, empty with none
  // A text kept with a row (the row's tag); empty until set.
  std::string RowTag(int row) const;
  void SetRowTag(int row, const std::string& tag);
  std::function<void()> OnChange;

 protected:
  virtual void Change();

 private:
  friend struct ControlAccess;
};

// A slider or a scroll bar: horizontal when wider than high. ValueChanged follows every change of
// Value, from code too, and also when a new Minimum or Maximum moves the value into the range.
// With live scroll off, a drag reports its value once, at the release.
class Slider : public Control {
 public:
  Slider();
  int Minimum() const;
  void SetMinimum(int v);
  int Maximum() const;
  void SetMaximum(int v);
  int Value() const;
  void SetValue(int v);  // clamped into the range
  int LineStep() const;
  void SetLineStep(int v);
  int PageStep() const;
  void SetPageStep(int v);
  bool LiveScroll() const;
  void SetLiveScroll(bool live);
  std::function<void()> OnValueChanged;

 protected:
  explicit Slider(bool scrollBar);
  virtual void ValueChanged();

 private:
  friend struct ControlAccess;
};

class ScrollBar : public Slider {
 public:
  ScrollBar();
};

// Several lines of plain text (pasted rich text arrives as plain text). TextChange follows every
// change, from code too.
class TextArea : public Control {
 public:
  TextArea();
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetTextSize(double size);
  void SetBackColor(Color color);
  // The selection, counted in characters (code points) from the start of the text. Setting the
  // start places the insertion point there (nothing selected); setting the length then selects
  // that many characters from the start. SetSelText replaces the selection (or inserts at the
  // insertion point) and leaves the insertion point after the new text.
  int SelStart() const;
  void SetSelStart(int start);
  int SelLength() const;
  void SetSelLength(int length);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  std::function<void()> OnTextChange;

 protected:
  virtual void TextChange();

 private:
  friend struct ControlAccess;
};

// A filled rectangle with a border.
class Rectangle : public Control {
 public:
  Rectangle();
  Color FillColor() const;
  void SetFillColor(Color color);
  Color BorderColor() const;
  void SetBorderColor(Color color);
  int BorderWidth() const;
  void SetBorderWidth(int pixels);  // 0: none
};

// A captioned frame; controls added to it use window coordinates.
class GroupBox : public Control {
 public:
  GroupBox();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
};

// Two small arrow buttons, one above the other, raising Up and Down. They take no focus.
class UpDownArrows : public Control {
 public:
  UpDownArrows();
  std::function<void()> OnUp, OnDown;

 protected:
  virtual void Up();
  virtual void Down();

 private:
  friend struct ControlAccess;
};

// A small triangle pointing one way (Facing: 0 up, 1 right, 2 down, 3 left). It has no behaviour
// of its own: its owner handles its mouse events.
class PopupArrow : public Control {
 public:
  static constexpr int FacingUp = 0, FacingRight = 1, FacingDown = 2, FacingLeft = 3;
  PopupArrow();
  int Facing() const;
  void SetFacing(int facing);
};

// A divider between two sets of controls. Taller than wide it divides left from right, else top
// from bottom. A drag moves it: the controls before it end at its near edge and those after it
// start at its far edge, each side kept at least MinBeforeArea / MinAfterArea pixels (counted from
// the outer edge of its controls). SplitterMoved follows each move, with the divider's new position.
class WindowSplitter : public Control {
 public:
  WindowSplitter();
  // Places a control on one side of the divider.
  void AddControl(Control& control, bool beforeSplitter);
  int MinBeforeArea = 0, MinAfterArea = 0;
  // Accepted for the layouts' sake: the panes always follow the divider while it is dragged, and
  // there is no docking; the styles are the toolkit's.
  bool LiveMove = true, DockBefore = false, DockAfter = false;
  int DockBeforeSize = 0, DockAfterSize = 0, DoubleClickAction = 0, Style = 0;
  // Moves the divider to that position (its Left, or its Top for a horizontal divider), within
  // the limits, as a drag would.
  void SetPosition(int position);
  int Position() const;
  std::function<void(int position)> OnSplitterMoved;

 protected:
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;
  virtual void SplitterMoved(int position);

 private:
  bool Vertical() const { return Height() > Width(); }
  std::vector<Control*> mBefore, mAfter;
  int mGrab = 0;
};

// A busy indicator: it turns while visible, painted by the event loop (DoEvents included).
class ProgressWheel : public Control {
 public:
  ProgressWheel();
};

}  // namespace platform
