// The pairing panel of the main window: its three pages (choose a device and type its code, the
// paired device with lamp and switch, the pass code shown), their handlers and timers, and the
// option menu behind the panel's option buttons.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_objects.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "link/partner_pin.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "statusitem/status_item.h"
#include "ui/main/sync_win.h"

using namespace SnapquilModule;

namespace {

constexpr int kPanelHeight = 60;
constexpr int kWindowHeight = 436;
constexpr const char* kDeviceTagPrefix = "device:";

// A routine that gave way may find the window gone (closed and released meanwhile): it stops there.
void StillThere(const std::weak_ptr<int>& token) {
  // The token watches mPanelToken. Once that is released the exception leaves the calling routine
  // at once, so no member is touched after the window is gone.
  if (token.expired()) throw platform::NilObjectException("SyncWin gone");
}

// The generator is built at the first call and then shared, so the successive ticks of the pass
// code animation draw from one sequence.
platform::Random& AnimationRandom() {
  static platform::Random r;
  return r;
}

}  // namespace

// The window grows before the panel appears and shrinks after it is hidden. With a panel 60 high
// the hidden state is 436 - 60 = 376 high and the preview sits at the top; shown, the window is
// 436 high and the preview starts at 60.
void SyncWin::ShowServicePanel(bool show) {
  if (show) {
    SetHeight(kWindowHeight);
    PreviewPanel->SetTop(ServicePanel->Height());
    // The token is copied to a local before events run: a handler run by DoEvents may close the
    // window, and the local can still be asked afterwards when the members cannot.
    const std::weak_ptr<int> token = mPanelToken;
    platform::DoEvents(-1);
    StillThere(token);
    ServicePanel->SetVisible(true);
  } else {
    ServicePanel->SetVisible(false);
    SetHeight(kWindowHeight - ServicePanel->Height());
    PreviewPanel->SetTop(0);
  }
}

void SyncWin::SetServicePanelBackpic() {
  platform::PicturePtr source;
  if (gMode == 0) source = listBackgroundSync();
  else if (gMode == 1) source = listBackgroundApp();
  // A mode other than 0 or 1 ends here as well as a missing picture. Nothing in this method
  // catches the exception, so it reaches the caller.
  if (!source) throw platform::NilObjectException("SetServicePanelBackpic");
  auto picture = platform::Picture::New(ServicePanel->Width(), ServicePanel->Height(), 24);
  // The whole source picture is scaled into the panel's size, whatever its own proportions are.
  picture->Graphics()->DrawPicture(source, 0, 0, picture->Width(), picture->Height(), 0, 0, source->Width(),
                                   source->Height());
  SetBackdrop(picture);
}

void SyncWin::ShowServerName(const std::string& name) {
  // One line of plain text, whatever the peer called itself.
  ServerNameST->SetText(platform::StripControlCharacters(name));
}

