// The clip menu on a real display with a window manager: a right-click opens it at the pointer,
// keys choose its entries, other X clients read the clipboard, and the paste key reaches another
// program's global shortcut.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "sync/group_message.h"
#include "link/activation.h"
#include "link/link_objects.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/commands/command_line.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
using testsupport::WaitFor;
namespace wt = windowtest;

// Runs a command while the event loop goes on (the command may ask this process for the
// clipboard); its standard output.
std::string RunAlongside(const std::string& cmd, int ms = 10000) {
  QProcess p;
  p.start("/bin/sh", {"-c", QString::fromStdString(cmd)});
  EXPECT_TRUE(p.waitForStarted(5000)) << cmd;
  EXPECT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) << cmd;
  return p.readAllStandardOutput().toStdString();
}

class CommandWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    gPlaySound = false;
    gClipCheck = true;
    mConfig = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", testsupport::ScratchDir("cmdwin"));
    mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
    gData = {std::make_shared<DataClass>(DataValue(std::string("first clip text")), "", "", "", "", ""),
             std::make_shared<DataClass>(DataValue(std::string("second clip")), "", "", "", "", "")};
    win = &SyncWin::Get();
    StopCheckTimer();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    wt::ShowAndWait(*win);
    // The clipboard watcher as the program runs it.
    gClipboardTimer = std::make_shared<ClipboardTimer>();
    gClipboardTimer->SetPeriod(700);
    gClipboardTimer->SetMode(platform::Timer::ModeMultiple);
  }
  void TearDown() override {
    if (gClipboardTimer) gClipboardTimer->SetMode(platform::Timer::ModeOff);
    gClipboardTimer.reset();
    platform::MessageDialog::SetTestResponder([](const platform::MessageDialog&) {
      return platform::MessageDialog::CancelChosen;
    });
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(50);
    platform::MessageDialog::SetTestResponder({});
    mLogSink.reset();
  }
  // Screen point of a point in the clip list.
  int ListX(int x) const { return win->Left() + win->ListD->Left() + x; }
  int ListY(int y) const { return win->Top() + win->ListD->Top() + y; }

  SyncWin* win = nullptr;
  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;

 private:
  std::unique_ptr<testsupport::ScopedEnv> mConfig;
};

TEST_F(CommandWindows, RightClickOpensTheMenuAtThePointerAndKeysCopy) {
  const auto first = gData[0], second = gData[1];
  const int x = ListX(60), y = ListY(12);
  wt::MoveTo(x, y);
  Settle(200);
  const std::string before = testsupport::ScratchDir("shots") + "/before.png";
  const std::string during = testsupport::ScratchDir("shots") + "/during.png";
  testsupport::ShellOutput("import -window root -crop 120x120+" + std::to_string(x) + "+" + std::to_string(y) +
                           " " + before);

  // While the menu is open (its own event loop runs), look at it, then choose "Copy" by keys.
  QPoint menuAt(-1, -1), pointer;
  bool looked = false;
  QTimer::singleShot(1200, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) menuAt = popup->geometry().topLeft();
    pointer = QCursor::pos();
    testsupport::ShellOutput("import -window root -crop 120x120+" + std::to_string(x) + "+" + std::to_string(y) +
                             " " + during);
    looked = true;
    testsupport::ShellOutput("xdotool key Down Down Return");
  });
  wt::Xdo("click 3");
  ASSERT_TRUE(WaitFor([&] { return looked && win->mClipMyData != nullptr; }, 15000));
  EXPECT_EQ(win->mSelListIndex, 0);
  EXPECT_EQ(pointer, QPoint(x, y));
  EXPECT_LE((menuAt - QPoint(x, y)).manhattanLength(), 2) << menuAt.x() << "," << menuAt.y();
  EXPECT_GT(wt::DifferingPixels(before, during), 2000);  // the menu is drawn there

  // Other programs see the text and our private flavour, and read the text.
  const std::string targets = RunAlongside("xclip -selection clipboard -t TARGETS -o");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_NE(targets.find(platform::ClipboardFlavourMime("MyCp")), std::string::npos) << targets;
  EXPECT_EQ(RunAlongside("xclip -selection clipboard -o"), "first clip text");
  // The watcher takes no clip of the program's own copy.
  Settle(1500);
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(gData[0], first);
  EXPECT_EQ(gData[1], second);
}

