#pragma once
// The screens' bounds in desktop coordinates. Screen 0 is the main screen; the others follow in
// the window system's order. A Screen is a snapshot taken when it is made.
namespace platform {

int ScreenCount();

class Screen {
 public:
  // Throws OutOfBoundsException for an index outside 0 to ScreenCount() - 1.
  explicit Screen(int index);

  int Left() const { return mLeft; }
  int Top() const { return mTop; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The part not taken by panels and docks.
  int AvailableLeft() const { return mAvailableLeft; }
  int AvailableTop() const { return mAvailableTop; }
  int AvailableWidth() const { return mAvailableWidth; }
  int AvailableHeight() const { return mAvailableHeight; }

 private:
  int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0;
  int mAvailableLeft = 0, mAvailableTop = 0, mAvailableWidth = 0, mAvailableHeight = 0;
};

}  // namespace platform
