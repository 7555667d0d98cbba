// A message box of a short message, as the window manager frames it: its title is drawn whole, as
// wide as the same title on a wide window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

#include "platform/message_dialog.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;

// The width of the title text in the frame of the window (its title bar with the title, against
// the same bar with a blank title; the bounding box of what differs, by ImageMagick).
int TitleWidth(QWidget& w, const std::string& dir) {
  const std::string id = std::to_string(w.winId());
  int left = 0, right = 0, top = 0, bottom = 0;
  const std::string extents = ShellOutput("xprop -id " + id + " _NET_FRAME_EXTENTS");
  if (std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
    return -1;
  const std::string info = ShellOutput("xwininfo -id " + id);
  auto field = [&](const std::string& name) {
    auto at = info.find(name + ":");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
  };
  const std::string crop = std::to_string(field("Width") + left + right) + "x" + std::to_string(top) + "+" +
                           std::to_string(field("Absolute upper-left X") - left) + "+" +
                           std::to_string(field("Absolute upper-left Y") - top);
  const QString title = w.windowTitle();
  ShellOutput("import -window root -crop " + crop + " +repage png24:" + dir + "/titled.png");
  w.setWindowTitle(" ");
  Settle(400);
  ShellOutput("import -window root -crop " + crop + " +repage png24:" + dir + "/blank.png");
  w.setWindowTitle(title);
  Settle(200);
  const std::string box = ShellOutput("convert " + dir + "/titled.png " + dir +
                                      "/blank.png -compose difference -composite -colorspace gray "
                                      "-threshold 10% -format '%@' info:");
  int width = -1, height = 0, x = 0, y = 0;
  std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y);
  return width;
}

TEST(MessageBox, IsWideEnoughForItsTitle) {
  const std::string dir = testsupport::ScratchDir("message-box");
  const QString before = QApplication::applicationDisplayName();
  QApplication::setApplicationDisplayName("SnapquilVaxil");
  windowtest::MoveTo(5, 790);  // no frame button lit up under the pointer

  QWidget wide;
  wide.setWindowTitle(QApplication::applicationDisplayName());
  wide.resize(700, 120);
  wide.show();
  ASSERT_TRUE(testsupport::WaitFor([&] { return wide.isActiveWindow(); }, 10000));
  Settle(300);
  const int want = TitleWidth(wide, dir);
  wide.close();
  Settle(200);
  ASSERT_GT(want, 20);

  // The box's title is the program's name; measured while it is up, then closed.
  int got = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isActiveWindow()) return;
    poll.stop();
    Settle(300);
    got = TitleWidth(*box, dir);
    box->accept();
  });
  poll.start(50);
  platform::MsgBox("Names overlap...");
  QApplication::setApplicationDisplayName(before);
  EXPECT_NEAR(got, want, 2);
}

}  // namespace
