// The pairing panel's methods and handlers, as far as the frame needs them before the panel's own
// code is there: the panel shown or hidden and the backdrop are real, the rest does nothing yet.
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/application.h"
#include "ui/main/sync_win.h"

// With the panel's height of 60, showing gives a window height of 436 and puts PreviewPanel at 60;
// hiding gives 376 and puts it at 0. PreviewPanel keeps its own height in both cases. Both panels
// must already exist.
void SyncWin::ShowServicePanel(bool show) {
  if (show) {
    SetHeight(436);
    PreviewPanel->SetTop(ServicePanel->Height());
    // Lets pending events run after the lists have moved down and before the panel appears in the
    // gap. Other handlers can therefore run in the middle of this method.
    platform::DoEvents(-1);
    ServicePanel->SetVisible(true);
  } else {
    ServicePanel->SetVisible(false);
    SetHeight(436 - ServicePanel->Height());
    PreviewPanel->SetTop(0);
  }
}

void SyncWin::SetServicePanelBackpic() {
  auto picture = platform::Picture::New(ServicePanel->Width(), ServicePanel->Height(), 24);
  platform::PicturePtr source =
      SnapquilModule::gMode == 0 ? SnapquilModule::listBackgroundSync() : SnapquilModule::listBackgroundApp();
  // Stretches the whole source picture over the panel's area. A null source gives a source size of
  // 0 by 0 instead of being dereferenced for its size.
  picture->Graphics()->DrawPicture(source, 0, 0, picture->Width(), picture->Height(), 0, 0,
                                   source ? source->Width() : 0, source ? source->Height() : 0);
  SetBackdrop(picture);
}

void SyncWin::CheckBonjourClientRegist() {}
void SyncWin::CheckBonjourServerRegist() {}
void SyncWin::DoDeviceDetection() {}
void SyncWin::DoOption(const platform::MenuItemPtr&) {}
// Hands out a new, empty item on each call, whatever the index.
platform::MenuItemPtr SyncWin::MakeOptionMenu(int) { return platform::MenuItem::New(); }

void SyncWin::ServicePanel_Change() {}
void SyncWin::PassCodeEF_Open() {}
void SyncWin::PassCodeEF_TextChange() {}
void SyncWin::ServerNameST_Open() {}
void SyncWin::iPhonePM_Open() {}
void SyncWin::ActiveCV_Open() {}
bool SyncWin::OptionCVB_MouseDown(platform::Canvas&, int, int) { return false; }
void SyncWin::OptionCVB_MouseEnter(platform::Canvas&) {}
void SyncWin::RegistPB_Action() {}
void SyncWin::WiFiSwitch_Open() {}
bool SyncWin::WiFiSwitch_MouseDown(int, int) { return false; }
void SyncWin::WiFiSwitch_MouseEnter() {}
void SyncWin::StatusEraseTimer_Action() {}
void SyncWin::MakePassCodeTimer_Action() {}
void SyncWin::CheckLedTimer_Action() {}
