#include "tests/support/window_support.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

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

// A line from a child's output, the event loop running while none has come; what came so far
// once the output ends or TIMEOUT_MS are up.
std::string LineFrom(FILE* p, int timeoutMs) {
  const int fd = fileno(p);
  std::string line;
  for (int waited = 0; waited < timeoutMs;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) {
      char c;
      if (::read(fd, &c, 1) != 1 || c == '\n') return line;
      line += c;
      continue;
    }
    testsupport::Settle(20);
    waited += 20;
  }
  return line;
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

bool Viewable(const platform::Window& w) {
  return testsupport::ShellOutput("xwininfo -id " + std::to_string(WindowId(w))).find("IsViewable") !=
         std::string::npos;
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

bool DragFromSource(int x, int y, const std::string& items, int toX, int toY) {
  const std::string source = std::string(SNAPQUIL_BINARY_DIR) + "/tests/snapquil_drag_source";
  FILE* p = popen((source + " " + std::to_string(x) + " " + std::to_string(y) + " " + items).c_str(), "r");
  if (!p) return false;
  bool ok = LineFrom(p, 15000) == "ready";
  if (ok) {
    MoveTo(x + 40, y + 40);
    Press();
    testsupport::Settle(300);
    // In steps, so both sides see the drag move in.
    for (int i = 1; i <= 8; ++i) {
      MoveTo(x + 40 + (toX - x - 40) * i / 8, y + 40 + (toY - y - 40) * i / 8);
      testsupport::Settle(80);
    }
    testsupport::Settle(300);
    Release();
    ok = LineFrom(p, 10000) == "done";
    // The drop's data comes from the source, which stays for it a while.
    testsupport::Settle(1500);
  }
  // Until the source has gone (its output ends), with the event loop running: pclose then returns
  // at once instead of holding up this process's loop.
  LineFrom(p, 5000);
  pclose(p);
  return ok;
}

platform::PicturePtr Solid(int w, int h, platform::Color c) {
  auto p = platform::Picture::New(w, h);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

}  // namespace windowtest
