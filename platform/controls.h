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
  // Accepted for the layouts' sake: drawing is always double-buffered, and the area under the
  // canvas shows through where neither backdrop nor Paint draws.
  bool EraseBackground = true;
  bool DoubleBuffer = false;

  // Repaints soon (the backdrop, then Paint).
  void Refresh(bool eraseBackground = true);

  std::function<void(Graphics& g)> OnPaint;

 protected:
  virtual void Paint(Graphics& g);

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
};

}  // namespace platform
