/*
 * Translates the toolkit's screen rectangles into the desktop frame by subtracting the main
 * screen's top-left. Screens fixes the order, main screen first, that ScreenCount, DesktopOrigin
 * and the Screen constructor share; DesktopFrame does the same arithmetic on plain rectangles.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

#include "platform/exceptions.h"
#include "platform/window_qt.h"

namespace platform {
namespace {

std::vector<QScreen*> Screens() {
  std::vector<QScreen*> list;
  // Without a GUI application there are no screens to ask for, so the count is 0 and the origin
  // stays 0,0.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return list;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) list.push_back(primary);
  for (QScreen* s : QGuiApplication::screens()) {
    if (s != primary) list.push_back(s);
  }
  return list;
}

}  // namespace

std::vector<ScreenBounds> DesktopFrame(const std::vector<ScreenBounds>& native, int primary) {
  std::vector<ScreenBounds> out;
  if (primary < 0 || primary >= static_cast<int>(native.size())) return out;
  const int ox = native[static_cast<size_t>(primary)].left, oy = native[static_cast<size_t>(primary)].top;
  // With the main screen at 1920,0, one at 0,0 moves to -1920,0; sizes are kept.
  auto moved = [&](ScreenBounds b) {
    b.left -= ox;
    b.top -= oy;
    return b;
  };
  out.push_back(moved(native[static_cast<size_t>(primary)]));
  for (int i = 0; i < static_cast<int>(native.size()); ++i)
    if (i != primary) out.push_back(moved(native[static_cast<size_t>(i)]));
  return out;
}

void DesktopOrigin(int& x, int& y) {
  x = y = 0;
  std::vector<QScreen*> list = Screens();
  if (list.empty()) return;
  x = list[0]->geometry().x();
  y = list[0]->geometry().y();
}

int ScreenCount() { return static_cast<int>(Screens().size()); }

Screen::Screen(int index) {
  std::vector<QScreen*> list = Screens();
  if (index < 0 || index >= static_cast<int>(list.size())) throw OutOfBoundsException();
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  QRect g = list[index]->geometry().translated(-ox, -oy);
  // The work area moves by the same offset as the bounds, so the two stay comparable.
  QRect a = WorkAreaOf(list[index]).translated(-ox, -oy);
  mLeft = g.x();
  mTop = g.y();
  mWidth = g.width();
  mHeight = g.height();
  mAvailableLeft = a.x();
  mAvailableTop = a.y();
  mAvailableWidth = a.width();
  mAvailableHeight = a.height();
}

}  // namespace platform