TEST_F(CommandWindows, PasteToAnotherProgramPressesTheDefaultKeysOnce) {
  const auto first = gData[0];
  QProcess grabber;
  grabber.start(QString(SNAPQUIL_BINARY_DIR) + "/tests/snapquil_key_grabber", {"5"});
  ASSERT_TRUE(grabber.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return grabber.canReadLine(); }, 10000));
  ASSERT_EQ(grabber.readLine().trimmed().toStdString(), "ready");

  // The settings' defaults: Command-Control-V.
  gEvernotePasteKeyCharcode = 118;
  gEvernotePasteKeyCommand = gEvernotePasteKeyControl = true;
  gEvernotePasteKeyOption = gEvernotePasteKeyShift = false;
  win->mSelListIndex = 1;
  win->DoDataToEvernote(1);
  ASSERT_TRUE(WaitFor([&] { return grabber.state() == QProcess::NotRunning; }, 15000));
  const std::string out = grabber.readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("text: second clip\n"), std::string::npos) << out;
  EXPECT_NE(out.find("presses 1\n"), std::string::npos) << out;
  // The clip on the clipboard is not taken back as a new clip.
  Settle(1500);
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(gData[0], first);
}

}  // namespace

namespace {

// Show URL and the web search through the desktop's opener: xdg-open with a handler for http,
// https and mailto registered in a scratch home, which logs every address it is given.
TEST_F(CommandWindows, LinksAndSearchOpenThroughTheDesktopHandler) {
  const std::string home = testsupport::ScratchDir("xdghome");
  const std::string logFile = home + "/opened.log";
  testsupport::ScopedEnv h("HOME", home), c("XDG_CONFIG_HOME", home + "/.config"),
      d("XDG_DATA_HOME", home + "/.local/share"), b("BROWSER", std::nullopt), de("XDG_CURRENT_DESKTOP", std::nullopt),
      ds("DESKTOP_SESSION", std::nullopt), dbus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  testsupport::ShellOutput("mkdir -p " + home + "/.local/share/applications " + home + "/.config");
  {
    std::ofstream script(home + "/logger.sh");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << logFile << "\n";
  }
  testsupport::ShellOutput("chmod +x " + home + "/logger.sh");
  std::ofstream(home + "/.local/share/applications/logger.desktop")
      << "[Desktop Entry]\nType=Application\nName=Logger\nExec=" << home << "/logger.sh %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n";
  for (const char* scheme : {"http", "https", "mailto"})
    ASSERT_EQ(std::system(("xdg-mime default logger.desktop x-scheme-handler/" + std::string(scheme)).c_str()), 0)
        << "xdg-utils missing?";

  gData[0]->mData = std::string("see https://a.example/x?u=http://b.example and\r\nmailto:me@example.org httpd");
  win->mSelListIndex = 0;
  platform::MenuItem::SetTestResponder([](const platform::MenuItem& menu) {
    for (int i = 0; i < menu.Count(); ++i)
      if (menu.Item(i)->Text == "Show URL...") return menu.Item(i);
    return platform::MenuItemPtr();
  });
  win->ShowListContextMenu();
  const auto lines = [&] {
    return testsupport::ShellOutput("cat " + logFile + " 2>/dev/null");
  };
  // Each link is handed to its own handler process: they may finish in either order.
  const auto sortedLines = [&] {
    std::vector<std::string> got;
    std::istringstream in(lines());
    for (std::string line; std::getline(in, line);) got.push_back(line);
    std::sort(got.begin(), got.end());
    return got;
  };
  const std::vector<std::string> links = {"https://a.example/x?u=http://b.example", "mailto:me@example.org"};
  EXPECT_TRUE(WaitFor([&] { return sortedLines() == links; }, 10000)) << lines();

  gData[0]->mData = std::string("AT&T #1\nC# 100%");
  platform::MenuItem::SetTestResponder([](const platform::MenuItem& menu) {
    for (int i = 0; i < menu.Count(); ++i)
      if (menu.Item(i)->Text == "Search with Google") return menu.Item(i);
    return platform::MenuItemPtr();
  });
  win->ShowListContextMenu();
  platform::MenuItem::SetTestResponder({});
  const std::string query = "AT%26T%20%231%20C%23%20100%25";
  EXPECT_TRUE(WaitFor([&] { return lines().find("/search?q=" + query + "\n") != std::string::npos; }, 10000))
      << lines();
}

}  // namespace

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the next file dialog showed (its title and the name it offered), answered by typing a
// path and Return, or by Escape when the path is empty.
struct DialogSeen {
  std::string title, name;
  bool seen = false;
};
void AnswerNextDialog(DialogSeen& seen, const std::string& path) {
  auto* timer = new QTimer;
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    seen.title = dialog->windowTitle().toStdString();
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) seen.name = edit->text().toStdString();
    seen.seen = true;
    testsupport::Settle(200);
    if (path.empty()) {
      testsupport::ShellOutput("xdotool key Escape");
    } else {
      testsupport::ShellOutput("xdotool key ctrl+a && xdotool type --delay 2 '" + path + "' && xdotool key Return");
    }
  });
  timer->start();
}

