#pragma once
// Window tests as a user sees them: real input through xdotool, pixels read back from the X server
// with ImageMagick. Every helper fails the test when its tool is missing.
#include <string>

#include "platform/color.h"
#include "platform/picture.h"

namespace platform {
class Window;
}

namespace windowtest {

// Runs "xdotool ARGS"; a failure fails the test.
void Xdo(const std::string& args);
// Moves the pointer to a desktop point (and waits until it is there).
void MoveTo(int x, int y);
// The pointer to a point of the window's client area.
void MoveTo(const platform::Window& w, int x, int y);
void Press(int button = 1);
void Release(int button = 1);

// Shows the window and waits until it is on screen, its Open events run and painted.
void ShowAndWait(platform::Window& w);

// The colour ("#RRGGBB") of a desktop point as the X server shows it.
std::string ScreenPixel(int x, int y);
// A client-area point of a window.
std::string WindowPixel(const platform::Window& w, int x, int y);
// Saves a rectangle of the window's client area as it is on screen to a PNG file.
void CaptureWindow(const platform::Window& w, int x, int y, int width, int height,
                   const std::string& png);
// Number of pixels that differ between two pictures (ImageMagick's "compare -metric AE"); -1 when
// they cannot be compared (sizes differ, a file is missing).
long DifferingPixels(const std::string& pngA, const std::string& pngB);

// A picture of one colour, for backdrops and button pictures.
platform::PicturePtr Solid(int w, int h, platform::Color c);

// The X window id of the window's client area.
unsigned long WindowId(const platform::Window& w);
// True when the X server reports the window as viewable (mapped, and its parents too).
bool Viewable(const platform::Window& w);

// A drag from another process (tests/support/drag_source.cpp, real XDND): starts the source's
// square at desktop point (x, y) with ITEMS (its arguments: --file PATH, --text TEXT, --png PATH,
// as one shell-quoted string), presses on it and moves in steps to (toX, toY), where it drops. The
// event loop runs all the while and a while after the drop, for the target to fetch the data.
// True once the source reported the end of its drag.
bool DragFromSource(int x, int y, const std::string& items, int toX, int toY);

}  // namespace windowtest
