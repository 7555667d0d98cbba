// Every window the program opens lies on the screen as a user sees it, on openbox with a panel at
// the top of the screen that reserves its strip (trayer): the window's whole frame, as the window
// manager draws it (the client's place from xwininfo, the frame's extents from
// _NET_FRAME_EXTENTS), lies inside the work area (_NET_WORKAREA), and a click on its close box
// closes it.
#include <gtest/gtest.h>

#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "platform/window.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"
#include "statusitem/prefer_win.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "web/google_translate.h"
#include "web/oauth_win.h"
#include "web/tweet_win.h"
#include "web/twitter_oauth.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << b.width << "x" << b.height << "+" << b.left << "+" << b.top;
}

// The numbers of a command's output, in order.
std::vector<long> Numbers(const std::string& cmd) {
  std::string text = ShellOutput(cmd);
  for (char& c : text)
    if (c == ',' || c == '=') c = ' ';
  std::istringstream in(text);
  std::vector<long> out;
  std::string word;
  while (in >> word) {
    try {
      size_t used = 0;
      const long v = std::stol(word, &used);
      if (used == word.size()) out.push_back(v);
    } catch (...) {
    }
  }
  return out;
}

// The work area of the first desktop, as the window manager publishes it.
Box WorkArea() {
  const std::vector<long> n = Numbers("xprop -root -notype _NET_WORKAREA");
  if (n.size() < 4) return {};
  return {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3])};
}

// The client area of a window on the root, from xwininfo.
Box ClientBox(unsigned long id) {
  const std::string info = ShellOutput("xwininfo -id " + std::to_string(id));
  auto field = [&](const std::string& name) {
    const auto at = info.find(name);
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
  };
  return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
}

// left, right, top, bottom of the frame around the window; empty while it has none.
std::vector<long> Extents(unsigned long id) {
  return Numbers("xprop -notype -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
}

Box FrameBox(const Box& client, const std::vector<long>& e) {
  return {client.left - static_cast<int>(e[0]), client.top - static_cast<int>(e[2]),
          client.width + static_cast<int>(e[0] + e[1]), client.height + static_cast<int>(e[2] + e[3])};
}

// A panel as a desktop has one: trayer at the top right, its strip reserved (a partial strut).
class Panel {
 public:
  Panel() {
    mPid = fork();
    if (mPid == 0) {
      execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
             "--heighttype", "pixel", "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true",
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Panel() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  // True once the window manager has taken the panel's strip out of the work area.
  bool Reserved() {
    return WaitFor([] { return WorkArea().top == 24; }, 20000);
  }

 private:
  pid_t mPid = -1;
};

// Where a window is expected besides inside the work area.
enum class Where {
  Placed,       // where the window manager put it
  Kept,         // at the position given, which fits
  BottomRight,  // moved the least way in from a position past the bottom right corner
  Fills,        // maximised inside the work area: the frame is the work area
  TopLeft,      // maximised inside the work area, then shrunk to its picture
};

struct Row {
  const char* what;
  // Opens the window the way the program does; a modal one is left for the test to show.
  std::function<platform::Window*()> open;
  bool modal;
  Where where;
  int left = 0, top = 0;  // the position given (Kept and BottomRight)
};

class WindowFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(std::system("command -v trayer xprop xwininfo xdotool >/dev/null"), 0)
        << "trayer, xprop (x11-utils), xwininfo or xdotool is missing (scripts/install-deps.sh installs them)";
    sPanel = std::make_unique<Panel>();
  }
  static void TearDownTestSuite() { sPanel.reset(); }

  void SetUp() override {
    ASSERT_TRUE(testsupport::OnXDisplay());
    ASSERT_TRUE(sPanel->Reserved()) << "the panel's strip is not taken out of the work area";
    mHome = testsupport::ScratchDir("frames");
    mConfig.emplace("XDG_CONFIG_HOME", mHome);
    SnapquilModule::ResetState();
    ScreenShotModule::SetShutterRecorder([] {});
    // The sign-in page comes from a port where nothing listens: the window shows, no page loads.
    TwitterOAuth::gTwitter_Api_Url = "http://127.0.0.1:9";
  }
  void TearDown() override {
    ScreenShotModule::ResetForTests();
    ScreenShotModule::SetShutterRecorder(nullptr);
    SnapquilModule::ResetState();
    mOther.reset();
  }

  // A shot through the countdown, and the result window it opens.
  static platform::Window* Shoot(int mode) {
    ScreenShotModule::DoStartScreenShot(mode, 1);
    if (!WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 15000)) return nullptr;
    CGSResWin* result = nullptr;
    WaitFor([&] { return (result = dynamic_cast<CGSResWin*>(platform::Window::Active())) != nullptr; }, 5000);
    return result;
  }

  // Waits until the window is framed and has come to rest, then checks its frame and closes it
  // by its close box.
  void Check(const Row& row, platform::Window& w) {
    SCOPED_TRACE(row.what);
    const unsigned long id = windowtest::WindowId(w);
    ASSERT_TRUE(WaitFor([&] { return windowtest::Viewable(w) && Extents(id).size() == 4; }, 20000))
        << "the window was never framed";
    Box client = ClientBox(id);
    for (int i = 0; i < 20; ++i) {
      Settle(150);
      const Box now = ClientBox(id);
      if (now.left == client.left && now.top == client.top && now.width == client.width &&
          now.height == client.height)
        break;
      client = now;
    }
    const std::vector<long> e = Extents(id);
    ASSERT_EQ(e.size(), 4u);
    const Box frame = FrameBox(client, e);
    const Box work = WorkArea();
    EXPECT_GE(frame.left, work.left) << "frame " << frame << ", work area " << work;
    EXPECT_GE(frame.top, work.top) << "frame " << frame << ", work area " << work;
    EXPECT_LE(frame.Right(), work.Right()) << "frame " << frame << ", work area " << work;
    EXPECT_LE(frame.Bottom(), work.Bottom()) << "frame " << frame << ", work area " << work;
    switch (row.where) {
      case Where::Placed:
        break;
      case Where::Kept:
        EXPECT_EQ(client.left, row.left);
        EXPECT_EQ(client.top, row.top);
        break;
      case Where::BottomRight:
        EXPECT_EQ(frame.Right(), work.Right()) << "frame " << frame;
        EXPECT_EQ(frame.Bottom(), work.Bottom()) << "frame " << frame;
        break;
      case Where::Fills:
        EXPECT_EQ(frame.left, work.left) << "frame " << frame;
        EXPECT_EQ(frame.top, work.top) << "frame " << frame;
        EXPECT_EQ(frame.width, work.width) << "frame " << frame;
        EXPECT_EQ(frame.height, work.height) << "frame " << frame;
        break;
      case Where::TopLeft:
        EXPECT_EQ(frame.left, work.left) << "frame " << frame;
        EXPECT_EQ(frame.top, work.top) << "frame " << frame;
        EXPECT_LT(frame.width, work.width) << "frame " << frame;
        break;
    }
    // openbox's close box is the rightmost button of the title bar (inside the frame's border,
    // as wide as the left extent), about as wide as the bar is high.
    const int border = static_cast<int>(e[0]), bar = static_cast<int>(e[2]) - border;
    windowtest::MoveTo(frame.Right() - border - bar / 2, frame.top + border + bar / 2);
    windowtest::Xdo("click 1");
    EXPECT_TRUE(WaitFor([&] { return w.IsClosed() && !windowtest::Viewable(w); }, 5000))
        << "a click on the close box left the window open";
  }

  void Run(const Row& row) {
    platform::Window* w = row.open();
    ASSERT_NE(w, nullptr) << row.what << ": no window opened";
    if (!row.modal) {
      Check(row, *w);
    } else {
      bool checked = false;
      QTimer::singleShot(0, [&] {
        Check(row, *w);
        checked = true;
        if (!w->IsClosed()) w->Close();
      });
      w->ShowModal();
      EXPECT_TRUE(checked);
    }
    Settle(300);
  }

  static std::unique_ptr<Panel> sPanel;
  std::string mHome;
  std::optional<testsupport::ScopedEnv> mConfig;
  std::unique_ptr<platform::Window> mOther;
};