void ChooseOnRow(SyncWin& w, int row, const std::string& caption) {
  w.mSelListIndex = row;
  platform::MenuItem::SetTestResponder([caption](const platform::MenuItem& menu) {
    for (int i = 0; i < menu.Count(); ++i)
      if (menu.Item(i)->Text == caption) return menu.Item(i);
    return platform::MenuItemPtr();
  });
  w.ShowListContextMenu();
  platform::MenuItem::SetTestResponder({});
  // A picture command runs in the line of clip commands: until it is done.
  ASSERT_TRUE(WaitFor([] { return !clip_commands::Busy(); }, 30000));
}

TEST_F(CommandWindows, SaveThroughTheRealDialog) {
  const std::string out = testsupport::ScratchDir("saved");
  const std::string jpeg = testsupport::ShellOutput("convert -size 16x8 xc:orange jpg:- | base64 -w0");
  const std::string gif = testsupport::ShellOutput("convert -size 4x4 xc:red gif:- | base64 -w0");
  ASSERT_FALSE(jpeg.empty()) << "ImageMagick missing?";
  const auto fromBase64 = [](const std::string& b64) {
    return QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString();
  };
  gData = {std::make_shared<DataClass>(DataValue(std::string("line one\r\nline two")), "", "", "", "", ""),
           std::make_shared<DataClass>(DataValue(), fromBase64(jpeg), "", "holiday", "", ""),
           std::make_shared<DataClass>(DataValue(), fromBase64(gif), "", "anim", "", "")};
  SnapquilDataStore(false);
  ASSERT_EQ(gData[1]->mFileType, "JPEG");

  DialogSeen seen;
  AnswerNextDialog(seen, out + "/text.txt");
  ChooseOnRow(*win, 0, "Save...");
  ASSERT_TRUE(seen.seen);
  EXPECT_TRUE(std::regex_match(seen.name, std::regex(R"(\d{8}-\d{6}\.txt)"))) << seen.name;
  EXPECT_EQ(ReadFile(out + "/text.txt"), "line one\r\nline two");
  EXPECT_EQ(testsupport::ShellOutput("printf 'line one\\r\\nline two' | cmp - " + out + "/text.txt && echo same"),
            "same\n");

  seen = {};
  AnswerNextDialog(seen, out + "/photo.jpg");
  ChooseOnRow(*win, 1, "Save...");
  EXPECT_EQ(seen.name, "holiday.jpg");
  EXPECT_EQ(testsupport::ShellOutput("echo " + jpeg + " | base64 -d | cmp - " + out + "/photo.jpg && echo same"),
            "same\n");
  EXPECT_EQ(ReadFile(out + "/photo.jpg"), gData[1]->mStrPic);

  seen = {};
  AnswerNextDialog(seen, out + "/anim.png");
  ChooseOnRow(*win, 2, "Save...");
  EXPECT_EQ(seen.title, "Export");
  EXPECT_EQ(testsupport::ShellOutput("identify -format '%m %wx%h' " + out + "/anim.png"), "PNG 4x4");

  seen = {};
  AnswerNextDialog(seen, out + "/raw.bin");
  win->DoDataSaveRawData(0);
  EXPECT_EQ(seen.name, "Untitled.bin");
  EXPECT_EQ(testsupport::ShellOutput("/usr/bin/python3 -c \"import plistlib, struct; d = open('" + out +
                                     "/raw.bin', 'rb').read(); print(d[:4] == b'\\0HTP', struct.unpack('<I', "
                                     "d[4:8])[0] == len(d) - 8, plistlib.loads(d[8:])['1']['items'][0]['string'].startswith('line one'))\""),
            "True True True\n");
  EXPECT_EQ(ReadFile(out + "/raw.bin"), gData[0]->mRaw);

  // Cancel writes nothing.
  seen = {};
  AnswerNextDialog(seen, "");
  ChooseOnRow(*win, 0, "Save...");
  EXPECT_TRUE(seen.seen);
  EXPECT_EQ(testsupport::ShellOutput("ls " + out + " | wc -l"), "4\n");
}

}  // namespace

