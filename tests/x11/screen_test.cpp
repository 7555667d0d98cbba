// Screen bounds against the X server's own report of the display size.
#include <QProcess>
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "tests/support/test_support.h"

// Asks xdotool for the display geometry and checks that screen 0 starts at the origin with that
// same width and height, so the test holds whatever size the virtual display was given.
TEST(Screen, MainScreenHasTheSizeTheXServerReports) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  QProcess p;
  p.start("xdotool", {"getdisplaygeometry"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QStringList wh = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
  ASSERT_EQ(wh.size(), 2);
  ASSERT_GE(platform::ScreenCount(), 1);
  platform::Screen s(0);
  EXPECT_EQ(s.Left(), 0);
  EXPECT_EQ(s.Top(), 0);
  EXPECT_EQ(s.Width(), wh[0].trimmed().toInt());
  EXPECT_EQ(s.Height(), wh[1].trimmed().toInt());
}
