// The pairing panel of the main window on a display with a window manager: the option menu's tree
// and its commands (chosen through the menu's test responder), the pass-code field, the device
// popup, the digit animation, the link switch and what the panel's pictures look like on screen
// (read back from the X server, compared with ImageMagick's own compositions).
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_check.h"
#include "link/link_objects.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

// No DNS-SD request of these tests may reach a daemon of the machine.
const bool kIsolated = [] {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus", 1);
  return true;
}();

std::string Resource(const std::string& name) {
  return std::string(SNAPQUIL_BINARY_DIR) + "/Resources/" + name + ".png";
}

// The menu as one line: "*" marks a check, "~" a separator, a submenu follows its item in braces.
std::string Tree(const platform::MenuItem& m) {
  std::string out;
  for (int i = 0; i < m.Count(); ++i) {
    auto item = m.Item(i);
    if (i) out += " | ";
    if (item->IsSeparator()) {
      out += "~";
      continue;
    }
    out += (item->Checked ? "*" : "") + item->Text;
    if (item->Count()) out += " {" + Tree(*item) + "}";
  }
  return out;
}

// The first item (submenus searched too) that the predicate accepts.
platform::MenuItemPtr FindItem(const platform::MenuItem& m, const std::function<bool(const platform::MenuItem&)>& want) {
  for (int i = 0; i < m.Count(); ++i) {
    auto item = m.Item(i);
    if (want(*item)) return item;
    if (auto inner = FindItem(*item, want)) return inner;
  }
  return nullptr;
}

// A command item by its caption (device items, whatever they are called, are not commands).
platform::MenuItemPtr ByText(const platform::MenuItem& m, const std::string& text) {
  return FindItem(m, [&](const platform::MenuItem& i) {
    return !i.IsSeparator() && i.Text == text && i.Tag.rfind("device:", 0) != 0;
  });
}

// 8-bit RGB bytes of a picture file, by ImageMagick.
std::string Rgb(const std::string& png) { return ShellOutput("convert '" + png + "' -depth 8 rgb:-"); }

// The largest difference of one colour channel between two pictures of the same size (blending
// through partial transparency may round one step apart); -1 when the sizes differ.
int ChannelDistance(const std::string& pngA, const std::string& pngB) {
  const std::string a = Rgb(pngA), b = Rgb(pngB);
  if (a.empty() || a.size() != b.size()) return -1;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
  return most;
}

class PairingPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mHome = testsupport::ScratchDir("pairing-panel");
    mConfig.emplace("XDG_CONFIG_HOME", mHome);
    ResetState();
    gMyKeyService = "0242ac110002766178696c";
    InitLinkState();
    Quiet();
    platform::MenuItem::SetTestResponder(nullptr);
  }
  void TearDown() override {
    platform::MenuItem::SetTestResponder(nullptr);
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(50);
    DoActivated(false);
    Quiet();
  }

  // Link timers off, so that only the test moves the panel.
  static void Quiet() {
    StopCheckTimer();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  }

  SyncWin& Open() {
    SyncWin& w = SyncWin::Get();
    wt::ShowAndWait(w);
    Quiet();
    return w;
  }

  static void Devices(const std::vector<std::pair<std::string, std::string>>& rows) {
    gListR->DeleteAllRows();
    for (const auto& [host, ip] : rows) {
      gListR->AddRow("svc-" + host);
      int r = gListR->ListCount() - 1;
      gListR->mIP.at(r) = ip;
      gListR->mHost.at(r) = host;
      gListR->mFound.at(r) = kKindRegist;
    }
  }

  std::string Info() {
    std::ifstream f(mHome + "/Ravelo Utilities/Snapquil/info.txt");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  std::string mHome;
  std::optional<testsupport::ScopedEnv> mConfig;
};

