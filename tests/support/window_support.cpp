#include "tests/support/window_support.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window_qt.h"
#include "tests/support/test_support.h"

namespace windowtest {
namespace {

// Runs a command while the event loop goes on (the window must keep painting and answering).
int RunCommand(const std::string& cmd, std::string* out = nullptr) {
  std::string text;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int rc = pclose(p);
  if (out) *out = text;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

void Xdo(const std::string& args) {
  std::string out;
  int rc = RunCommand("xdotool " + args, &out);
  EXPECT_EQ(rc, 0) << "xdotool " << args << ": " << out;
  testsupport::Settle(30);
}

// No --sync: it waits for a motion that never comes when the pointer is there already. The server
// keeps the order of the fake events, so a press that follows lands at the new place.
void MoveTo(int x, int y) { Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
void MoveTo(const platform::Window& w, int x, int y) { MoveTo(w.Left() + x, w.Top() + y); }
void Press(int button) { Xdo("mousedown " + std::to_string(button)); }
void Release(int button) { Xdo("mouseup " + std::to_string(button)); }

void ShowAndWait(platform::Window& w) {
  w.Show();
  QWidget* widget = platform::WindowWidget(w);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    return widget->windowHandle() && widget->windowHandle()->isExposed() && widget->isActiveWindow();
  }, 30000)) << "the window never came up";
  testsupport::Settle(150);
}

std::string ScreenPixel(int x, int y) {
  std::string out;
  int rc = RunCommand("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " +repage -depth 8 txt:-",
                      &out);
  EXPECT_EQ(rc, 0) << "import: " << out;
  auto hash = out.rfind('#');
  return hash == std::string::npos ? std::string() : out.substr(hash, 7);
}

std::string WindowPixel(const platform::Window& w, int x, int y) {
  return ScreenPixel(w.Left() + x, w.Top() + y);
}

void CaptureWindow(const platform::Window& w, int x, int y, int width, int height, const std::string& png) {
  std::string out;
  int rc = RunCommand("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                          std::to_string(w.Left() + x) + "+" + std::to_string(w.Top() + y) +
                          " +repage -depth 8 png24:" + png,
                      &out);
  EXPECT_EQ(rc, 0) << "import: " << out;
}

long DifferingPixels(const std::string& a, const std::string& b) {
  std::string out;
  // compare prints the count on standard error and exits 1 when pictures differ, 2 on trouble.
  int rc = RunCommand("compare -metric AE " + a + " " + b + " null:", &out);
  if (rc != 0 && rc != 1) return -1;
  return std::strtol(out.c_str(), nullptr, 10);
}

unsigned long WindowId(const platform::Window& w) { return platform::WindowWidget(w)->winId(); }

platform::PicturePtr Solid(int w, int h, platform::Color c) {
  auto p = platform::Picture::New(w, h);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

}  // namespace windowtest
