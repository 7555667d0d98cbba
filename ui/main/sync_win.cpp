// The main window's frame: its accessor, its life from Open to Close, the list layout and the
// window's own handlers.
#include "ui/main/sync_win.h"

#include <algorithm>
#include <memory>

#include "clip/data_class.h"
#include "core/app.h"
#include "core/clip_list_rows.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "link/activation.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/thread.h"
#include "statusitem/status_item.h"
#include "ui/commands/command_line.h"
#include "ui/main/preview_function_cc.h"
#include "web/google_trans_hv.h"

namespace {

// The height of the list layout with the pairing panel shown.
constexpr int kListLayoutHeight = 436;
// The list pages are laid out this high; they grow with a taller window.
constexpr int kPreviewPanelHeight = 487;

// Tells the user, once the closing window is gone, that its clips could not be written.
std::unique_ptr<platform::Timer> gSaveFailureNotice;

void SayClipsNotSaved() {
  if (!gSaveFailureNotice) {
    gSaveFailureNotice = std::make_unique<platform::Timer>([] {
      platform::MessageDialog d;
      d.Icon = platform::MessageDialog::GraphicCaution;
      d.Message = platform::SystemGetLocalizedString("SyncWin.kClipsNotSaved", "The clips could not be saved.");
      d.Explanation = platform::SystemGetLocalizedString(
          "SyncWin.kClipsNotSavedExplanation",
          "The settings were saved. The clips are kept and saved again with the next change and at quit.");
      d.ShowModal();
    });
    gSaveFailureNotice->SetName("SyncWin.SaveFailureNotice");
    gSaveFailureNotice->SetPeriod(0);
  }
  gSaveFailureNotice->SetMode(platform::Timer::ModeSingle);
}

}  // namespace

// ListD as the clip store sees it.
struct SyncWin::Rows : SnapquilModule::ClipListRows {
  Rows(SyncWin& window, platform::Listbox& list) : mWindow(window), mList(list) {}
  void InsertRow(int32_t row, const std::string& text) override {
    mList.InsertRow(row, text);
    mWindow.ClipRowInserted(row);
  }
  void RemoveRow(int32_t row) override {
    mList.RemoveRow(row);
    mWindow.ClipRowRemoved(row);
  }
  void SetCell(int32_t row, int32_t column, const std::string& text) override { mList.SetCell(row, column, text); }
  void SetScrollPosition(int32_t position) override { mList.SetScrollPosition(position); }
  int32_t RowCount() const override { return mList.ListCount(); }
  SyncWin& mWindow;
  platform::Listbox& mList;
};

SyncWin::SyncWin() {
  Layout();
  CreateControls();
  AddMenuHandlers();
  mFitTimer = std::make_unique<platform::Timer>([this] { FitListToWindow(); });
  mFitTimer->SetName("SyncWin.FitList");
  mFitTimer->SetPeriod(0);
}

SyncWin::~SyncWin() {
  if (mRows && SnapquilModule::gClipListRows == mRows.get()) SnapquilModule::gClipListRows = nullptr;
}

SyncWin& SyncWin::Get() {
  if (platform::CurrentThreadIsFiber()) {
    // Built and opened on the main context; the thread waits meanwhile.
    auto window = std::make_shared<SyncWin*>(nullptr);
    platform::RunOnMainContext([window] { *window = &Get(); });
    return **window;
  }
  const bool made = platform::SingleWindow<SyncWin>::Existing() == nullptr;
  SyncWin& w = platform::SingleWindow<SyncWin>::Get();
  // Showing raises the Open events; from here on (Open included) Existing returns this window.
  if (made) w.Show();
  return w;
}

SyncWin* SyncWin::Existing() { return platform::SingleWindow<SyncWin>::Existing(); }

void SyncWin::Open() { Event_Open(); }
void SyncWin::CloseEvent() { Event_Close(); }
void SyncWin::Moved() { Event_Moved(); }
void SyncWin::MinimizeEvent() { Event_Minimize(); }
void SyncWin::Activate() { Event_Activate(); }
void SyncWin::EnableMenuItems() { Event_EnableMenuItems(); }

void SyncWin::AddMenuHandlers() {
  AddMenuHandler("EditCopy", [this] { return EditCopy_Action(); });
}

bool SyncWin::MenuAction(const std::string& item) {
  // The translation viewer takes the Edit menu's items while it has the focus.
  if (gthv && gthv->EditMenuAction(item)) return true;
  return Window::MenuAction(item);
}

bool SyncWin::KeyDown(const std::string& key) {
  // Only a palette on the page shown: one left open on the preview page waits there.
  if (key != "\x1B" || !pfc->Visible() || PreviewPanel->Value() != 1) return false;
  pfc->Cancel();
  return true;
}

void SyncWin::Resized() {
  FitListToWindow();
  // Code that changes the height may move the list pages right after; fit again once it is done.
  mFitTimer->SetMode(platform::Timer::ModeSingle);
}