TEST_F(PairingPanelTest, OptionMenuTree) {
  struct Case {
    const char* name;
    std::function<void()> state;
    int element;
    bool devicesListed;
    std::string want;
  };
  const Case cases[] = {
      {"Sync mode, nothing registered, no device seen", [] {}, 0, false,
       "Detection | Cancel registration | ~ | Mode (Sync) {*Vaxil Snapquil Sync | Vaxil Snapquil App} | ~ | "
       "*Sound | *Clip (always) | *Auto send | ~ | Preferences..."},
      {"a device seen: no detection", [] {}, 0, true,
       "Cancel registration | ~ | Mode (Sync) {*Vaxil Snapquil Sync | Vaxil Snapquil App} | ~ | "
       "*Sound | *Clip (always) | *Auto send | ~ | Preferences..."},
      {"App mode, two clients, the second current, options off",
       [] {
         gMode = 1;
         gRegClientName = {"One", "Two"};
         gRegClientService = {"id1", "id2"};
         gClientName = "Two";
         gClientService = "id2";
         gPlaySound = gAutoSend = gClipCheck = false;
       },
       2, false,
       "One | *Two | ~ | Mode (App) {Vaxil Snapquil Sync | *Vaxil Snapquil App} | ~ | Sound | "
       "Clip (when it is connected) | Auto send | ~ | Preferences..."},
      {"same names, the current id marked; names shown as written",
       [] {
         gRegServerName = {"Twin", "Twin", "-", "R&D"};
         gRegServerService = {"a", "b", "c", "d"};
         gServerName = "Twin";
         gServerService = "b";
       },
       1, false,
       "Twin | *Twin | - | R&D | ~ | Add Device | Remove Device | ~ | Mode (Sync) {*Vaxil Snapquil Sync | "
       "Vaxil Snapquil App} | ~ | *Sound | *Clip (always) | *Auto send | ~ | Preferences..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    c.state();
    SyncWin& w = Open();
    Devices(c.devicesListed ? std::vector<std::pair<std::string, std::string>>{{"mac.local", "10.0.0.5:50000"}}
                            : std::vector<std::pair<std::string, std::string>>{});
    w.CheckBonjourClientRegist();
    EXPECT_EQ(Tree(*w.MakeOptionMenu(c.element)), c.want);
    w.Close();
    Settle(50);
  }
}

TEST_F(PairingPanelTest, OptionMenuChoices) {
  gRegServerName = {"Sound", "Desk"};
  gRegServerService = {"s1", "s2"};
  gServerName = "Desk";
  gServerService = "s2";
  SyncWin& w = Open();
  auto choose = [&](std::function<platform::MenuItemPtr(const platform::MenuItem&)> pick, int element = 1) {
    platform::MenuItem::SetTestResponder(pick);
    w.OptionCVB_MouseDown(*w.OptionCVB.at(element), 5, 5);
    platform::MenuItem::SetTestResponder(nullptr);
  };
  // A device called like a command is a device.
  choose([](const platform::MenuItem& m) { return m.Item(0); });
  EXPECT_EQ(gServerName, "Sound");
  EXPECT_EQ(gServerService, "s1");
  EXPECT_TRUE(gPlaySound);
  // The command itself flips the option and saves it.
  choose([](const platform::MenuItem& m) { return ByText(m, "Sound"); });
  EXPECT_FALSE(gPlaySound);
  EXPECT_NE(Info(), "");
  // The clip-check item names the setting in force; choosing it flips it.
  choose([](const platform::MenuItem& m) { return ByText(m, "Clip (always)"); });
  EXPECT_FALSE(gClipCheck);
  EXPECT_NE(ByText(*w.MakeOptionMenu(1), "Clip (when it is connected)"), nullptr);
  choose([](const platform::MenuItem& m) { return ByText(m, "Clip (when it is connected)"); });
  EXPECT_TRUE(gClipCheck);
  EXPECT_TRUE(ByText(*w.MakeOptionMenu(1), "Clip (always)")->Checked);
  choose([](const platform::MenuItem& m) { return ByText(m, "Auto send"); });
  EXPECT_FALSE(gAutoSend);
  // The mode in force, and a dismissed menu, change nothing.
  const std::string before = Info();
  choose([](const platform::MenuItem& m) { return ByText(m, "Vaxil Snapquil Sync"); });
  choose([](const platform::MenuItem&) { return platform::MenuItemPtr(); });
  EXPECT_EQ(gMode, 0);
  EXPECT_EQ(gServerName, "Sound");
  EXPECT_FALSE(gPlaySound);
  EXPECT_EQ(Info(), before);
  // The other mode: the panel set for it, the mode changed and saved.
  choose([](const platform::MenuItem& m) { return ByText(m, "Vaxil Snapquil App"); });
  EXPECT_EQ(gMode, 1);
  EXPECT_EQ(w.ServicePanel->Value(), 2);
  EXPECT_NE(Info(), before);
}

TEST_F(PairingPanelTest, CancelRegistration) {
  // Registered servers, none current: the first becomes current, the window closes and opens
  // again on the paired page with its name.
  gRegServerName = {"Alpha", "Beta"};
  gRegServerService = {"ida", "idb"};
  {
    SyncWin& w = Open();
    platform::MenuItem::SetTestResponder([](const platform::MenuItem& m) { return ByText(m, "Cancel registration"); });
    w.OptionCVB_MouseDown(*w.OptionCVB.at(0), 5, 5);
    platform::MenuItem::SetTestResponder(nullptr);
  }
  Settle(100);
  EXPECT_FALSE(gExSyncWin);
  EXPECT_EQ(SyncWin::Existing(), nullptr);
  EXPECT_EQ(gServerName, "Alpha");
  EXPECT_EQ(gServerService, "ida");
  {
    SyncWin& w = Open();
    EXPECT_EQ(w.ServicePanel->Value(), 1);
    EXPECT_EQ(w.ServerNameST->Text(), "Alpha");
    w.Close();
  }
  Settle(100);
  // Nothing registered: the panel hides and the window closes.
  ResetState();
  SyncWin& w = Open();
  w.ShowServicePanel(true);
  platform::MenuItem::SetTestResponder([](const platform::MenuItem& m) { return ByText(m, "Cancel registration"); });
  w.OptionCVB_MouseDown(*w.OptionCVB.at(0), 5, 5);
  platform::MenuItem::SetTestResponder(nullptr);
  EXPECT_FALSE(w.ServicePanel->Visible());
  Settle(100);
  EXPECT_FALSE(gExSyncWin);
  EXPECT_FALSE(hasTargetServer());
}

TEST_F(PairingPanelTest, AddNeedsFourDigits) {
  SyncWin& w = Open();
  Devices({{"mac.local", "10.0.0.5:50000"}});
  w.CheckBonjourClientRegist();
  ASSERT_TRUE(w.PassCodeEF->Enabled());
  const std::pair<const char*, bool> cases[] = {
      {"12", false},   {"123", false},  {"1234", true},   {"12a4", false}, {"12.5", false},
      {"-123", false}, {"1e10", false}, {"0000", true},   {" 123", false}, {"\xEF\xBC\x91" "2", false},
  };
  for (auto [text, enabled] : cases) {
    w.PassCodeEF->SetText(text);
    EXPECT_EQ(w.RegistPB->Enabled(), enabled) << text;
  }
  // A fifth character cannot be typed.
  w.PassCodeEF->SetText("");
  Settle(50);
  wt::MoveTo(w, w.PassCodeEF->Left() + 20, w.PassCodeEF->Top() + 10);
  wt::Press();
  wt::Release();
  wt::Xdo("type --delay 30 123456");
  Settle(150);
  EXPECT_EQ(w.PassCodeEF->Text(), "1234");
  EXPECT_TRUE(w.RegistPB->Enabled());
}

TEST_F(PairingPanelTest, DevicePopupFollowsTheTable) {
  SyncWin& w = Open();
  w.ShowServicePanel(false);
  ASSERT_EQ(w.Height(), 376);
  auto rows = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < w.iPhonePM->ListCount(); ++i) out.push_back(w.iPhonePM->List(i) + "=" + w.iPhonePM->RowTag(i));
    return out;
  };
  Devices({{"a.local", "10.0.0.1:50001"}, {"b.local", "10.0.0.2:50002"}});
  w.CheckBonjourClientRegist();
  EXPECT_EQ(rows(), (std::vector<std::string>{"a.local=10.0.0.1:50001", "b.local=10.0.0.2:50002"}));
  EXPECT_EQ(w.iPhonePM->ListIndex(), 0);
  EXPECT_TRUE(w.ServicePanel->Visible());
  EXPECT_EQ(w.Height(), 436);
  EXPECT_EQ(w.PreviewPanel->Top(), 60);
  EXPECT_TRUE(w.iPhonePM->Enabled() && w.PassCodeST->Enabled() && w.PassCodeEF->Enabled());
  // A third device keeps the one chosen.
  w.iPhonePM->SetListIndex(1);
  Devices({{"a.local", "10.0.0.1:50001"}, {"b.local", "10.0.0.2:50002"}, {"c.local", "10.0.0.3:50003"}});
  w.CheckBonjourClientRegist();
  EXPECT_EQ(w.iPhonePM->ListCount(), 3);
  EXPECT_EQ(w.iPhonePM->Text(), "b.local");
  // One device replaced by another at the same count: the popup follows.
  Devices({{"a.local", "10.0.0.1:50001"}, {"d.local", "10.0.0.4:50004"}, {"c.local", "10.0.0.3:50003"}});
  w.CheckBonjourClientRegist();
  EXPECT_EQ(rows(), (std::vector<std::string>{"a.local=10.0.0.1:50001", "d.local=10.0.0.4:50004",
                                              "c.local=10.0.0.3:50003"}));
  EXPECT_EQ(w.iPhonePM->ListIndex(), 0);
  // The same host at a new address is a new row too.
  Devices({{"a.local", "10.0.0.9:50009"}, {"d.local", "10.0.0.4:50004"}, {"c.local", "10.0.0.3:50003"}});
  w.CheckBonjourClientRegist();
  EXPECT_EQ(w.iPhonePM->RowTag(0), "10.0.0.9:50009");
  // The last one gone: empty, disabled, panel hidden.
  Devices({});
  w.CheckBonjourClientRegist();
  EXPECT_EQ(w.iPhonePM->ListCount(), 0);
  EXPECT_FALSE(w.iPhonePM->Enabled() || w.PassCodeST->Enabled() || w.PassCodeEF->Enabled() || w.RegistPB->Enabled());
  EXPECT_FALSE(w.ServicePanel->Visible());
  EXPECT_EQ(w.Height(), 376);
  EXPECT_EQ(w.PreviewPanel->Top(), 0);
}