namespace {

// "Save raw data..." follows the Shift key as it is held while the menu is built, on single clips.
TEST_F(CommandWindows, ShiftHeldAddsSaveRawDataForSingleClips) {
  gData.push_back(SnapquilModule::CreateSnapquilBindData(
      {std::make_shared<DataClass>(DataValue(std::string("a")), "", "", "", "", ""),
       std::make_shared<DataClass>(DataValue(std::string("b")), "", "", "", "", "")},
      "pair"));
  SnapquilDataStore(false);
  const auto last = [&](int row) {
    win->mSelListIndex = row;
    const auto menu = win->MakeListContextMenu();
    const int n = menu->Count();
    return menu->Item(n - 1)->Text + "|" + (menu->Item(n - 2)->IsSeparator() ? "-" : menu->Item(n - 2)->Text);
  };
  EXPECT_EQ(last(0), "Preferences...|-");
  wt::Xdo("keydown shift");
  Settle(100);
  EXPECT_EQ(last(0), "Save raw data...|-");
  EXPECT_EQ(last(2), "Edit mode|-");  // the group's menu still ends with "Edit mode"
  wt::Xdo("keyup shift");
  Settle(100);
  EXPECT_EQ(last(0), "Preferences...|-");
}

}  // namespace

namespace {

// After another program took the clipboard, Paste makes a plain text clip of what it holds, even
// though the program's own copy is still kept.
TEST_F(CommandWindows, PasteAfterAnotherProgramSetTheClipboard) {
  win->mSelListIndex = 0;
  win->DoListCutCopy(SyncWin::kCopy());
  ASSERT_TRUE(win->mClipMyData);
  // xclip in the foreground (-quiet), so this test owns the process and ends it.
  QProcess other;
  other.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
  ASSERT_TRUE(other.waitForStarted(5000)) << "xclip missing?";
  other.write("typed elsewhere");
  other.closeWriteChannel();
  ASSERT_TRUE(WaitFor([] {
    platform::Clipboard c;
    return c.Text() == "typed elsewhere";
  }, 5000));
  ChooseOnRow(*win, -1, "Paste");
  ASSERT_TRUE(WaitFor([] { return gData.size() == 3 && !AddsPending(); }, 5000));
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "typed elsewhere");
  EXPECT_EQ(gData[0]->mItemCount, 1);
  EXPECT_TRUE(gData[0]->mTitle.empty());
  other.kill();
  other.waitForFinished(3000);
}

}  // namespace

namespace {

// What a user does in the save dialog and in its question before replacing a file, in order.
struct DialogStep {
  enum Kind { Name, Cancel, Yes, No } kind;
  std::string path;  // typed in the name field (Name)
};
struct DialogLog {
  std::string offered;                // the name field when the dialog first came up
  std::vector<std::string> filters;   // the dialog's file types
  std::vector<std::string> questions; // what each question asked
};
// Plays the steps as they become possible: a name typed with Return, or Escape, once the file
// dialog is up; a click on Yes or No once its question is up. The steps not played yet (the
// caller empties it when the command is over, which ends the player).
std::shared_ptr<std::vector<DialogStep>> PlayDialog(DialogLog& log, std::vector<DialogStep> steps) {
  auto* timer = new QTimer;
  timer->setInterval(100);
  auto left = std::make_shared<std::vector<DialogStep>>(std::move(steps));
  QObject::connect(timer, &QTimer::timeout, [timer, &log, left] {
    if (left->empty()) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    const DialogStep step = left->front();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !modal->isActiveWindow()) return;
    const auto xdo = [](const std::string& args) { testsupport::ShellOutput("xdotool " + args); };
    if (step.kind == DialogStep::Yes || step.kind == DialogStep::No) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QAbstractButton* button =
          box ? box->button(step.kind == DialogStep::Yes ? QMessageBox::Yes : QMessageBox::No) : nullptr;
      if (!button) return;
      log.questions.push_back(box->text().toStdString());
      left->erase(left->begin());
      const QPoint at = button->mapToGlobal(button->rect().center());
      xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    if (log.filters.empty()) {
      for (const QString& f : dialog->nameFilters()) log.filters.push_back(f.toStdString());
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) log.offered = edit->text().toStdString();
    }
    left->erase(left->begin());
    if (step.kind == DialogStep::Cancel) {
      xdo("key Escape");
    } else {
      xdo("key ctrl+a");
      xdo("type --delay 2 '" + step.path + "'");
      xdo("key Return");
    }
  });
  timer->start();
  return left;
}

