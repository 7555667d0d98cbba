// The status menu as it is built from the program's state (rows, tags, check marks, separators),
// the commands its rows reach, and the login item on the desktop's autostart entries.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_init.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "plugins/login_items_mbs.h"
#include "statusitem/login_item.h"
#include "statusitem/status_item.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"

namespace {

using namespace SnapquilModule;

// One line per row: indentation by depth, then the caption, "#" and the tag, "*" when checked;
// separators as "-".
std::string Rows(const platform::MenuItemPtr& menu, int depth = 0) {
  std::string out;
  for (int i = 0; menu && i < menu->Count(); ++i) {
    auto item = menu->Item(i);
    out += std::string(depth * 2, ' ');
    if (item->IsSeparator()) {
      out += "-\n";
      continue;
    }
    out += item->Text + "#" + item->Tag + (item->Checked ? "*" : "") + "\n";
    out += Rows(item, depth + 1);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int RunTool(const QString& program, const QStringList& args, std::string* out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  p.waitForFinished(30000);
  if (out) *out = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class StatusMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mHome = testsupport::ScratchDir(std::string("tray-") + info->test_suite_name() + "-" + info->name());
    mConfig.emplace("XDG_CONFIG_HOME", mHome);
    ResetState();
    ResetSaveForQuit(true);
    StatusItemModule::gQuitSnapquil = "Quit Snapquil Vaxil 1.0";
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
  }
  void TearDown() override {
    mLogSink.reset();
    std::filesystem::remove_all(mHome);
  }
  std::string Autostart() const { return mHome + "/autostart"; }
  bool Logged(const std::string& text) const {
    for (const auto& l : mLog)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::string mHome;
  std::optional<testsupport::ScopedEnv> mConfig;
  std::vector<std::string> mLog;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

const char* kHead =
    "Show Snapquil Vaxil Window#1\n"
    "Deactivate Sync#2\n"
    "Add to Login Item#71\n"
    "-\n"
    "ScreenShot#\n"
    "  Full#92\n"
    "  Window#90\n"
    "  Menu#93\n"
    "-\n";
const char* kTail =
    "-\n"
    "Preferences...#80\n"
    "-\n"
    "Quit Snapquil Vaxil 1.0#9999\n";

TEST_F(StatusMenu, RowsFollowTheState) {
  struct Case {
    const char* name;
    int mode;
    std::vector<std::string> names, services;
    std::string currentName, currentService;
    bool sound, clipAlways, autoSend;
    std::string middle;  // the rows between the screen shots and the preferences
  };
  const std::vector<Case> cases = {
      {"no device", 0, {}, {}, "", "", true, true, true,
       "Add Device#11\n-\nMode (Sync)#\n  Vaxil Snapquil Sync#61*\n  Vaxil Snapquil App#62\n-\n"
       "Sound#51*\nClip (always)#52*\nAuto send#53*\n"},
      {"three devices, one current; the same name with another service is not checked", 0,
       {"Desk", "Phone", "Desk"}, {"s1", "s2", "s3"}, "Desk", "s3", false, false, false,
       "Desk#10000\nPhone#10001\nDesk#10002*\n-\nAdd Device#11\nRemove Device#12\n-\n"
       "Mode (Sync)#\n  Vaxil Snapquil Sync#61*\n  Vaxil Snapquil App#62\n-\n"
       "Sound#51\nClip (when it is connected)#52\nAuto send#53\n"},
      {"App mode lists the clients; names show as they are", 1, {"Sound", "A&B"}, {"c1", "c2"}, "A&B", "c2",
       true, true, false,
       "Sound#10000\nA&B#10001*\n-\nAdd Device#11\nRemove Device#12\n-\n"
       "Mode (App)#\n  Vaxil Snapquil Sync#61\n  Vaxil Snapquil App#62*\n-\n"
       "Sound#51*\nClip (always)#52*\nAuto send#53\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    gMode = c.mode;
    (c.mode == 0 ? gRegServerName : gRegClientName) = c.names;
    (c.mode == 0 ? gRegServerService : gRegClientService) = c.services;
    (c.mode == 0 ? gServerName : gClientName) = c.currentName;
    (c.mode == 0 ? gServerService : gClientService) = c.currentService;
    gPlaySound = c.sound;
    gClipCheck = c.clipAlways;
    gAutoSend = c.autoSend;
    EXPECT_EQ(Rows(StatusItemModule::BuildStatusMenu()), std::string(kHead) + c.middle + kTail);
  }
  ResetState();
  gActivated = false;
  EXPECT_EQ(StatusItemModule::BuildStatusMenu()->Item(1)->Text, "Activate Sync");
}

TEST_F(StatusMenu, RowsReachTheirCommands) {
  gMode = 0;
  gRegServerName = {"Sound", "A&B"};
  gRegServerService = {"s1", "s2"};
  gServerName = "A&B";
  gServerService = "s2";
  gActivated = false;  // a device change restarts no link here
  const bool sound = gPlaySound;

  // A device called "Sound" is a device: its row changes the device, never the sound.
  StatusItemModule::DoMenuAction("10000", "Sound");
  EXPECT_EQ(gServerName, "Sound");
  EXPECT_EQ(gServerService, "s1");
  EXPECT_EQ(gPlaySound, sound);

  // The sound row flips the sound and writes it.
  StatusItemModule::DoMenuAction("51", "Sound");
  EXPECT_EQ(gPlaySound, !sound);
  EXPECT_TRUE(std::filesystem::exists(mHome + "/Ravelo Utilities/Snapquil/info.txt"));

  // Rows that are no command do nothing.
  const bool clip = gClipCheck, autoSend = gAutoSend;
  for (const char* tag : {"", "0", "10101", "52x", "-1", "99999999", "70"}) {
    SCOPED_TRACE(tag);
    StatusItemModule::DoMenuAction(tag, "Auto send");
    EXPECT_EQ(gClipCheck, clip);
    EXPECT_EQ(gAutoSend, autoSend);
    EXPECT_EQ(gServerName, "Sound");
  }
  StatusItemModule::DoMenuAction("53", "whatever the caption");
  EXPECT_EQ(gAutoSend, !autoSend);

  // "Remove Device" answered Cancel removes and writes nothing.
  {
    const auto written = std::filesystem::last_write_time(mHome + "/Ravelo Utilities/Snapquil/info.txt");
    testsupport::ScopedEnv answer("SNAPQUIL_DIALOG_ANSWER", "cancel");
    StatusItemModule::DoMenuAction("12", "Remove Device");
    EXPECT_EQ(gRegServerName, (std::vector<std::string>{"Sound", "A&B"}));
    EXPECT_EQ(gServerName, "Sound");
    EXPECT_EQ(std::filesystem::last_write_time(mHome + "/Ravelo Utilities/Snapquil/info.txt"), written);
  }

  // Choosing the mode that is current changes and writes nothing.
  const auto before = std::filesystem::last_write_time(mHome + "/Ravelo Utilities/Snapquil/info.txt");
  StatusItemModule::DoMenuAction("61", "");
  EXPECT_EQ(gMode, 0);
  EXPECT_EQ(std::filesystem::last_write_time(mHome + "/Ravelo Utilities/Snapquil/info.txt"), before);
}

TEST_F(StatusMenu, LoginItemAddsAndRemovesOurEntry) {
  const std::string entry = Autostart() + "/SnapquilVaxil.desktop";
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(0));
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(2));  // nothing to remove
  EXPECT_TRUE(LoginItemModule::CheckLoginItem(1));
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::string out;
  EXPECT_EQ(RunTool("desktop-file-validate", {QString::fromStdString(entry)}, &out), 0) << out;
  EXPECT_TRUE(LoginItemModule::CheckLoginItem(0));
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(1));  // there already
  const auto menu = StatusItemModule::BuildStatusMenu();
  EXPECT_EQ(menu->Item(2)->Text, "Delete from Login Item");
  EXPECT_EQ(menu->Item(2)->Tag, "72");
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(7));
  EXPECT_TRUE(LoginItemModule::CheckLoginItem(2));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(0));
}

