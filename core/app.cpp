/*
 * Brings the program up and down and holds its fixed tables. Opening runs the module starts in
 * order, each under its own guard, and only then picks one start action from the mode and link
 * state those modules share; closing saves. The menu and file type tables are built on first use
 * and handed out by reference, and the menu bar is filled from the former. A screen lookup backs
 * window placement.
 */
#include "core/app.h"

#include "core/core_init.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "web/google_translate.h"
#include "statusitem/status_item.h"

std::function<void()> App::gShowPairingPanel;

namespace {

void ShowPairingPanel() {
  // Calling an empty std::function throws std::bad_function_call, so an unset hook is tested for
  // first.
  if (App::gShowPairingPanel) {
    App::gShowPairingPanel();
  } else {
    platform::DebugLog("SyncWin");
  }
}

// The start cases after the modules are up.
void StartCase() {
  using namespace SnapquilModule;
  // An existing link target wins over the first-use question, and that question wins over the
  // panel: in mode 1 on first use, choosing the cancel button leaves the panel closed.
  if ((gMode == 0 && hasTargetServer()) || (gMode == 1 && hasTargetClient())) {
    StartActivation(gActivated);
  } else if (gUseFirstTime) {
    platform::MessageDialog d;
    d.Icon = platform::MessageDialog::GraphicQuestion;
    d.Message = kRegistSnapquil();
    d.ActionButton.Caption = kYes();
    d.CancelButton.Visible = true;
    d.CancelButton.Caption = kLater();
    if (d.ShowModal() == platform::MessageDialog::ActionChosen) ShowPairingPanel();
  } else if (gMode == 1) {
    ShowPairingPanel();
  }
}

}  // namespace

void App::Open() {
  // Each step is logged when it fails; the core and the status item start whatever came before.
  platform::CatchAndLog("GoogleTranslateModule.Init", [] { GoogleTranslateModule::Init(); });
  platform::CatchAndLog("SnapquilModule.Init", [] { SnapquilModule::Init(); });
  platform::CatchAndLog("StatusItemModule.Init", [] { StatusItemModule::Init(); });
  platform::CatchAndLog("App.Open", [] {
    SnapquilModule::PlaySound(SnapquilModule::startup_my0104());
    StartCase();
  });
}

void App::Close() {
  platform::CatchAndLog("App.Close", [] { SnapquilModule::SaveForQuit(); });
}

const std::vector<MenuEntry>& MenuEntries() {
  static const std::vector<MenuEntry> entries = {
      {"", "UntitledMenu2", "File", "", false},       {"File", "FileQuit", "Quit", "Cmd+Q", true},
      {"", "UntitledMenu0", "Edit", "", false},       {"Edit", "EditUndo", "Undo", "Cmd+Z", false},
      {"Edit", "UntitledMenu1", "-", "", false},      {"Edit", "EditCut", "Cut", "Cmd+X", false},
      {"Edit", "EditCopy", "Copy", "Cmd+C", false},   {"Edit", "EditPaste", "Paste", "Cmd+V", false},
      {"Edit", "EditClear", "Clear", "", false},
  };
  return entries;
}

// Of the nine rows, two menu headings and one separator are skipped, so six items are added.
void InstallMenu() {
  // File, then Edit; the menus' own rows and the separator are no items of their own here.
  for (const MenuEntry& e : MenuEntries())
    if (!e.menu.empty() && e.text != "-") platform::MenuBar::AddItem(e.name, e.shortcut, e.autoEnable);
  // This name must match the row in MenuEntries.
  platform::MenuBar::SetQuitItem("FileQuit");
}

const std::vector<FileTypeEntry>& FileTypes1() {
  static const std::vector<FileTypeEntry> types = {
      {"TextFile", ".txt", "TEXT"}, {"HexFile", ".bin", "TEXT"},  {"AnyFile", "", ""},
      {"JPEGFile", ".jpg", "JPEG"}, {"PNGFile", ".png", "PNGf"}, {"TIFFile", ".tif", "TIFF"},
  };
  return types;
}

namespace Utilities {

int32_t ScreenHolding(int32_t x, int32_t y) {
  const int count = platform::ScreenCount();
  for (int i = 0; i < count; ++i) {
    platform::Screen s(i);
    // Borders count as outside: with Left 0 and Width 1440, x from 1 to 1439 matches. Where
    // screens overlap, the lowest index wins.
    if (s.Left() < x && x < s.Left() + s.Width() && s.Top() < y && y < s.Top() + s.Height()) return i;
    platform::Yield();
  }
  return -1;
}

}  // namespace Utilities
