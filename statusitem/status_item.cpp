/*
 * Keeps the tray item's icon and menu in step with the link state and turns chosen rows into
 * commands. Init makes the item and attaches the first menu; a chosen row comes back as tag text
 * and caption to DoMenuAction, which picks the command. Several commands change the shared state,
 * write the settings and then call UpdateStatusItemMenuItem, which builds a new menu from
 * SnapquilModule's variables instead of editing the old one. Building handles events midway, so a
 * generation number decides which of several overlapping builds is attached.
 */
#include "statusitem/status_item.h"

#include <memory>
#include <vector>

#include "core/core_init.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_objects.h"
#include "link/link_status.h"
#include "link/paired_devices.h"
#include "platform/application.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/tcp_socket.h"
#include "platform/thread.h"
#include "plugins/status_item_mbs.h"
#include "screenshot/screenshot_module.h"
#include "statusitem/login_item.h"
#include "statusitem/prefer_win.h"
#include "ui/main/sync_win.h"

namespace StatusItemModule {

int32_t gConnectStatus = 0;
std::string gQuitSnapquil;
// Null before Init and after ReleaseStatusItem. The icon and menu functions test for that, but
// CreateStatusItemMenu does not, so the item must be made before it is called.
std::unique_ptr<plugins::NSStatusItemMBS> gSim;
std::vector<platform::MenuItemPtr> gItems;

// The function's own name becomes part of the lookup key, so renaming one of these functions also
// changes the key of its localized text.
#define STATUSITEM_TEXT(name, english)                                                        \
  std::string name(const std::string& language) {                                             \
    return platform::SystemGetLocalizedString("StatusItemModule." #name, english, language); \
  }
STATUSITEM_TEXT(kHideSnapquilVaxilWindow, "Hide Snapquil Vaxil Window")
STATUSITEM_TEXT(kShowSnapquilVaxilWindow, "Show Snapquil Vaxil Window")
STATUSITEM_TEXT(kSynchroON, "Activate Sync")
STATUSITEM_TEXT(kSynchroOFF, "Deactivate Sync")
STATUSITEM_TEXT(kQuitSnapquil, "Quit Snapquil Vaxil xxxxx")
#undef STATUSITEM_TEXT

namespace {

// Rebuilds that started later win: a build that gave way to one started after it attaches nothing.
uint64_t gMenuGeneration = 0;

// A negative tag gives an empty tag text, which DoMenuAction ignores; the parent rows of submenus
// use this.
platform::MenuItemPtr Row(const std::string& caption, int tag, bool checked = false) {
  auto item = platform::MenuItem::New(caption, tag < 0 ? std::string() : std::to_string(tag));
  item->Checked = checked;
  return item;
}

// Mode 0 asks for a target server and mode 1 for a target client; another mode counts as not
// paired.
bool IsPaired() {
  using namespace SnapquilModule;
  return (gMode == 0 && hasTargetServer()) || (gMode == 1 && hasTargetClient());
}

}  // namespace

void Init() {
  std::string quit = kQuitSnapquil();
  // A localized caption without the five-character placeholder is kept as it stands, with no
  // version in it.
  if (auto at = quit.find("xxxxx"); at != std::string::npos) quit.replace(at, 5, platform::ShortVersion());
  gQuitSnapquil = quit;
  gSim = std::make_unique<plugins::NSStatusItemMBS>();
  gSim->Chosen = [](const platform::MenuItemPtr& chosen) {
    platform::CatchAndLog("StatusItem Action", [&] { DoMenuAction(chosen->Tag, chosen->Text); });
  };
  // The quit caption must be ready by now, because the menu built by the next call copies it into
  // its last row.
  CreateStatusItemMenu();
  UpdateStatusItemMenuItem();
}

void CreateStatusItemMenu() {
  gSim->CreateMenuRight(-1);
  gSim->SetTitle("");
  gSim->SetHighlightMode(true);
  SetStatusItemIcon(1);
  gSim->SendActionOn(6);
}

void ReleaseStatusItem() {
  gSim.reset();
  gItems.clear();
}

void SetStatusItemIcon(int32_t) {
  using namespace SnapquilModule;
  // The state is stored before the item is tested, so gConnectStatus stays current even with no
  // item to draw on. IsSyncConnect is asked only while activated: activated without a link gives
  // 1, with it 2.
  int32_t state = 0;
  if (gActivated) state = IsSyncConnect() ? 2 : 1;
  gConnectStatus = state;
  if (!gSim) return;
  platform::PicturePtr picture = state == 0 ? status_highlighted_my1()
                                 : state == 1 ? status_not_connected_my1()
                                              : status_connected_my1();
  platform::PicturePtr mask = state == 2 ? status_highlighted_msk_my1() : status_not_connected_msk_my1();
  gSim->SetImage(plugins::NSImageMBS(picture, mask));
}

platform::MenuItemPtr BuildStatusMenu() {
  using namespace SnapquilModule;
  auto menu = platform::MenuItem::New();
  std::vector<platform::MenuItemPtr> items;
  auto add = [&items](const platform::MenuItemPtr& parent, const platform::MenuItemPtr& item) {
    items.push_back(item);
    parent->Append(item);
  };
  add(menu, Row(gExSyncWin ? kHideSnapquilVaxilWindow() : kShowSnapquilVaxilWindow(), 1));
  add(menu, Row(gActivated ? kSynchroOFF() : kSynchroON(), 2));
  // The 0 stands apart from the 1 and 2 that DoMenuLoginItem passes to add and remove. The answer
  // picks both caption and tag, so the row offers the opposite of the present setting.
  const bool login = LoginItemModule::CheckLoginItem(0);
  add(menu, Row(login ? LoginItemModule::kDelLoginItem() : LoginItemModule::kAddLoginItem(), login ? 72 : 71));
  add(menu, platform::MenuItem::Separator());
  auto shots = Row(kScreenShot(), -1);
  add(shots, Row(kScreenShot_Full(), 92));
  add(shots, Row(kScreenShot_Window(), 90));
  add(shots, Row(kScreenShot_Menu(), 93));
  add(menu, shots);
  add(menu, platform::MenuItem::Separator());

  if (gMode == 0 || gMode == 1) {
    // Copies: the walk gives way once per device.
    const std::vector<std::string> names = gMode == 0 ? gRegServerName : gRegClientName;
    const std::vector<std::string> services = gMode == 0 ? gRegServerService : gRegClientService;
    const std::string currentName = gMode == 0 ? gServerName : gClientName;
    const std::string currentService = gMode == 0 ? gServerService : gClientService;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Name and service must both match, so of two devices sharing a name just the one with the
      // current service is ticked. The size test covers a service list shorter than the name list.
      const bool current = names[i] == currentName && i < services.size() && services[i] == currentService;
      // The row number travels in the tag: the fourth device gets 10003, and DoMenuAction
      // subtracts 10000 to get 3 back.
      add(menu, Row(names[i], 10000 + static_cast<int>(i), current));
      // Pending events run here and may start another rebuild before this one ends;
      // UpdateStatusItemMenuItem then drops this older result.
      platform::DoEvents();
    }
    if (!names.empty()) add(menu, platform::MenuItem::Separator());
  }

  // Asked after the device loop, as events handled there may have changed the pairing.
  const bool paired = IsPaired();
  // With the window closed or no device paired, the registration rows are shown. With the window
  // open and a device paired, they appear only if the panel is at value 1 or there is no window or
  // panel to ask.
  bool registration = !gExSyncWin || !paired;
  if (!registration) {
    SyncWin* w = SyncWin::Existing();
    registration = !w || !w->ServicePanel || w->ServicePanel->Value() == 1;
  }
  if (registration) {
    add(menu, Row(kAddRegist(), 11));
    if (paired) add(menu, Row(kReleaseRegist(), 12));
    add(menu, platform::MenuItem::Separator());
  }
  auto modes = Row(kMode() + (gMode == 0 ? " (Sync)" : " (App)"), -1);
  add(modes, Row(kMode_SnapquilSync(), 61, gMode == 0));
  add(modes, Row(kMode_SnapquilApp(), 62, gMode == 1));
  add(menu, modes);
  add(menu, platform::MenuItem::Separator());
  add(menu, Row(kSound(), 51, gPlaySound));
  add(menu, Row(gClipCheck ? kClipCheckAlways() : kClipCheckConnected(), 52, gClipCheck));
  add(menu, Row(kAutoSend(), 53, gAutoSend));
  add(menu, platform::MenuItem::Separator());
  add(menu, Row(kPreferencesS(), 80));
  add(menu, platform::MenuItem::Separator());
  add(menu, Row(gQuitSnapquil, 9999));
  return menu;
}

void UpdateStatusItemMenuItem() {
  // The number is taken before building. If build 5 handles an event that starts build 6, build 6
  // attaches its menu and build 5 then finds 6 in the counter and returns without replacing it.
  const uint64_t generation = ++gMenuGeneration;
  platform::MenuItemPtr menu = BuildStatusMenu();
  if (generation != gMenuGeneration) return;  // a later rebuild finished meanwhile
  gItems.clear();
  gItems.push_back(menu);
  if (gSim) gSim->SetMenu(menu);
}

platform::MenuItemPtr CurrentStatusMenu() { return gSim ? gSim->Menu() : nullptr; }

void DoMenuAction(const std::string& tagText, const std::string& caption) {
  using namespace SnapquilModule;
  // At most six digits are accepted, so the largest value is 999999 and the sum below cannot
  // overflow an int. A sign or any other character ends the call with nothing done.
  if (tagText.empty() || tagText.size() > 6) return;
  int tag = 0;
  for (char c : tagText) {
    if (c < '0' || c > '9') return;
    tag = tag * 10 + (c - '0');
  }
  // Device rows 0 to 100; the caption goes along as the device name.
  if (tag >= 10000 && tag <= 10100) {
    DoMenuChangeDevice(caption, tag - 10000);
    return;
  }
  switch (tag) {
    case 1: DoMenuShowSnapquilVaxilWindow(); break;
    case 2: DoMenuSynchro(); break;
    // The caption is looked up anew instead of passing on the row's text, because
    // DoMenuRegistDevice and DoMenuChangeMode recognize their command by comparing with these same
    // texts.
    case 11: DoMenuRegistDevice(kAddRegist()); break;
    case 12: DoMenuRegistDevice(kReleaseRegist()); break;
    case 61: DoMenuChangeMode(kMode_SnapquilSync()); break;
    case 62: DoMenuChangeMode(kMode_SnapquilApp()); break;
    case 51: DoMenuSound(); break;
    case 52: DoMenuClipCheck(); break;
    case 53: DoMenuAutoSend(); break;
    case 80: DoMenuPreference(); break;
    case 71:
    case 72: DoMenuLoginItem(tag); break;
    case 90:
    case 92:
    // Tags 90, 92 and 93 become 0, 2 and 3 as the first argument.
    case 93: ScreenShotModule::DoStartScreenShot(tag - 90, 8); break;
    case 9999: DoMenuQuit(); break;
    default: break;
  }
}

void DoMenuSynchro() {
  SnapquilModule::DoActivatedClick(!SnapquilModule::gActivated);
  // Comes after the click because the icon is worked out from gActivated, not from the 1 passed
  // here.
  SetStatusItemIcon(1);
  SnapquilModule::SnapquilInfoWrite();
}

void DoMenuLoginItem(int32_t tag) {
  // 71 becomes 1 and 72 becomes 2. The rebuild afterwards asks for the login item again and swaps
  // the row.
  LoginItemModule::CheckLoginItem(tag - 70);
  UpdateStatusItemMenuItem();
}

void DoMenuQuit() {
  using namespace SnapquilModule;
  // The connections are ended before the registration services are stopped, and both before saving
  // and quitting. Each step is tested on its own, so quitting with nothing running goes straight
  // to the save.
  if (gTCPKey && gTCPKey->IsConnected()) gTCPKey->Disconnect();
  if (gTCPSync && gTCPSync->IsConnected()) SyncDisconnect();
  if (gRegistSync) RegistSyncStop(true);
  if (gRegistKey) RegistKeyStop(true);
  // The clip file, then "info.txt"; once, so the way out does not write them again.
  SaveForQuit();
  if (auto* app = platform::Application::Current()) app->Quit(0);
}

void DoMenuShowSnapquilVaxilWindow() {
  if (SnapquilModule::gExSyncWin) {
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    return;
  }
  SyncWin& w = SyncWin::Get();
  w.Show();
  SnapquilModule::DoLedOnOff(SnapquilModule::IsSyncConnect());
}

void DoMenuChangeMode(const std::string& caption) {
  using namespace SnapquilModule;
  // A caption counts only when it names the mode that is not in force, so choosing the ticked row
  // again changes nothing.
  const bool toSync = gMode == 1 && caption == kMode_SnapquilSync();
  const bool toApp = gMode == 0 && caption == kMode_SnapquilApp();
  if (!toSync && !toApp) return;
  if (gExSyncWin) {
    SyncWin& w = SyncWin::Get();
    // gMode still holds the old mode here, so the list tested is that of the mode being entered.
    // Going to mode 0 with no registered server sets the panel to 0; with at least one it is set
    // to 1.
    if (toSync && gRegServerName.empty()) {
      w.ServicePanel->SetValue(0);
      w.ShowServicePanel(false);
    } else if (toApp && gRegClientName.empty()) {
      w.ServicePanel->SetValue(2);
      w.ShowServicePanel(false);
    } else {
      w.ServicePanel->SetValue(1);
      w.ShowServicePanel(true);
    }
  }
  // The check timer is stopped across the change and armed again once the new mode stands. The
  // menu is rebuilt last, since its device list and ticks depend on gMode.
  StopCheckTimer();
  ChangeMode();
  ArmCheckTimer();
  SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuRegistDevice(const std::string& caption) {
  using namespace SnapquilModule;
  const bool remove = caption == kReleaseRegist();
  if (!remove && caption != kAddRegist()) return;
  // Adding first brings the window's panel to value 0 and stops a running gRegistKey; removing
  // leaves the window alone. Both then go through Unregist, with true only for removal.
  if (!remove) {
    SyncWin& w = SyncWin::Get();
    w.ShowServicePanel(true);
    w.ServicePanel->SetValue(0);
    if (gRegistKey) RegistKeyStop(true);
  }
  Unregist(remove);
  ArmCheckTimer();
}

// The device is switched before saving and rebuilding, so the new menu ticks the new current
// device.
void DoMenuChangeDevice(const std::string& name, int64_t row) {
  SnapquilModule::ChangeDevice(name, row);
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuSound() {
  // The flag is flipped first, as the rebuilt menu takes its tick from it.
  SnapquilModule::gPlaySound = !SnapquilModule::gPlaySound;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuClipCheck() {
  // Here the rebuild changes the row's caption as well as its tick.
  SnapquilModule::gClipCheck = !SnapquilModule::gClipCheck;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuAutoSend() {
  SnapquilModule::gAutoSend = !SnapquilModule::gAutoSend;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuPreference() {
  // The modal call holds this function until the window is done, so the rebuild sees the settings
  // chosen there.
  PreferWin::Get().ShowModal();
  UpdateStatusItemMenuItem();
}

}  // namespace StatusItemModule