// Only the entry the program wrote is ever changed: by its name and our key, or in the exact
// text an earlier version wrote. The user's own entries that start the program stay byte for
// byte, whatever the mode, and are not the program's login item.
TEST_F(StatusMenu, LoginItemTouchesOnlyItsOwnEntry) {
  const std::string exe = plugins::ApplicationFileMBS()->NativePath();
  const std::string exec = plugins::LoginItemsMBS::ExecValue(exe);
  const std::string earlier = "[Desktop Entry]\nType=Application\nName=SnapquilVaxil\nExec=" + exec +
                              "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  struct Case {
    const char* what;
    std::string file, text;
    bool ours;  // the program's login item (mode 0 true) and rewritten with our key
  };
  const std::vector<Case> cases = {
      {"the user's entry under another name", "mine.desktop",
       "[Desktop Entry]\nType=Application\nName=Mine\nExec=" + exec + " --flag\n", false},
      {"the user's entry under our name", "SnapquilVaxil.desktop",
       "[Desktop Entry]\nType=Application\nName=Clips\nExec=" + exec + "\n", false},
      {"our entry as an earlier version wrote it", "SnapquilVaxil.desktop", earlier, true},
  };
  const std::string entry = Autostart() + "/SnapquilVaxil.desktop";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Autostart());
    std::filesystem::create_directories(Autostart());
    const std::string path = Autostart() + "/" + c.file;
    std::ofstream(path) << c.text;
    EXPECT_EQ(LoginItemModule::CheckLoginItem(0), c.ours);
    if (c.ours) {
      EXPECT_EQ(ReadAll(entry), earlier + "X-SnapquilVaxil-LoginItem=true\n");
      EXPECT_TRUE(LoginItemModule::CheckLoginItem(2));
      EXPECT_FALSE(std::filesystem::exists(entry));
      continue;
    }
    // Ours is added beside it, or refused while the user's file holds our name; removing takes
    // only ours.
    const bool beside = c.file != "SnapquilVaxil.desktop";
    EXPECT_EQ(LoginItemModule::CheckLoginItem(1), beside);
    EXPECT_EQ(ReadAll(path), c.text);
    EXPECT_EQ(LoginItemModule::CheckLoginItem(2), beside);
    EXPECT_EQ(ReadAll(path), c.text);
    EXPECT_EQ(Logged("did not write is in the way"), !beside);
    mLog.clear();
  }
}

