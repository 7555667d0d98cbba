// Every caption of the main window that lies on a picture of our own (and the mark of the palette's
// cancel row, which has no caption), read back from the screen: the contrast of the ink with the
// backdrop around it, as WCAG 2 measures contrast (relative luminance of the sRGB pixels), at least
// 4.5 to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_objects.h"
#include "platform/message_dialog.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/preview_function_cc.h"
#include "ui/main/sync_win.h"
#include "ui/main/text_link_button.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
namespace wt = windowtest;

// WCAG 2 relative luminance of an 8-bit sRGB colour.
double Luminance(unsigned char r, unsigned char g, unsigned char b) {
  auto linear = [](unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The contrast in a screen capture of a caption: its backdrop is the median luminance of the
// caption's rectangle (the glyphs cover the smaller part of it), its ink the pixel farthest from
// that.
double CaptionContrast(const std::string& png) {
  const std::string rgb = testsupport::ShellOutput("convert '" + png + "' -depth 8 rgb:-");
  std::vector<double> l;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    l.push_back(Luminance(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                          static_cast<unsigned char>(rgb[i + 2])));
  if (l.empty()) return 0;
  std::vector<double> sorted = l;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  const double backdrop = sorted[sorted.size() / 2];
  double ink = backdrop;
  for (double v : l)
    if (std::abs(v - backdrop) > std::abs(ink - backdrop)) ink = v;
  return (std::max(ink, backdrop) + 0.05) / (std::min(ink, backdrop) + 0.05);
}

std::shared_ptr<DataClass> TextClip(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}

class Captions : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    gPlaySound = false;
    gMyKeyService = "0242ac110002766178696c";
    InitLinkState();
  }
  void TearDown() override {
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(100);
    DoActivated(false);
    Quiet();
    platform::MessageDialog::SetTestResponder({});
    ResetState();
  }
  // Link timers off, so that only the test moves the window.
  static void Quiet() {
    StopCheckTimer();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  }

  std::string folder = testsupport::ScratchDir("captions");
  testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder};
  testsupport::ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus"};
};

TEST_F(Captions, EveryCaptionStandsOutFromItsBackdrop) {
  struct Case {
    const char* caption;
    const char* backdrop;
    std::function<void()> state;                      // before the window opens
    std::function<platform::Label*(SyncWin&)> show;  // shows the caption, gives its label
  };
  const auto deviceSeen = [](SyncWin& w) {
    gListR->DeleteAllRows();
    gListR->AddRow("svc-mac");
    gListR->mIP.at(0) = "10.0.0.5:50000";
    gListR->mHost.at(0) = "mac.local";
    gListR->mFound.at(0) = kKindRegist;
    w.CheckBonjourClientRegist();
    return w.PassCodeST;
  };
  // The palette's row captions; -1 for the cancel row, whose empty label lies over its mark.
  const auto palette = [](int row) {
    return [row](SyncWin& w) {
      w.ShowPreview(gData.at(0), 0);
      w.ptc_DoFunction();
      return row < 0 ? w.pfc->CancelST() : w.pfc->ActionST(row);
    };
  };
  const Case cases[] = {
      {"Pass code:", "listBackgroundSync", [] {}, deviceSeen},
      {"the partner's name, Sync mode", "listBackgroundSync",
       [] {
         gServerName = "Desk Mac";
         gServerService = "desk-id";
       },
       [](SyncWin& w) { return w.ServerNameST; }},
      {"the partner's name, App mode", "listBackgroundApp",
       [] {
         gMode = 1;
         gClientName = "Phone";
         gClientService = "phone-id";
       },
       [](SyncWin& w) { return w.ServerNameST; }},
      {"PASS CODE", "PassCodeServer", [] { gMode = 1; },
       [](SyncWin& w) {
         w.CheckBonjourServerRegist();
         return w.PassCodeST1;
       }},
      {"Post to Twitter...", "preview_function_board230", [] {}, palette(1)},
      {"Find with google", "preview_function_board230", [] {}, palette(0)},
      {"the cancel row's mark", "preview_function_board230", [] {}, palette(-1)},
      {"Folder", "navbar_brack", [] {},
       [](SyncWin& w) {
         w.lec_ActionSelectClip();
         return w.StaticText2;
       }},
      {"Back", "navbar_brack", [] {},
       [](SyncWin& w) {
         w.lec_ActionSelectClip();
         return w.ClipFileCancelST;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " on " + c.backdrop);
    ResetState();
    gMyKeyService = "0242ac110002766178696c";
    InitLinkState();
    gPlaySound = false;
    gData = {TextClip("a text clip")};
    c.state();
    SyncWin& w = SyncWin::Get();
    wt::ShowAndWait(w);
    Quiet();
    platform::Label* label = c.show(w);
    Quiet();
    Settle(300);
    ASSERT_TRUE(label->Visible());
    // A caption inside the palette has the palette's coordinates.
    int left = label->Left(), top = label->Top();
    if (label->Parent() == w.pfc->Canvas1()) {
      left += w.pfc->Left();
      top += w.pfc->Top();
    }
    const std::string png = folder + "/caption.png";
    wt::CaptureWindow(w, left, top, label->Width(), label->Height(), png);
    EXPECT_GE(CaptionContrast(png), 4.5) << label->Text();
    w.Close();
    Settle(100);
  }
}

}  // namespace
