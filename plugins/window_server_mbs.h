#pragma once
// The plug-in pack's window-server classes: the processes that own windows on the desktop, their
// on-screen windows with level and bounds, and pictures of windows or desktop rectangles. They
// talk to a WindowServerMBS; by default the X11 one (a display connection of its own), which tests
// replace with a fake.
//
// Coordinates are those of the desktop frame (platform/screen.h): the main screen's top-left is
// 0,0. Levels: 0 ordinary windows (normal, dialog, utility or untyped), 101 open menus (the root's
// mapped override-redirect children but tooltips, notifications and drag icons, whatever else
// their type), kDesktopLevel for the desktop, other values for docks, tooltips and the like. The desktop belongs to a process named "Finder"
// listed last: it holds the desktop-typed windows, or the root window when there is none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// The two desktop levels (as signed 32-bit values).
constexpr std::int32_t kDesktopLevel = static_cast<std::int32_t>(0x80000015u);
constexpr std::int32_t kDesktopIconLevel = static_cast<std::int32_t>(0x8000002Du);
constexpr std::int32_t kMenuLevel = 101;
// The process id given to windows that name no process, and to the desktop's own process.
constexpr std::int32_t kUnnamedProcessID = 0x7FFFFFFE;
constexpr std::int32_t kDesktopProcessID = 0x7FFFFFFF;
// The pixels one capture may request in all (about 256 MB of pictures); requests past it give
// no picture.
constexpr std::int64_t kCapturePixelBudget = std::int64_t(1) << 26;

struct ServerProcess {
  std::int32_t pid = 0;
  std::string name;
};

struct ServerWindow {
  std::int32_t handle = 0;
  double left = 0, top = 0, width = 0, height = 0;
  float alpha = 1;
  std::int32_t level = 0;
};

class WindowServerMBS {
 public:
  virtual ~WindowServerMBS() = default;
  // The processes that own on-screen windows, in the order of their lowest window.
  virtual std::vector<ServerProcess> Processes() = 0;
  // The process's on-screen windows, lowest first; false when there is no such process.
  virtual bool OnScreenWindows(std::int32_t pid, std::vector<ServerWindow>& windows) = 0;
  // The window's values now; false when it is gone.
  virtual bool WindowInfo(std::int32_t handle, ServerWindow& window) = 0;
  // A picture as CGWindowMBS::CreateWindowListImage describes it, or nullptr.
  virtual PicturePtr WindowListImage(double left, double top, double width, double height,
                                     int listOption, std::int32_t window, int imageOption) = 0;
  // Starts a new capture: the pixel budget is full again, and until EndCapture every walk over
  // the processes sees one listing of the windows.
  virtual void BeginCapture() {}
  virtual void EndCapture() {}
};

// The window server the classes below use: the one installed, else the X11 one.
WindowServerMBS& CurrentWindowServerMBS();
// The same, shared: a capture that gives way between its steps holds it, so that a server replaced
// meanwhile lives until the capture is through.
std::shared_ptr<WindowServerMBS> SharedWindowServerMBS();
// Tests: installs a window server (nullptr goes back to the X11 one).
void SetWindowServerMBS(std::shared_ptr<WindowServerMBS> server);
// The X11 window server on a display connection of its own (nullptr-safe: with no display every
// call finds nothing and the first call logs it once).
std::shared_ptr<WindowServerMBS> NewX11WindowServerMBS();

class CGSWindowMBS {
 public:
  explicit CGSWindowMBS(const ServerWindow& w) : mWindow(w) {}
  std::int32_t Handle() const { return mWindow.handle; }
  // The window server's values now (those of the listing when it is gone).
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  float Alpha() const;
  std::int32_t Level() const { return mWindow.level; }
  // All of the above now, in one question to the window server.
  ServerWindow Now() const;

 private:
  ServerWindow mWindow;
};
using CGSWindowPtr = std::shared_ptr<CGSWindowMBS>;

class CGSWindowListMBS {
 public:
  explicit CGSWindowListMBS(std::vector<ServerWindow> windows) : mWindows(std::move(windows)) {}
  int Count() const { return static_cast<int>(mWindows.size()); }
  // nullptr outside 0 to Count() - 1.
  CGSWindowPtr Item(int index) const;

 private:
  std::vector<ServerWindow> mWindows;
};

class CGSConnectionMBS {
 public:
  // nullptr for a process id of 0 or less or one that owns no on-screen window.
  std::shared_ptr<CGSWindowListMBS> GetOnScreenWindowListForProcess(std::int32_t pid);
};

class ProcessMBS {
 public:
  // A snapshot of the processes taken by GetFirstProcess.
  bool GetFirstProcess();
  bool GetNextProcess();
  std::string Name() const;
  std::int32_t ProcessID() const;

 private:
  std::vector<ServerProcess> mList;
  size_t mAt = 0;
};

namespace CGWindowMBS {
// List options: 0 all windows; 4 the windows below `window`; 8 `window` alone; 12 both; 16 every
// window but the desktop's. Image options: 0 with frame and shadow, 1 the bounds alone (the same on
// X11: frames are part of the bounds and there are no shadows). A rectangle of width or height 0
// stands for the chosen windows' bounds. Parts no window covers are transparent.
PicturePtr CreateWindowListImage(double left, double top, double width, double height,
                                 int listOption, std::int32_t window, int imageOption);
}  // namespace CGWindowMBS

}  // namespace plugins
