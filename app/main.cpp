#include "core/app.h"
#include "core/core_init.h"
#include "imaging/dialogs/geometry_dialogs.h"
#include "imaging/filters/brightness_win.h"
#include "statusitem/status_item.h"
#include "ui/main/sync_win.h"

int main(int argc, char** argv) {
  App app(argc, argv);
  InstallMenu();
  // The start-up opens the main window on its pairing panel: at first use after "Yes", and in App
  // mode without a partner.
  App::gShowPairingPanel = [] {
    SyncWin& w = SyncWin::Get();
    w.Show();
    w.ShowServicePanel(true);
  };
  // The picture menu's filters and "Contrast/Brightness..." open the filter window.
  BrightnessWin::Install();
  // "Scale...", "Trimming", "Rotation...", "Mosaic" and "Erase Blue Tint..." open their dialogs.
  GeometryDialogs::Install();
  int code = app.Run();
  // Timers, threads and sockets go while the application's event objects still exist.
  SnapquilModule::ReleaseStartObjects();
  StatusItemModule::ReleaseStatusItem();
  return code;
}