TEST_F(PairingPanelTest, PassCodeDigits) {
  SyncWin& w = Open();
  // No code is listened for yet: no digits ("0000" would read as one).
  for (platform::Label* d : w.PCSerST) EXPECT_EQ(d->Text(), "");
  // The animation: digit k final after step 5k + 1, the others still turning; then the timer stops.
  gPassCode = "4721";
  gCount = 0;
  for (int step = 1; step <= 21; ++step) {
    w.MakePassCodeTimer_Action();
    const int finals = step > 20 ? 4 : (step - 1) / 5;
    for (int k = 0; k < finals; ++k) EXPECT_EQ(w.PCSerST[k]->Text(), gPassCode.substr(k, 1)) << step;
    EXPECT_EQ(w.MakePassCodeTimer->Mode() == platform::Timer::ModeOff, step == 21) << step;
  }
  EXPECT_EQ(gCount, 20);

  // Entering the pass-code page: blank while nothing listens; the code at once when the socket
  // listens already (the window opened again later).
  w.Close();
  Settle(100);
  gMode = 1;
  gPassCode = "5839";
  SyncWin& again = Open();
  again.CheckBonjourServerRegist();
  Quiet();
  EXPECT_EQ(again.ServicePanel->Value(), 2);
  EXPECT_TRUE(again.ServicePanel->Visible());
  for (platform::Label* d : again.PCSerST) EXPECT_EQ(d->Text(), "");
  again.ServicePanel->SetValue(0);
  gRegistKeyListen = true;
  again.CheckBonjourServerRegist();
  Quiet();
  std::string shown;
  for (platform::Label* d : again.PCSerST) shown += d->Text();
  EXPECT_EQ(shown, "5839");
  gRegistKeyListen = false;
}

