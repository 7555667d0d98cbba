/*
 * Shows the link's state to the user: status line, lamp, switch and status item icon, and a
 * caution box for what needs words. The functions that draw on the main window fetch it through
 * LinkWindow for each call and skip that part when it is closed, so callers may report state at
 * any time. The switch picture is composed anew from two images on each call to SetWiFiSwitch.
 */
#include "link/link_status.h"

#include "core/core_state.h"
#include "core/resources.h"
#include "link/link_objects.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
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
  // Nothing is redrawn when the lamp already shows this state, so the link check can call this on
  // each pass. That relies on mLedOnOff matching the backdrop: whoever changes one must change the
  // other, as SyncDisconnect does.
  if (!w || on == w->mLedOnOff) return;
  w->ActiveCV->SetBackdrop(on ? ledonMy1() : ledoffMy1());
  w->ActiveCV->Refresh(true);
  w->mLedOnOff = on;
}

namespace {

// Black wherever the picture covers, as much as it covers: drawn into a mask, it adds the
// picture's opacity there.
platform::PicturePtr Covering(const platform::PicturePtr& picture) {
  auto ink = platform::Picture::New(picture->Width(), picture->Height());
  auto g = ink->Graphics();
  g->ForeColor = platform::RGB(0, 0, 0);
  g->FillRect(0, 0, ink->Width(), ink->Height());
  // A picture without a mask stays a full black rectangle, so it counts as covering its whole
  // area.
  if (picture->HasMask()) ink->SetMask(picture->Mask()->Clone());
  return ink;
}

}  // namespace

platform::PicturePtr GetWifiSwitchPic(bool on) {
  platform::PicturePtr result;
  platform::CatchAndLog("GetWifiSwitchPic", [&] {
    platform::PicturePtr slider = switchSync14();
    platform::PicturePtr frame = switch_overlay2_16();
    if (!slider || !frame) throw platform::NilObjectException("switch pictures");
    auto picture = platform::Picture::New(frame->Width(), frame->Height(), 24);
    // At -18 the slider's first 18 columns fall outside the picture and its column 18 lands at x =
    // 0.
    const int sliderX = on ? 1 : -18;
    auto g = picture->Graphics();
    g->DrawPicture(slider, sliderX, 1);
    g->DrawPicture(frame, 0, 0);
    // The switch has the outline of its two pictures: what neither covers (the frame's rounded
    // corners) stays clear and shows what lies behind it, not the new picture's white.
    auto outline = picture->Mask(true)->Graphics();
    // White in a mask is clear, so the outline starts fully clear. The two coverings must be drawn
    // at the same offsets as the pictures above, or the outline would not fit them.
    outline->ForeColor = platform::RGB(255, 255, 255);
    outline->FillRect(0, 0, picture->Width(), picture->Height());
    outline->DrawPicture(Covering(slider), sliderX, 1);
    outline->DrawPicture(Covering(frame), 0, 0);
    // Set last, so an exception on the way leaves the result null, not half drawn.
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
    // Outside the window test: the icon follows the switch even while the window is closed.
    StatusItemModule::SetStatusItemIcon();
  });
}

void TellUser(const std::string& message, const std::string& explanation) {
  platform::MessageDialog d;
  d.Icon = platform::MessageDialog::GraphicCaution;
  d.Message = message;
  d.Explanation = explanation;
  d.ShowAside();
}

}  // namespace SnapquilModule
