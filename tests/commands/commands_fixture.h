#pragma once
// The main window opened offscreen with a few clips, for the clip commands: settings in a scratch
// folder, link timers stopped, dialogs and menus answered by the test.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "platform/menu.h"
#include "tests/support/test_support.h"
#include "ui/main/sync_win.h"

namespace commandstest {

std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "");
// A picture clip from file bytes (type code from the bytes).
std::shared_ptr<DataClass> PictureClip(const std::string& bytes, const std::string& title = "");
// PNG bytes of a w x h picture of one colour.
std::string PngBytes(int w, int h);
std::shared_ptr<DataClass> GroupClip(const std::vector<std::string>& texts, const std::string& title);

// The menu's entries as captions, "-" for separators, "Name>" for a submenu with entries.
std::vector<std::string> Captions(const platform::MenuItem& menu);
// The first leaf of the tree (submenus searched too) whose caption is the text.
platform::MenuItemPtr FindLeaf(const platform::MenuItem& menu, const std::string& caption);
// Every leaf under the menu, in order.
std::vector<platform::MenuItemPtr> Leaves(const platform::MenuItem& menu);

// Runs /usr/bin/python3 with the script (on standard input) and gives what it printed.
std::string Python(const std::string& script);

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  SyncWin& Win() { return *mWin; }
  // Adds the clips as the store does (row 0 the last one given).
  void Seed(const std::vector<std::shared_ptr<DataClass>>& clips);
  // A contextual press on the row: the menu built, the responder's choice dispatched and run to
  // its end. choose gets the menu and answers the item (nullptr dismisses). Returns the menu that
  // was shown, or nullptr when none was.
  platform::MenuItemPtr Press(int row, std::function<platform::MenuItemPtr(const platform::MenuItem&)> choose);
  // Press and choose the leaf of that caption.
  platform::MenuItemPtr Choose(int row, const std::string& caption);
  // The desktop clipboard emptied (a text from nobody: an empty clipboard).
  void ClearClipboard();

  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;
  std::string scratch;

 private:
  std::unique_ptr<testsupport::ScopedEnv> mConfig;
  SyncWin* mWin = nullptr;
};

}  // namespace commandstest