TEST_F(PairingPanelTest, SwitchHalves) {
  gServerName = "Desk";
  gServerService = "s2";
  SyncWin& w = Open();
  struct Case {
    bool on;
    int x;
    bool after;
  };
  const Case cases[] = {{true, 10, false}, {true, 30, true},  {false, 30, true}, {false, 10, false},
                        {true, 0, true},   {true, 43, true},  {false, 0, false}, {false, 43, false}};
  for (const Case& c : cases) {
    gActivated = c.on;
    EXPECT_FALSE(w.WiFiSwitch_MouseDown(c.x, 8));
    EXPECT_EQ(gActivated, c.after) << c.on << " at " << c.x;
    Quiet();
  }
}

// The pictures as the X server shows them, against ImageMagick's compositions of the same files.
TEST_F(PairingPanelTest, PanelPictures) {
  const std::string dir = testsupport::ScratchDir("panel-pictures");
  gServerName = "Desk";
  gServerService = "s2";
  gActivated = true;
  SyncWin& w = Open();
  ASSERT_EQ(w.ServicePanel->Value(), 1);
  w.ShowServicePanel(true);
  auto crop = [&](platform::Control& c, int width, int height, const std::string& name) {
    const std::string png = dir + "/" + name + ".png";
    wt::CaptureWindow(w, c.Left(), c.Top(), width, height, png);
    return png;
  };
  // The switch: the sliding image at (1, 1) for on, (-18, 1) for off, under its frame, over what
  // lies behind it where neither covers (the frame's rounded corners).
  w.WiFiSwitch->SetVisible(false);
  Settle(200);
  const std::string switchUnder = crop(*w.WiFiSwitch, 40, 16, "switch-under");
  w.WiFiSwitch->SetVisible(true);
  for (bool on : {true, false}) {
    SetWiFiSwitch(on);
    Settle(200);
    const std::string want = dir + (on ? "/want-on.png" : "/want-off.png");
    ShellOutput("convert -size 40x16 xc:none '" + Resource("switchSync14") + "' -geometry " + (on ? "+1+1" : "-18+1") +
                " -composite '" + Resource("switch_overlay2_16") + "' -geometry +0+0 -composite '" + switchUnder +
                "' +swap -composite -alpha off png24:" + want);
    const std::string got = crop(*w.WiFiSwitch, 40, 16, on ? "on" : "off");
    const int d = ChannelDistance(got, want);
    EXPECT_TRUE(d >= 0 && d <= 2) << on << ": " << d;
    EXPECT_EQ(ChannelDistance(got + "[1x1+0+0]", switchUnder + "[1x1+0+0]"), 0) << "a corner is not clear";
  }
  // The lamp and the option button: their pictures composed over what lies under them.
  w.ActiveCV->SetVisible(false);
  w.OptionCVB.at(1)->SetVisible(false);
  Settle(200);
  const std::string lampUnder = crop(*w.ActiveCV, 32, 32, "lamp-under");
  const std::string optionUnder = crop(*w.OptionCVB.at(1), 16, 16, "option-under");
  w.ActiveCV->SetVisible(true);
  w.OptionCVB.at(1)->SetVisible(true);
  DoLedOnOff(true);
  Settle(200);
  ShellOutput("convert '" + lampUnder + "' '" + Resource("ledonMy1") + "' -composite png24:" + dir + "/want-lamp.png");
  ShellOutput("convert '" + optionUnder + "' '" + Resource("option_button") + "' -composite png24:" + dir +
              "/want-option.png");
  const int lamp = ChannelDistance(crop(*w.ActiveCV, 32, 32, "lamp"), dir + "/want-lamp.png");
  EXPECT_TRUE(lamp >= 0 && lamp <= 2) << lamp;
  const int option = ChannelDistance(crop(*w.OptionCVB.at(1), 16, 16, "option"), dir + "/want-option.png");
  EXPECT_TRUE(option >= 0 && option <= 2) << option;
}

