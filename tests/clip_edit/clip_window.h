/*
 * Tests derive from one fixture, which resets the shared module state before the window exists and
 * again after it has closed. A test either fills SnapquilModule::gData and calls Show, or leaves
 * files in the scratch folder and calls Open, which reads them and then goes on through Show. Log
 * lines, dialog texts and beeps reach the fixture's members through callbacks that hold its this
 * pointer, so TearDown has to take them off. The free functions make text clips and turn clips
 * back into strings to compare.
 */
#pragma once
// The main window opened through its accessor over clips the test gives, on a display of its own
// with a window manager; the data folder in a scratch folder; dialogs answered and recorded.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "platform/platform.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/sync_win.h"

namespace clipwindow {

inline std::shared_ptr<DataClass> TextClip(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}

// Clips "c0" (newest) to "c<n-1>".
inline std::vector<std::shared_ptr<DataClass>> Numbered(int n, const std::string& prefix = "c") {
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < n; ++i) clips.push_back(TextClip(prefix + std::to_string(i)));
  return clips;
}

inline std::string TextOf(DataClass& c) { return c.HoldsText() ? std::string(c.TextView()) : "<picture>"; }

class ClipWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SnapquilModule::ResetState();
    ClipDataModule::ResetState();
    SnapquilModule::gPlaySound = false;
    mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
    // Answers with CancelChosen at once, so a test never has to work a dialog by hand; the text is
    // kept in messages.
    platform::MessageDialog::SetTestResponder([this](const platform::MessageDialog& d) {
      messages.push_back(d.Message);
      return platform::MessageDialog::CancelChosen;
    });
    platform::SetBeepRecorder([this] { ++beeps; });
  }
  // Closing comes first, while the responders, the log sink and the module state that the closing
  // window may use are still in place.
  void TearDown() override {
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    testsupport::Settle(100);
    if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
    platform::MenuItem::SetTestResponder({});
    platform::MessageDialog::SetTestResponder({});
    platform::SetBeepRecorder({});
    mLogSink.reset();
    platform::MenuBar::RemoveAll();
    SnapquilModule::ResetState();
    ClipDataModule::ResetState();
  }

  // The catalogue and the current list's file as at start, then the window over them.
  SyncWin& Open() {
    ClipDataModule::SnapquilClipdataFileRead();
    SnapquilModule::SnapquilDataRead();
    return Show();
  }
  // The window over the clips in gData as they are.
  SyncWin& Show() {
    SyncWin& w = SyncWin::Get();
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void; after a
    // timeout the test goes on and fails here.
    EXPECT_TRUE(testsupport::WaitFor([&] { return w.Visible() && SnapquilModule::gExSyncWin; }));
    if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
    testsupport::Settle(200);
    return w;
  }

  std::vector<std::string> States(const SyncWin& w) const {
    std::vector<std::string> s;
    for (int i = 0; i < w.ListD->ListCount(); ++i) s.push_back(w.ListD->Cell(i, 1));
    return s;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& c : SnapquilModule::gData) t.push_back(TextOf(*c));
    return t;
  }
  std::string DataFile(const std::string& name) const { return folder + "/Ravelo Utilities/Snapquil/" + name; }

  // Must stay above config: members are initialised in the order they are declared, and config
  // takes its value from folder. Both are ready before SetUp runs.
  std::string folder = testsupport::ScratchDir("clip_edit");
  testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder};
  testsupport::ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus"};
  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;
  std::vector<std::string> messages;
  int beeps = 0;
};

}  // namespace clipwindow
