// The virtual display the tests run on: windows really reach the X server, and a tray host is there.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_support.h"

namespace {

// Runs the event loop until cond holds or the (generous) deadline passes.
using testsupport::WaitFor;

// The colour at a screen point, read by ImageMagick from the root window: an X client that is not Qt.
QString RootPixelByImport(QPoint p) {
  QProcess proc;
  proc.start("import", {"-window", "root", "-crop", QString("1x1+%1+%2").arg(p.x()).arg(p.y()), "+repage",
                        "-depth", "8", "txt:-"});
  if (!proc.waitForFinished(30000)) return {};
  // Last line looks like: "0,0: (255,0,0)  #FF0000  red"
  const QString out = QString::fromUtf8(proc.readAllStandardOutput());
  const int hash = out.lastIndexOf('#');
  return hash < 0 ? QString() : out.mid(hash, 7).toUpper();
}

TEST(Display, ShownWidgetReachesTheServerInItsColour) {
  ASSERT_TRUE(testsupport::OnXDisplay());

  const QColor colour(0x20, 0xb0, 0x60);
  QWidget w;
  w.setWindowFlag(Qt::FramelessWindowHint);
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, colour);
  w.setPalette(pal);
  w.setAutoFillBackground(true);
  w.setGeometry(120, 140, 200, 150);
  w.show();
  ASSERT_TRUE(WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }))
      << "window never exposed";

  const QPoint origin = w.mapToGlobal(QPoint(0, 0));
  const QPoint centre = origin + QPoint(100, 75);
  QScreen* screen = QGuiApplication::primaryScreen();
  // Window 0 is the root window: this reads what the server shows, not our own backing store.
  auto grabbed = [&] {
    QImage img = screen->grabWindow(0, origin.x(), origin.y(), 200, 150).toImage();
    for (QPoint p : {QPoint(2, 2), QPoint(100, 75), QPoint(197, 147)})
      if (img.isNull() || img.pixelColor(p).rgb() != colour.rgb()) return false;
    return true;
  };
  EXPECT_TRUE(WaitFor(grabbed)) << "the screen never showed the widget's colour";

  if (!QStandardPaths::findExecutable("import").isEmpty()) {
    EXPECT_EQ(RootPixelByImport(centre), colour.name().toUpper());
  }

  // Once hidden, the spot shows the root window again.
  w.hide();
  EXPECT_TRUE(WaitFor([&] {
    return screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixelColor(0, 0).rgb() != colour.rgb();
  }));
}

TEST(Display, TrayHostIsThereAndAnIconDocks) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  EXPECT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "no tray host";

  QPixmap pm(22, 22);
  pm.fill(Qt::red);
  QSystemTrayIcon icon{QIcon(pm)};
  icon.show();
  // The test display's tray host is a 200x24 panel at the top right of the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect panel(screen.right() - 199, 0, 200, 24);
  EXPECT_TRUE(WaitFor([&] { return !icon.geometry().isEmpty() && panel.contains(icon.geometry().center()); }))
      << "the icon never docked; it sits at " << icon.geometry().x() << "," << icon.geometry().y();
}

}  // namespace