void SyncWin::CheckBonjourClientRegist() {
  platform::CatchAndLog("Check Bonjour", [this] {
    const std::weak_ptr<int> token = mPanelToken;
    if (gRegistComp) RegistCompClose();
    if (ServicePanel->Value() != 0) {
      PassCodeEF->SetText("");
      ServicePanel->SetValue(0);
    }
    // The devices as the table holds them now; the popup is rebuilt whenever they differ from
    // what it lists, a device replaced by another included.
    std::vector<std::pair<std::string, std::string>> devices;
    if (gListR) {
      for (int32_t i = 0; i < gListR->ListCount(); ++i) devices.emplace_back(gListR->mHost.at(i), gListR->mIP.at(i));
    }
    // Equal counts are required first, which also keeps the popup's row numbers in range in the
    // loop below. Name and address are both compared, so a device that only changed its address
    // causes a rebuild too.
    bool same = static_cast<int>(devices.size()) == iPhonePM->ListCount();
    for (std::size_t i = 0; same && i < devices.size(); ++i) {
      same = iPhonePM->List(static_cast<int>(i)) == devices[i].first &&
             iPhonePM->RowTag(static_cast<int>(i)) == devices[i].second;
    }
    // An unchanged list leaves the popup alone, so the user's choice and a half-typed code survive
    // the repeated checks.
    if (same) return;
    // The selection is kept by name, because row numbers lose their meaning once the rows are
    // deleted.
    const std::string remembered = iPhonePM->ListIndex() >= 0 ? iPhonePM->Text() : "";
    iPhonePM->DeleteAllRows();
    // The loop runs over the local copy, so a service table that changes during Yield cannot
    // disturb it. The window is checked after each Yield because the next pass touches the popup
    // again.
    for (const auto& [host, ip] : devices) {
      iPhonePM->AddRow(host);
      iPhonePM->SetRowTag(iPhonePM->ListCount() - 1, ip);
      platform::Yield();
      StillThere(token);
    }
    const int n = iPhonePM->ListCount();
    iPhonePM->SetEnabled(n > 0);
    PassCodeST->SetEnabled(n > 0);
    PassCodeEF->SetEnabled(n > 0);
    if (n == 0) RegistPB->SetEnabled(false);
    else PassCodeEF_TextChange();
    // The panel is switched only when its state is wrong. Visible with n = 0 compares true with
    // true and hides it; hidden with n = 2 compares false with false and shows it; the other two
    // cases do nothing.
    if (ServicePanel->Visible() == (n == 0)) ShowServicePanel(n > 0);
    if (n > 0) {
      if (!remembered.empty()) {
        for (int i = 0; i < iPhonePM->ListCount(); ++i) {
          if (iPhonePM->List(i) == remembered) iPhonePM->SetListIndex(i);
          platform::Yield();
          StillThere(token);
        }
      }
      // The first device is taken when none was remembered or the remembered one has left the
      // list. The count is asked again because the loop above gave way.
      if (iPhonePM->ListIndex() < 0 && iPhonePM->ListCount() > 0) iPhonePM->SetListIndex(0);
    }
  });
}

void SyncWin::CheckBonjourServerRegist() {
  platform::CatchAndLog("Check Bonjour", [this] {
    const std::weak_ptr<int> token = mPanelToken;
    if (gRegistSync) RegistSyncStop(true);
    if (!gRegistKey) RegistKeyOpen();
    if (ServicePanel->Value() != 2) {
      for (platform::Label* digit : PCSerST) {
        digit->SetText("");
        platform::Yield();
        StillThere(token);
      }
      ServicePanel->SetValue(2);
    }
    // The pass code is the only way to pair from here: the panel shows it.
    if (!ServicePanel->Visible()) ShowServicePanel(true);
    bool found = false;
    // The table and its count are tested anew on each pass, since Yield lets other code shorten or
    // drop the table.
    for (int32_t i = 0; gListR && i < gListR->ListCount(); ++i) {
      if (gListR->mName.at(i) == gMyKeyService) {
        gKeyIP = gListR->mIP.at(i);
        found = true;
        break;
      }
      platform::Yield();
    }
    // With no row for the own pairing service, the address of an earlier pass must not stay behind
    // as if it were current.
    if (!found) gKeyIP.clear();
    // A connection in progress keeps the socket; its end lets a later pass listen again.
    const bool idle = gTCPKey && !gTCPKey->IsConnected();
    // With gRegistKey set, a service not yet in the table arms the check timer, and a service
    // found there starts the listener. Listening starts only if it is not already on and the
    // socket is idle. Without gRegistKey a missing row leads to no action here.
    if (gRegistKey) {
      if (!found) ArmCheckTimer();
      else if (!gRegistKeyListen && idle) RegistKeyStart(gKeyIP);
    } else if (found && !gRegistKeyListen && idle) {
      RegistKeyStart(gKeyIP);
    }
  });
}

void SyncWin::DoDeviceDetection() { DoActivated(true); }

void SyncWin::ShowPassCode() {
  // A code shorter than the row of labels leaves the rest blank: three characters fill three
  // labels and clear the fourth.
  for (std::size_t k = 0; k < PCSerST.size(); ++k)
    PCSerST[k]->SetText(k < gPassCode.size() ? gPassCode.substr(k, 1) : "");
}

// Starts a single tick; MakePassCodeTimer_Action then arms the next one itself. gCount is not
// reset here and must be set before a new run: a finished run leaves it at 20, where a tick writes
// the fourth label and stops.
void SyncWin::StartPassCodeAnimation() { MakePassCodeTimer->SetMode(platform::Timer::ModeSingle); }

