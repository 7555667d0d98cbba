/*
 * Turns a family, pixel size and style into a QFont, calling MakeFont only when a request differs
 * from the previous one.
 */
#include "platform/fonts_qt.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

const char* const kSystemFontFamily = "DejaVu Sans";

namespace {
QFont MakeFont(const std::string& family, double pixelSize, bool bold, bool italic) {
  QFont f;
  if (family.empty() || family == "System") {
    f = QFont(QString::fromLatin1(kSystemFontFamily));
    // Steers Qt's matching to another sans-serif if the pinned family is missing.
    f.setStyleHint(QFont::SansSerif);
  } else {
    f = QFont(QString::fromStdString(family));
  }
  const double size = pixelSize > 0 ? pixelSize : QFontInfo(QGuiApplication::font()).pixelSize();
  // QFont needs whole pixels above zero: 12.5 becomes 13; 0.3 rounds to 0 and is raised to 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}
}  // namespace

QFont PlatformFont(const std::string& family, double pixelSize, bool bold, bool italic) {
  // Text is drawn cell by cell and frame by frame: the last font asked for is kept.
  static std::string lastFamily;
  // No appSize is negative, so -1 makes the first call build a font.
  static double lastSize = -1, lastAppSize = -1;
  static bool lastBold = false, lastItalic = false;
  static QFont last;
  // Stays 0 for explicit sizes, so a changed application font size rebuilds only fonts that depend
  // on it.
  const double appSize = pixelSize > 0 ? 0 : QFontInfo(QGuiApplication::font()).pixelSize();
  if (pixelSize != lastSize || bold != lastBold || italic != lastItalic || family != lastFamily ||
      appSize != lastAppSize) {
    last = MakeFont(family, pixelSize, bold, italic);
    lastFamily = family;
    lastSize = pixelSize;
    lastAppSize = appSize;
    lastBold = bold;
    lastItalic = italic;
  }
  return last;
}

}  // namespace platform