void SyncWin::Event_Open() {
  using namespace SnapquilModule;
  // Every step is guarded on its own: a failing one is logged and the others still run, so the
  // rows always mirror the clips and the window always counts as open.
  auto step = [](const std::function<void()>& f) { platform::CatchAndLog("Window Open", f); };

  step([this] {
    mRows = std::make_unique<Rows>(*this, *ListD);
    gClipListRows = mRows.get();
  });
  step([this] {
    SetWidth(ServicePanel->Width());
    SetHeight(ServicePanel->Height());
    SetMaximumSize(Width(), 32000);
  });
  step([this] { Utilities::SetWindowPosition(*this, gSyncWinPosX, gSyncWinPosY); });
  step([this] {
    if (gMode == 0 && hasTargetServer()) {
      ServerNameST->SetText(gServerName);
      ServicePanel->SetValue(1);
    } else if (gMode == 1 && hasTargetClient()) {
      ServerNameST->SetText(gClientName);
      ServicePanel->SetValue(1);
    }
  });
  step([this] { SetServicePanelBackpic(); });
  step([this] {
    mListBtnPic[0] = data_cell_text_overlay_arrow2();
    mListBtnPic[1] = data_cell_text_overlay_delete2();
    mListBtnPic[2] = data_cell_text_overlay_check2();
    mListBtnPic[3] = data_cell_text_overlay_edit2();
  });
  step([] { SnapquilDataStore(false); });
  step([] { StartActivation(gActivated); });
  step([this] {
    gShowList = false;
    DoShowList();
  });
  // Showing the pairing panel lets events run: a window closed meanwhile stays closed.
  if (IsClosed()) return;
  step([this] {
    if (gSyncMinimize) MinimizeTimer->SetMode(platform::Timer::ModeSingle);
  });
  gExSyncWin = true;
  step([] { StatusItemModule::UpdateStatusItemMenuItem(); });
}

void SyncWin::Event_Close() {
  using namespace SnapquilModule;
  gExSyncWin = false;
  if (gClipListRows == mRows.get()) gClipListRows = nullptr;
  for (auto* t : {&StatusEraseTimer, &MinimizeTimer, &MakePassCodeTimer, &listDScrTM, &CheckLedTimer})
    if (*t) (*t)->SetMode(platform::Timer::ModeOff);
  mFitTimer->SetMode(platform::Timer::ModeOff);
  platform::CatchAndLog("Window Close", [] { StatusItemModule::UpdateStatusItemMenuItem(); });
  // The settings are written whatever became of the clip file.
  bool clipsWritten = false;
  platform::CatchAndLog("Window Close", [&] { clipsWritten = SnapquilDataWrite(); });
  platform::CatchAndLog("Window Close", [] { SnapquilInfoWrite(); });
  if (!clipsWritten) {
    platform::DebugLog("Window Close: the clip file was not written");
    SayClipsNotSaved();
  }
}

void SyncWin::Event_Moved() {
  if (SnapquilModule::gSyncMinimize) return;
  SnapquilModule::gSyncWinPosX = Left();
  SnapquilModule::gSyncWinPosY = Top();
}

void SyncWin::Event_Minimize() { SnapquilModule::gSyncMinimize = true; }

void SyncWin::Event_Activate() { SnapquilModule::gSyncMinimize = false; }

void SyncWin::Event_EnableMenuItems() {}

bool SyncWin::EditCopy_Action() {
  // No pressed row, or a row with no clip (an empty list, a row removed since): declined.
  if (mSelListIndex < 0 || mSelListIndex >= static_cast<int32_t>(SnapquilModule::gData.size())) return false;
  // In the line of clip commands, on the clip pressed: a picture is decoded aside while it waits.
  const std::shared_ptr<DataClass> clip = ClipAt(mSelListIndex);
  clip_commands::Run(clip->HoldsText() ? clip_commands::Runs::OnMain : clip_commands::Runs::InThread, "EditCopy",
                     [clip] {
                       SyncWin* w = Existing();
                       const int32_t row = FindClipRow(clip);
                       if (!w || row < 0) return;
                       w->mSelListIndex = row;
                       w->DoListCutCopy(kCopy());
                     });
  return true;
}

void SyncWin::MinimizeTimer_Action() {
  if (IsClosed()) return;
  Minimize();
  SnapquilModule::gSyncMinimize = true;
}

void SyncWin::DoShowList() {
  using namespace SnapquilModule;
  platform::CatchAndLog("List Arrow", [this] {
    PlaySound(data_cell_held_m());
    SetHeight(kListLayoutHeight);
    SetResizable(true);
    // Resizable again within the window's limits: never wider than the pairing panel.
    SetMinimumSize(64, 64);
    SetMaximumSize(ServicePanel->Width(), 32000);
    gShowList = true;
    FitListToWindow();
    ShowServicePanel(IsPairedForMode());
    FitListToWindow();
  });
}

void SyncWin::FitListToWindow() {
  if (!ListD || !PreviewPanel) return;
  PreviewPanel->SetHeight(std::max(kPreviewPanelHeight, Height() - PreviewPanel->Top()));
  ListD->SetHeight(std::max(0, Height() - ListD->Top()));
}

void SyncWin::ListPAx_Open() {
  platform::CatchAndLog("List Arrow", [this] { ListPAx->SetTop(ServicePanel->Height() - 10); });
}

bool SyncWin::ListPAx_MouseDown(int, int) {
  DoShowList();
  return false;
}