void SyncWin::HidePassCode() {
  // The timer is stopped before the labels are cleared, so that no later tick of the animation
  // writes characters over the blanks.
  MakePassCodeTimer->SetMode(platform::Timer::ModeOff);
  for (platform::Label* digit : PCSerST) digit->SetText("");
}

// Takes back what RegistPB_Action disabled. The button goes through PassCodeEF_TextChange, so it
// comes back only with a device in the list and a valid code in the field.
void SyncWin::RestorePairingControls() {
  const bool devices = iPhonePM->ListCount() > 0;
  iPhonePM->SetEnabled(devices);
  PassCodeST->SetEnabled(devices);
  PassCodeEF->SetEnabled(devices);
  if (devices) PassCodeEF_TextChange();
  else RegistPB->SetEnabled(false);
  WaitPW->SetVisible(false);
}

// ---- Handlers ----

void SyncWin::ServicePanel_Change() {
  platform::CatchAndLog("Service Pannel", [this] {
    PlaySound(delete_m());
    // Back on the pass-code page while the code is already out: show it, not four blanks.
    if (ServicePanel->Value() == 2 && gRegistKeyListen && !gPassCode.empty() &&
        MakePassCodeTimer->Mode() == platform::Timer::ModeOff)
      ShowPassCode();
  });
}

void SyncWin::PassCodeEF_Open() {
  platform::CatchAndLog("Pass Code", [this] { PassCodeEF->SetText(""); });
}

void SyncWin::PassCodeEF_TextChange() {
  // Runs at each edit and is also called directly after the list or the controls change, so the
  // button's state follows the text in the field.
  platform::CatchAndLog("Pass Code", [this] { RegistPB->SetEnabled(IsPassCode(PassCodeEF->Text())); });
}

void SyncWin::ServerNameST_Open() { ServerNameST->SetText(""); }

void SyncWin::iPhonePM_Open() {
  platform::CatchAndLog("Regist Device PM", [this] { iPhonePM->DeleteAllRows(); });
}

void SyncWin::ActiveCV_Open() {}

void SyncWin::RegistPB_Action() {
  platform::CatchAndLog("Regist Button", [this] {
    // The controls are locked before anything else, so a second click cannot start another pairing
    // while this one is being set up.
    RegistPB->SetEnabled(false);
    PassCodeEF->SetEnabled(false);
    iPhonePM->SetEnabled(false);
    const int row = iPhonePM->ListIndex();
    const std::string code = PassCodeEF->Text();
    // The button's state alone is not relied on: row, code and socket are checked again. The
    // controls are released before the throw, because CatchAndLog only ends the routine and would
    // leave them locked.
    if (row < 0 || !IsPassCode(code) || !gTCPKey) {
      RestorePairingControls();
      throw platform::OutOfBoundsException("no device or no pass code");
    }
    // The row's tag is the \"address:port\" text that CheckBonjourClientRegist stored with the
    // device. It is split into its two parts for StartPairing below.
    const std::string tag = iPhonePM->RowTag(row);
    // The host this pairing reaches: its sync service is the one trusted after the pairing.
    gPairingHost = iPhonePM->List(row);
    SetStatus("Connecting...");
    WaitPW->SetVisible(true);
    auto key = std::dynamic_pointer_cast<TCPKeyClass>(gTCPKey);
    if (key) key->StartPairing(AddressPart(tag), PortPart(tag));
  });
}

void SyncWin::WiFiSwitch_Open() {
  platform::CatchAndLog("WiFiSwitch", [this] { WiFiSwitch->SetBackdrop(GetWifiSwitchPic(gActivated)); });
}

bool SyncWin::WiFiSwitch_MouseDown(int x, int) {
  platform::CatchAndLog("WiFiSwitch", [this, x] {
    // Only a click on the half the switch would move to counts. At width 80, a switch that is on
    // reacts to x from 1 to 39 and one that is off to x from 41 to 79; the middle, 40, does
    // nothing.
    const double w = WiFiSwitch->Width();
    if (gActivated) {
      if (0 < x && x < w / 2) DoActivatedClick(false);
    } else if (w / 2 < x && x < w) {
      DoActivatedClick(true);
    }
  });
  return false;
}