TEST_F(PairingPanelTest, PassCodePageShowsWhiteDigitsOnTheBackdrop) {
  const std::string dir = testsupport::ScratchDir("panel-code");
  gMode = 1;
  gRegistKeyListen = true;
  gPassCode = "8888";
  SyncWin& w = Open();
  w.CheckBonjourServerRegist();
  Quiet();
  Settle(200);
  wt::CaptureWindow(w, 0, 0, 230, 60, dir + "/page.png");
  const std::string got = Rgb(dir + "/page.png");
  const std::string bare = Rgb(Resource("PassCodeServer"));
  ASSERT_EQ(got.size(), bare.size());
  // Inside the four digit boxes every pixel is the backdrop's or lighter (white text, blended at
  // its edges), and some are white.
  int white = 0, darker = 0;
  for (platform::Label* d : w.PCSerST) {
    for (int y = d->Top(); y < d->Top() + d->Height(); ++y) {
      for (int x = d->Left(); x < d->Left() + d->Width(); ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * 230 + x) * 3;
        bool allWhite = true;
        for (int ch = 0; ch < 3; ++ch) {
          const int g = static_cast<unsigned char>(got[at + ch]), b = static_cast<unsigned char>(bare[at + ch]);
          if (g + 1 < b) ++darker;
          allWhite = allWhite && g == 255;
        }
        white += allWhite;
      }
    }
  }
  EXPECT_EQ(darker, 0);
  EXPECT_GT(white, 20);
}