TEST_F(StatusMenu, LoginItemThatCannotBeWrittenIsNotClaimed) {
  // The configuration folder is a file: no autostart folder can be made.
  std::filesystem::create_directories(mHome);
  std::ofstream(mHome + "/blocked") << "x";
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", mHome + "/blocked");
  StatusItemModule::DoMenuLoginItem(71);
  EXPECT_FALSE(LoginItemModule::CheckLoginItem(0));
  EXPECT_TRUE(Logged("autostart"));
  EXPECT_NE(Rows(StatusItemModule::BuildStatusMenu()).find("Add to Login Item#71"), std::string::npos);
}

TEST_F(StatusMenu, EntryStartsAProgramWhosePathNeedsQuoting) {
  // The desktop's own launcher reads the Exec line back to the very program.
  for (const std::string folder : {"plain", "a b%c", "q\"u$o`te\\d"}) {
    SCOPED_TRACE(folder);
    const std::string dir = mHome + "/" + folder;
    std::filesystem::create_directories(dir);
    const std::string program = dir + "/start";
    std::ofstream(program) << "#!/bin/sh\necho started > \"$(dirname \"$0\")/marker\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EQ(plugins::LoginItemsMBS::ProgramOfExec(plugins::LoginItemsMBS::ExecValue(program)), program);
    plugins::LoginItemsMBS items;
    ASSERT_TRUE(items.AddFile(platform::FolderItem::FromPath(program), false));
    const std::string entry = Autostart() + "/SnapquilVaxil.desktop";
    std::string out;
    EXPECT_EQ(RunTool("desktop-file-validate", {QString::fromStdString(entry)}, &out), 0) << out;
    EXPECT_EQ(RunTool("gio", {"launch", QString::fromStdString(entry)}, &out), 0) << out;
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i) {
      started = std::filesystem::exists(dir + "/marker");
      if (!started) QProcess::execute("sleep", {"0.1"});
    }
    EXPECT_TRUE(started) << ReadAll(entry);
    plugins::LoginItemsMBS again;
    ASSERT_EQ(again.Count(), 1);
    ASSERT_TRUE(again.File(0));
    EXPECT_EQ(again.File(0)->NativePath(), program);
  }
}

}  // namespace
