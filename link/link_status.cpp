#include "link/link_status.h"

#include "core/core_state.h"
#include "core/resources.h"
#include "link/link_objects.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "statusitem/status_item.h"
#include "ui/main/sync_win.h"

namespace SnapquilModule {

SyncWin* LinkWindow() { return gExSyncWin ? SyncWin::Existing() : nullptr; }

void SetStatus(const std::string& text) {
  platform::CatchAndLog("SetStatus", [&] {
    SyncWin* w = LinkWindow();
    if (!w) return;
    w->StatusST->SetText(text);
    w->StatusEraseTimer->SetMode(platform::Timer::ModeSingle);
    w->WaitPW->SetVisible(false);
  });
}

std::string ErrorName(int32_t code) {
  switch (code) {
    case 100:
      return "OpenDriverError";
    case 102:
      return "LostConnection";
    case 103:
      return "NameResolutionError";
    case 105:
      return "AddressInUseError";
    case 106:
      return "InvalidStateError";
    case 107:
      return "InvalidPortError";
    case 108:
      return "OutOfMemoryError";
    default:
      return "Error...=" + std::to_string(code);
  }
}

void SetErrData(int32_t code) {
  platform::CatchAndLog("SetErrData", [&] { SetStatus(ErrorName(code)); });
}

void DoLedOnOff(bool on) {
  SyncWin* w = LinkWindow();
  if (!w || on == w->mLedOnOff) return;
  w->ActiveCV->SetBackdrop(on ? ledonMy1() : ledoffMy1());
  w->ActiveCV->Refresh(true);
  w->mLedOnOff = on;
}

platform::PicturePtr GetWifiSwitchPic(bool on) {
  platform::PicturePtr result;
  platform::CatchAndLog("GetWifiSwitchPic", [&] {
    platform::PicturePtr slider = switchSync14();
    platform::PicturePtr frame = switch_overlay2_16();
    if (!slider || !frame) throw platform::NilObjectException("switch pictures");
    auto picture = platform::Picture::New(frame->Width(), frame->Height(), 24);
    auto g = picture->Graphics();
    g->DrawPicture(slider, on ? 1 : -18, 1);
    g->DrawPicture(frame, 0, 0);
    result = picture;
  });
  return result;
}

void SetWiFiSwitch(bool on) {
  platform::CatchAndLog("SetWifiSwitch", [&] {
    if (SyncWin* w = LinkWindow()) {
      w->WiFiSwitch->SetBackdrop(GetWifiSwitchPic(on));
      w->WiFiSwitch->Refresh(true);
    }
    StatusItemModule::SetStatusItemIcon();
  });
}

}  // namespace SnapquilModule