std::unique_ptr<Panel> WindowFrames::sPanel;

TEST_F(WindowFrames, EveryWindowOpensInsideTheWorkArea) {
  // The translation window goes to the main window's corner plus 240 (a main window at 425,219
  // puts it at 665,459), shown first and then moved.
  auto translation = [](int left, int top) {
    return [left, top]() -> platform::Window* {
      auto& w = GoogleTransWin::Get();
      w.Show();
      w.SetLeft(left);
      w.SetTop(top);
      return &w;
    };
  };
  const Row rows[] = {
      {"full-screen shot", [] { return Shoot(2); }, false, Where::Fills},
      {"window shot",
       [this] {
         // A window of another kind to shoot.
         mOther = std::make_unique<platform::Window>();
         mOther->SetBounds(300, 300, 200, 150);
         windowtest::ShowAndWait(*mOther);
         return Shoot(0);
       },
       false, Where::TopLeft},
      {"compose window",
       [] {
         TweetWin& w = TweetWin::Get();
         w.SetTweetData("A text to post", nullptr, "", "");
         return static_cast<platform::Window*>(&w);
       },
       false, Where::Placed},
      {"sign-in window",
       [] {
         OAuthWin& w = OAuthWin::Get();
         w.RequestTolken();
         return static_cast<platform::Window*>(&w);
       },
       false, Where::Placed},
      {"translation window past the corner", translation(665, 459), false, Where::BottomRight, 665, 459},
      {"translation window that fits", translation(300, 200), false, Where::Kept, 300, 200},
      {"preferences", [] { return static_cast<platform::Window*>(&PreferWin::Get()); }, true, Where::Placed},
  };
  for (const Row& row : rows) Run(row);
}

}  // namespace