void SyncWin::WiFiSwitch_MouseEnter() { WiFiSwitch->SetMouseCursor(platform::MouseCursor::FingerPointer); }

void SyncWin::StatusEraseTimer_Action() {
  platform::CatchAndLog("Status Erease Timer", [this] {
    StatusST->SetText("");
    WaitPW->SetVisible(false);
  });
}

void SyncWin::MakePassCodeTimer_Action() {
  // Every fifth tick settles one label: tick 5 writes the first character of gPassCode, tick 10
  // the second, up to tick 20, which writes the fourth and ends the run without arming the timer
  // again.
  if (gCount == 5 || gCount == 10 || gCount == 15 || gCount == 20) {
    const std::size_t k = static_cast<std::size_t>(gCount / 5);
    if (k - 1 < PCSerST.size()) PCSerST[k - 1]->SetText(k - 1 < gPassCode.size() ? gPassCode.substr(k - 1, 1) : "");
    if (gCount == 20) {
      MakePassCodeTimer->SetMode(platform::Timer::ModeOff);
      return;
    }
  }
  char buffer[32];
  // These characters are only for show and have no part in the pass code. A value of 4821.37 gives
  // \"21\" for the first label and one character more for each following label; a text of two
  // characters or fewer gives blanks, which also keeps substr in range.
  std::snprintf(buffer, sizeof buffer, "%g", AnimationRandom().Number() * 10000);
  const std::string r = buffer;
  for (std::size_t j = 0; j < PCSerST.size(); ++j) {
    // Settled labels are left alone. At tick 7 the first label (limit 5) keeps its character,
    // while those with limits 10, 15 and 20 still change.
    if (gCount < 5 * static_cast<int32_t>(j + 1)) PCSerST[j]->SetText(r.size() > 2 ? r.substr(2, j + 2) : "");
  }
  ++gCount;
  MakePassCodeTimer->SetMode(platform::Timer::ModeSingle);
}

void SyncWin::CheckLedTimer_Action() { DoLedOnOff(IsSyncConnect()); }

// ---- The option menu ----

platform::MenuItemPtr SyncWin::MakeOptionMenu(int index) {
  auto root = platform::MenuItem::New();
  // The lists and the current partner are taken from the side that gMode selects. They are
  // references to the shared state, not copies, so the size is read again on each pass of the
  // loop.
  const std::vector<std::string>& names = gMode == 0 ? gRegServerName : gRegClientName;
  const std::vector<std::string>& services = gMode == 0 ? gRegServerService : gRegClientService;
  const std::string& currentName = gMode == 0 ? gServerName : gClientName;
  const std::string& currentService = gMode == 0 ? gServerService : gClientService;
  bool devices = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Device items are told apart by their place, never by their caption: a device may be called
    // like a command.
    auto item = platform::MenuItem::New(names[i], kDeviceTagPrefix + std::to_string(i));
    // Name and service must both match, since two devices may share a name. The size test covers a
    // service list shorter than the name list.
    item->Checked = names[i] == currentName && i < services.size() && services[i] == currentService;
    root->Append(item);
    devices = true;
    platform::Yield();
  }
  if (devices) root->Append(platform::MenuItem::Separator());
  if (index == 0) {
    // Detection is offered only while the popup lists no device.
    if (iPhonePM->ListCount() == 0) root->Append(platform::MenuItem::New(kDetection()));
    root->Append(platform::MenuItem::New(kAddRegistCancel()));
  }
  if (index == 1) {
    root->Append(platform::MenuItem::New(kAddRegist()));
    root->Append(platform::MenuItem::New(kReleaseRegist()));
  }
  if (index == 0 || index == 1) root->Append(platform::MenuItem::Separator());
  auto mode = platform::MenuItem::New(kMode() + (gMode == 0 ? " (Sync)" : " (App)"));
  // The tags \"0\" and \"1\" do not start with the device prefix, so DoOption handles both items
  // by their caption.
  auto sync = platform::MenuItem::New(kMode_SnapquilSync(), "0");
  sync->Checked = gMode == 0;
  auto app = platform::MenuItem::New(kMode_SnapquilApp(), "1");
  app->Checked = gMode == 1;
  mode->Append(sync);
  mode->Append(app);
  root->Append(mode);
  root->Append(platform::MenuItem::Separator());
  auto sound = platform::MenuItem::New(kSound());
  sound->Checked = gPlaySound;
  root->Append(sound);
  // The caption itself changes with the setting, which is why DoOption accepts either of the two
  // texts for this command.
  auto clip = platform::MenuItem::New(gClipCheck ? kClipCheckAlways() : kClipCheckConnected());
  clip->Checked = gClipCheck;
  root->Append(clip);
  auto autoSend = platform::MenuItem::New(kAutoSend());
  autoSend->Checked = gAutoSend;
  root->Append(autoSend);
  root->Append(platform::MenuItem::Separator());
  root->Append(platform::MenuItem::New(kPreferencesS()));
  return root;
}