// The name written is the name the user confirmed: a name typed without the type's extension
// gets it, and replacing a file is asked for that final name. GIF clips export as GIF.
TEST_F(CommandWindows, SaveAndExportAskForTheNameWritten) {
  const std::string out = testsupport::ScratchDir("asked");
  const auto fromShell = [](const std::string& cmd) {
    const std::string b64 = testsupport::ShellOutput(cmd + " | base64 -w0");
    return QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString();
  };
  const std::string png = fromShell("convert -size 16x8 xc:blue png:-");
  const std::string gif = fromShell("convert -size 4x4 xc:red gif:-");
  ASSERT_FALSE(png.empty()) << "ImageMagick missing?";
  gData = {std::make_shared<DataClass>(DataValue(), png, "", "shot", "", ""),
           std::make_shared<DataClass>(DataValue(), gif, "", "anim", "", "")};
  SnapquilDataStore(false);
  std::ofstream(out + "/photo.png") << "OLD";
  const std::string ref = testsupport::ScratchDir("asked-ref") + "/clip.png";
  std::ofstream(ref, std::ios::binary) << png;
  const std::string identify = "identify -format '%m %wx%h' ";

  struct Case {
    const char* what;
    int row;
    const char* command;
    std::vector<DialogStep> steps;
    std::string offered;
    std::vector<std::string> questions;
    std::string check, expected;  // a shell command and what it prints afterwards
  };
  const std::vector<Case> cases = {
      {"a PNG clip saved under a name without extension", 0, "Save...", {{DialogStep::Name, out + "/save-jpeg"}},
       "shot.png", {}, "cmp " + ref + " " + out + "/save-jpeg.png && ls " + out + " | grep -c '^save-jpeg$'",
       "0\n"},
      {"export over an existing photo.png, answered No", 0, "Export...",
       {{DialogStep::Name, out + "/photo"}, {DialogStep::No, ""}, {DialogStep::Cancel, ""}}, "shot.png",
       {"photo.png already exists.\nDo you want to replace it?"}, "cat " + out + "/photo.png", "OLD"},
      {"export over an existing photo.png, answered Yes", 0, "Export...",
       {{DialogStep::Name, out + "/photo"}, {DialogStep::Yes, ""}}, "shot.png",
       {"photo.png already exists.\nDo you want to replace it?"}, identify + out + "/photo.png", "PNG 16x8"},
      {"a GIF clip goes to the export, which writes GIF", 1, "Save...", {{DialogStep::Name, out + "/anim"}},
       "anim.gif", {}, identify + out + "/anim.gif", "GIF 4x4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogLog log;
    const auto left = PlayDialog(log, c.steps);
    ChooseOnRow(*win, c.row, c.command);
    EXPECT_TRUE(left->empty()) << left->size() << " steps never came";
    left->clear();
    Settle(300);
    EXPECT_EQ(log.offered, c.offered);
    EXPECT_EQ(log.questions, c.questions);
    EXPECT_EQ(testsupport::ShellOutput(c.check), c.expected);
  }
  // Every file type of the export, GIF among them.
  DialogLog log;
  (void)PlayDialog(log, {{DialogStep::Cancel, ""}});
  ChooseOnRow(*win, 0, "Export...");
  EXPECT_EQ(log.filters, (std::vector<std::string>{"PNG (*.png)", "JPEG (*.jpg *.jpeg)", "GIF (*.gif)", "BMP (*.bmp)",
                                                   "TIFF (*.tif *.tiff)", "PSD (*.psd)"}));
}

}  // namespace