TEST_F(PairingPanelTest, PairingWithoutAnswerGivesThePanelBack) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  SyncWin& w = Open();
  Devices({{"app.local", "127.0.0.1:" + std::to_string(server.serverPort())}});
  w.CheckBonjourClientRegist();
  auto key = std::dynamic_pointer_cast<TCPKeyClass>(gTCPKey);
  ASSERT_TRUE(key);
  key->mAnswerTimer->SetPeriod(500);
  auto pairOnce = [&](bool answerNever) {
    w.PassCodeEF->SetText("1234");
    w.RegistPB_Action();
    EXPECT_FALSE(w.RegistPB->Enabled() || w.PassCodeEF->Enabled() || w.iPhonePM->Enabled());
    EXPECT_TRUE(w.WaitPW->Visible());
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    std::string request;
    WaitFor([&] {
      request += peer->readAll().toStdString();
      return request.size() >= 8 && request.size() >= 8u + static_cast<unsigned char>(request[4]);
    });
    EXPECT_NE(request.find("1234"), std::string::npos);
    if (!answerNever) peer->close();
    // No answer in time, or the peer gone: the panel is usable again.
    EXPECT_TRUE(WaitFor([&] { return w.RegistPB->Enabled() && w.PassCodeEF->Enabled() && w.iPhonePM->Enabled(); }, 5000));
    EXPECT_FALSE(w.WaitPW->Visible());
    EXPECT_FALSE(hasTargetServer());
    delete peer;
  };
  pairOnce(false);
  pairOnce(true);
  key->mAnswerTimer->SetPeriod(TCPKeyClass::kAnswerTimeoutMs);
}

}  // namespace

namespace {

// The link check opens the window from its cooperative thread while nothing is paired: in Sync
// mode once a device is seen (and lists it), in App mode on every pass (on the pass-code page).
TEST_F(PairingPanelTest, LinkCheckOpensTheWindowForPairing) {
  ASSERT_EQ(SyncWin::Existing(), nullptr);
  Devices({{"app.local", "10.0.0.7:50007"}});
  CheckTimerAction();
  ASSERT_TRUE(WaitFor([] { return gExSyncWin && gCheck && gCheck->State() == platform::Thread::kNotRunning; }));
  Quiet();
  SyncWin* w = SyncWin::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ServicePanel->Value(), 0);
  ASSERT_EQ(w->iPhonePM->ListCount(), 1);
  EXPECT_EQ(w->iPhonePM->Text(), "app.local");
  EXPECT_TRUE(w->ServicePanel->Visible());
  w->Close();
  Settle(100);

  gMode = 1;
  gListR->DeleteAllRows();
  CheckTimerAction();
  ASSERT_TRUE(WaitFor([] { return gExSyncWin && gCheck && gCheck->State() == platform::Thread::kNotRunning; }));
  Quiet();
  w = SyncWin::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ServicePanel->Value(), 2);
  EXPECT_TRUE(w->ServicePanel->Visible());
}

}  // namespace
