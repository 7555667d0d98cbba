#include "platform/fonts_qt.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace platform {

const char* const kSystemFontFamily = "DejaVu Sans";

QFont PlatformFont(const std::string& family, double pixelSize, bool bold, bool italic) {
  QFont f;
  if (family.empty() || family == "System") {
    f = QFont(QString::fromLatin1(kSystemFontFamily));
    f.setStyleHint(QFont::SansSerif);
  } else {
    f = QFont(QString::fromStdString(family));
  }
  const double size = pixelSize > 0 ? pixelSize : QFontInfo(QGuiApplication::font()).pixelSize();
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

}  // namespace platform
