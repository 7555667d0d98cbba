#pragma once
// The screens' bounds in desktop coordinates. Screen 0 is the main screen; the others follow in
// the window system's order. A Screen is a snapshot taken when it is made.
// The desktop frame that screens, windows and the mouse share: the main screen's top-left is 0,0,
// other screens may lie at negative coordinates.
#include <vector>

namespace platform {

int ScreenCount();

struct ScreenBounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenBounds&) const = default;
};
// The window system's screen rectangles in the desktop frame: the main one (native[primary]) first
// and at 0,0, the others after it in their order, moved alike.
std::vector<ScreenBounds> DesktopFrame(const std::vector<ScreenBounds>& native, int primary);
// Where the desktop frame's 0,0 lies in the window system's coordinates (for platform code).
void DesktopOrigin(int& x, int& y);

class Screen {
 public:
  // Throws OutOfBoundsException for an index outside 0 to ScreenCount() - 1.
  explicit Screen(int index);

  int Left() const { return mLeft; }
  int Top() const { return mTop; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The part not taken by panels and docks (the window manager's work area on this screen).
  int AvailableLeft() const { return mAvailableLeft; }
  int AvailableTop() const { return mAvailableTop; }
  int AvailableWidth() const { return mAvailableWidth; }
  int AvailableHeight() const { return mAvailableHeight; }

 private:
  int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0;
  int mAvailableLeft = 0, mAvailableTop = 0, mAvailableWidth = 0, mAvailableHeight = 0;
};

}  // namespace platform
