/*
 * Builds clips, flattens menus and drives the main window's context menu for the clip command
 * tests. SetUp resets the shared state and installs callbacks that cancel message dialogs and
 * answer file dialogs with an empty path, and only then fetches the window. Press sets its own
 * menu callback, opens the menu and waits until the command queue is idle; Choose goes through
 * Press with a caption lookup. TearDown closes the window while message dialogs are still being
 * answered, then takes the callbacks away.
 */
#include "tests/commands/commands_fixture.h"

#include <cstdio>
#include <fstream>

#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "imaging/processing_module.h"
#include "link/link_objects.h"
#include "link/activation.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/file_dialog.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "sync/group_message.h"
#include "tests/support/core_state_reset.h"
#include "ui/commands/command_line.h"

namespace commandstest {

std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title) {
  return std::make_shared<DataClass>(DataValue(text), "", "", title, "", "");
}

std::string PngBytes(int w, int h) {
  auto p = platform::Picture::New(w, h);
  return platform::EncodePicture(*p, platform::PictureFormat::PNG);
}

std::shared_ptr<DataClass> PictureClip(const std::string& bytes, const std::string& title) {
  return std::make_shared<DataClass>(DataValue(), bytes, "", title, "", "");
}

std::shared_ptr<DataClass> GroupClip(const std::vector<std::string>& texts, const std::string& title) {
  std::vector<std::shared_ptr<DataClass>> items;
  for (const auto& t : texts) items.push_back(TextClip(t));
  return SnapquilModule::CreateSnapquilBindData(items, title);
}

std::vector<std::string> Captions(const platform::MenuItem& menu) {
  std::vector<std::string> out;
  for (int i = 0; i < menu.Count(); ++i) {
    const auto item = menu.Item(i);
    // A submenu without entries falls through to the last branch and reads like a plain command,
    // with no ">".
    if (item->IsSeparator()) out.push_back("-");
    else if (item->Count() > 0) out.push_back(item->Text + ">");
    else out.push_back(item->Text);
  }
  return out;
}

std::vector<platform::MenuItemPtr> Leaves(const platform::MenuItem& menu) {
  std::vector<platform::MenuItemPtr> out;
  for (int i = 0; i < menu.Count(); ++i) {
    const auto item = menu.Item(i);
    if (item->IsSeparator()) continue;
    if (item->Count() > 0) {
      // Leaves of a submenu take the submenu's own place in the list, so the result keeps display
      // order and never holds the submenu item itself.
      const auto inner = Leaves(*item);
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      out.push_back(item);
    }
  }
  return out;
}

platform::MenuItemPtr FindLeaf(const platform::MenuItem& menu, const std::string& caption) {
  for (const auto& leaf : Leaves(menu))
    if (leaf->Text == caption) return leaf;
  return nullptr;
}

std::string Python(const std::string& script) {
  const std::string path = testsupport::ScratchDir("py") + "/script.py";
  // The stream is a temporary that closes at the end of this statement, so the whole script is on
  // disk before Python opens it.
  std::ofstream(path) << script;
  return testsupport::ShellOutput("/usr/bin/python3 " + path);
}

void CommandsTest::SetUp() {
  using namespace SnapquilModule;
  ResetState();
  gPlaySound = false;
  gClipCheck = true;
  ProcessingModule::ResetDialogs();
  scratch = testsupport::ScratchDir("commands");
  // Set before the window is fetched and not released in TearDown, so the scratch folder still
  // applies while the window closes.
  mConfig = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", scratch + "/config");
  mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
  platform::SetShowURLRecorder([](const std::string&) {});
  platform::MessageDialog::SetTestResponder([](const platform::MessageDialog&) {
    return platform::MessageDialog::CancelChosen;
  });
  platform::SetFileDialogTestResponder([](const std::string&, const std::string&, const std::string&) {
    return std::string();
  });
  mWin = &SyncWin::Get();
  StopCheckTimer();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  if (gClipboardTimer) gClipboardTimer->SetMode(platform::Timer::ModeOff);
  // Text left on the clipboard would add "Paste" to a menu pressed below the last row.
  ClearClipboard();
}

void CommandsTest::TearDown() {
  platform::MenuItem::SetTestResponder({});
  // Installed again because a test may have put in its own; closing the window below must still
  // find a cancelling answer.
  platform::MessageDialog::SetTestResponder([](const platform::MessageDialog&) {
    return platform::MessageDialog::CancelChosen;
  });
  if (SyncWin* w = SyncWin::Existing()) w->Close();
  testsupport::Settle(20);
  platform::MessageDialog::SetTestResponder({});
  platform::SetFileDialogTestResponder({});
  platform::SetShowURLRecorder({});
  mLogSink.reset();
  ProcessingModule::ResetDialogs();
}

void CommandsTest::Seed(const std::vector<std::shared_ptr<DataClass>>& clips) {
  for (const auto& c : clips) SnapquilModule::DataAddData(c);
}

platform::MenuItemPtr CommandsTest::Press(int row,
                                          std::function<platform::MenuItemPtr(const platform::MenuItem&)> choose) {
  platform::MenuItemPtr shown;
  // The callback holds references to locals of this call, so it has to be removed before Press
  // returns.
  platform::MenuItem::SetTestResponder([&](const platform::MenuItem& menu) {
    shown = std::const_pointer_cast<platform::MenuItem>(menu.shared_from_this());
    return choose(menu);
  });
  Win().mSelListIndex = row;
  // A row outside the list, such as -1, leaves the list's selection alone; only mSelListIndex then
  // tells of a press below the last row.
  if (Win().ListD && row >= 0 && row < Win().ListD->ListCount()) Win().ListD->SetListIndex(row);
  Win().ShowListContextMenu();
  platform::MenuItem::SetTestResponder({});
  // A picture command runs in the line of clip commands: until it is done.
  EXPECT_TRUE(testsupport::WaitFor([] { return !clip_commands::Busy(); }, 30000));
  return shown;
}

platform::MenuItemPtr CommandsTest::Choose(int row, const std::string& caption) {
  return Press(row, [caption](const platform::MenuItem& menu) {
    auto leaf = FindLeaf(menu, caption);
    // A missing caption fails the test here, and the null leaf then dismisses the menu so that
    // Press can still finish.
    EXPECT_TRUE(leaf) << "no item " << caption;
    return leaf;
  });
}

void CommandsTest::ClearClipboard() {
  // Only a flavour of nobody's: no text, no picture, no "MyCp".
  platform::Clipboard c;
  c.AddRawData("-", "Nada");
  c.Close();
}

}  // namespace commandstest
