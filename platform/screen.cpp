#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

#include "platform/exceptions.h"

namespace platform {
namespace {

std::vector<QScreen*> Screens() {
  std::vector<QScreen*> list;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return list;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) list.push_back(primary);
  for (QScreen* s : QGuiApplication::screens()) {
    if (s != primary) list.push_back(s);
  }
  return list;
}

}  // namespace

int ScreenCount() { return static_cast<int>(Screens().size()); }

Screen::Screen(int index) {
  std::vector<QScreen*> list = Screens();
  if (index < 0 || index >= static_cast<int>(list.size())) throw OutOfBoundsException();
  QRect g = list[index]->geometry();
  QRect a = list[index]->availableGeometry();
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
