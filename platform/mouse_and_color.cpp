/*
 * Gives the pointer position relative to the desktop origin, runs the modal colour picker unless a
 * chooser set for tests stands in for it, and swaps wheel axes.
 */
#include "platform/mouse_and_color.h"

#include <QColor>
#include <QColorDialog>
#include <QCursor>

#include <utility>

#include "platform/screen.h"

namespace platform {

namespace {
// Built on the first call and returned by reference, so SetSelectColorChooser replaces the
// function SelectColor then finds; an empty one means the real picker.
std::function<bool(Color&, const std::string&)>& Chooser() {
  static std::function<bool(Color&, const std::string&)> chooser;
  return chooser;
}
}  // namespace

int MouseX() {
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  return QCursor::pos().x() - ox;
}

int MouseY() {
  int ox = 0, oy = 0;
  DesktopOrigin(ox, oy);
  return QCursor::pos().y() - oy;
}

bool SelectColor(Color& color, const std::string& prompt) {
  if (Chooser()) return Chooser()(color, prompt);
  const QColor start(ColorRed(color), ColorGreen(color), ColorBlue(color));
  const QColor chosen = QColorDialog::getColor(start, nullptr, QString::fromStdString(prompt));
  // Qt reports a cancelled picker as an invalid colour.
  if (!chosen.isValid()) return false;
  color = RGB(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

void SetSelectColorChooser(std::function<bool(Color&, const std::string&)> chooser) {
  Chooser() = std::move(chooser);
}

}  // namespace platform

namespace platform {
void UnswapAltWheel(int& deltaX, int& deltaY) { std::swap(deltaX, deltaY); }
}  // namespace platform