bool SyncWin::OptionCVB_MouseDown(platform::Canvas& member, int, int) {
  const int index = member.Index();
  bool ok = false;
  platform::CatchAndLog("Option Button", [this, index, &ok] {
    platform::MenuItemPtr menu = MakeOptionMenu(index);
    platform::MenuItemPtr chosen = menu->PopUp();
    if (chosen) DoOption(chosen);
    // A menu closed without a choice also counts as handled; false is returned only when an
    // exception cut the routine short.
    ok = true;
  });
  return ok;
}

void SyncWin::OptionCVB_MouseEnter(platform::Canvas& member) {
  if (member.Enabled()) member.SetMouseCursor(platform::MouseCursor::FingerPointer);
}

void SyncWin::DoOption(const platform::MenuItemPtr& item) {
  platform::CatchAndLog("DoOption", [this, item] {
    if (!item) return;
    const std::string& tag = item->Tag;
    // The tag is tested before any caption, so a device named like a command is still treated as a
    // device. \"device:2\" gives row 2; a number that cannot be read throws and is logged.
    if (tag.rfind(kDeviceTagPrefix, 0) == 0) {
      const long long row = std::stoll(tag.substr(std::char_traits<char>::length(kDeviceTagPrefix)));
      StatusItemModule::DoMenuChangeDevice(item->Text, row);
      return;
    }
    const std::string& caption = item->Text;
    if (caption == kMode_SnapquilSync() || caption == kMode_SnapquilApp()) {
      StatusItemModule::DoMenuChangeMode(caption);
    } else if (caption == kAddRegist() || caption == kReleaseRegist()) {
      StatusItemModule::DoMenuRegistDevice(caption);
    } else if (caption == kDetection()) {
      DoDeviceDetection();
    } else if (caption == kSound()) {
      StatusItemModule::DoMenuSound();
    } else if (caption == kClipCheckAlways() || caption == kClipCheckConnected()) {
      StatusItemModule::DoMenuClipCheck();
    } else if (caption == kAutoSend()) {
      StatusItemModule::DoMenuAutoSend();
    } else if (caption == kPreferencesS()) {
      StatusItemModule::DoMenuPreference();
    } else if (caption == kAddRegistCancel()) {
      CancelRegistration();
    } else {
      // A caption that matches no command is passed on as a device name, here without a row
      // number.
      StatusItemModule::DoMenuChangeDevice(caption);
    }
  });
}

void SyncWin::CancelRegistration() {
  // Returns to the first registered partner of the current mode and shows the paired page. Both
  // lists must have an entry, because name and service are taken from the same place; with no pair
  // the panel is hidden.
  if (gMode == 0 && !gRegServerName.empty() && !gRegServerService.empty()) {
    gServerName = gRegServerName.at(0);
    gServerService = gRegServerService.at(0);
    ServicePanel->SetValue(1);
  } else if (gMode == 1 && !gRegClientName.empty() && !gRegClientService.empty()) {
    gClientName = gRegClientName.at(0);
    gClientService = gRegClientService.at(0);
    ServicePanel->SetValue(1);
  } else {
    ShowServicePanel(false);
  }
  Close();
}
