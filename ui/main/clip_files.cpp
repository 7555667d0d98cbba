// The named clip lists: the page of lists (page 2 of the list pages), creating, renaming, deleting
// and switching lists, the trim of the current list into "Old clipping" and the moving of checked
// clips into another list.
//
// Lists are known by their clip file names; display names are what the user sees and edits. A
// list's file is rewritten only after it was read whole, and by a new file put in its place; the
// clips leave the current list only once that has worked.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/text.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/picture_button.h"
#include "ui/main/sync_win.h"
#include "ui/main/text_link_button.h"

namespace {

using ClipDataModule::gClipDataFile;
using SnapquilModule::gData;

// The current list keeps this many clips when the page of lists opens.
constexpr int32_t kKeptClips = 150;

std::shared_ptr<ClipDataFileClass> EntryByFile(const std::string& fileName) {
  for (const auto& e : gClipDataFile)
    if (e && e->mFileName == fileName) return e;
  return nullptr;
}

std::shared_ptr<ClipDataFileClass> EntryByName(const std::string& name) {
  for (const auto& e : gClipDataFile)
    if (e && platform::TextEquals(e->mDataName, name)) return e;
  return nullptr;
}

bool IsCurrent(const ClipDataFileClass& e) { return e.mFileName == ClipDataModule::gTargetClipdataFileName; }

// One line of plain text: a name never carries line breaks or control characters into the catalogue.
std::string CleanName(const std::string& name) { return platform::StripControlCharacters(name); }

void TellNotMoved(const std::string& why) {
  platform::DebugLog("DoDataMoveTo: " + why);
  platform::MsgBox(platform::SystemGetLocalizedString("SyncWin.kClipsNotMoved",
                                                      "The clips could not be moved; they stay in this list.") +
                   " (" + why + ")");
}

// Reads the target list's file whole and writes it back with `moved` in front. False (logged) when
// the file exists but cannot be read, or cannot be written; the file is then as it was. `written`
// gets the number of clips the file holds afterwards.
bool PrependToClipFile(const std::string& fileName, const std::vector<std::shared_ptr<DataClass>>& moved,
                       int32_t& written, std::string& why) {
  std::vector<std::shared_ptr<DataClass>> held;
  switch (SnapquilModule::ReadClipFile(fileName, held)) {
    case SnapquilModule::kClipFileRead:
    case SnapquilModule::kClipFileMissing: break;
    case SnapquilModule::kClipFileUnreadable:
      why = "the file of the target list cannot be read";
      return false;
  }
  std::vector<std::shared_ptr<DataClass>> all;
  all.reserve(moved.size() + held.size());
  all.insert(all.end(), moved.begin(), moved.end());
  all.insert(all.end(), held.begin(), held.end());
  if (!SnapquilModule::WriteClipFile(fileName, all)) {
    why = "the file of the target list cannot be written";
    return false;
  }
  written = static_cast<int32_t>(all.size());
  return true;
}

}  // namespace

// ---- The list of lists ----

void SyncWin::UpdateClipDataFileList() {
  flb->DeleteAllRows();
  for (std::size_t i = 0; i < gClipDataFile.size(); ++i) {
    const auto& e = gClipDataFile[i];
    if (!e) continue;
    flb->AddRow(std::vector<std::string>{"", e->mDataName, std::to_string(e->mCount), ""});
    const int row = flb->LastIndex();
    flb->SetRowTag(row, e->mFileName);
    if (i != 0) flb->SetCellType(row, 1, platform::Listbox::TypeEditable);
  }
  flb->SetListIndex(-1);
}

void SyncWin::SetClipDelBtnIcon(bool enabled) {
  ClipDelBtn->SetBackdrop(enabled ? SnapquilModule::MinusBtnPicS() : SnapquilModule::MinusBtnPicD());
  ClipDelBtn->SetEnabled(enabled);
}

void SyncWin::flb_Change() {
  // The current list cannot be deleted: its clips would belong to no list.
  const int row = flb->ListIndex();
  std::shared_ptr<ClipDataFileClass> e = row > 0 ? EntryByFile(flb->RowTag(row)) : nullptr;
  SetClipDelBtnIcon(row > 0 && e && !IsCurrent(*e));
  flb->Refresh(true);
}

bool SyncWin::flb_CellTextPaint(platform::Graphics& g, int row, int column, int, int) {
  if (row < 0 || row >= flb->ListCount()) return false;
  if (column == 0) {
    if (auto icon = SnapquilModule::FolderIcon28()) g.DrawPicture(icon, 0, 0);
  } else if (column == 3 && row == flb->ListIndex()) {
    if (auto arrow = SnapquilModule::data_cell_text_overlay_arrow2()) g.DrawPicture(arrow, 0, 2);
  }
  return false;
}

bool SyncWin::flb_CellBackgroundPaint(platform::Graphics& g, int row, int) {
  if (row >= 0 && row < flb->ListCount()) {
    g.ForeColor = 0xFFFFD5;
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  return false;
}

void SyncWin::flb_CellLostFocus(int row, int column) {
  if (row <= 0 || row >= flb->ListCount() || column != 1) return;
  std::shared_ptr<ClipDataFileClass> e = EntryByFile(flb->RowTag(row));
  if (!e) return;
  const std::string name = CleanName(flb->Cell(row, 1));
  if (name != flb->Cell(row, 1)) flb->SetCell(row, 1, name);
  if (name == e->mDataName) return;
  e->mDataName = name;
  if (IsCurrent(*e)) {
    ClipDataModule::gTargetClipdataName = name;
    lec->ClipDataST()->SetText(name);
  }
  ClipDataModule::SnapquilClipdataFileWrite();
  ClipFileCancelBtn->SetEnabled(false);
  ClipFileCancelST->SetEnabled(false);
}

bool SyncWin::flb_CellClick(int row, int column, int, int) {
  if (column == 3 && row >= 0 && row == flb->ListIndex()) {
    ClipFileDoSelect(row);
    return true;
  }
  return false;
}

void SyncWin::flb_DoubleClick() { ClipFileDoSelect(flb->ListIndex()); }

void SyncWin::BackCV_Open() { BackCV->SetWidth(230); }

void SyncWin::ClipFileCancelST_Action() {
  if (!ClipFileCancelST->Enabled()) return;
  SnapquilModule::PlaySound(SnapquilModule::data_cell_held_m());
  PreviewPanel->SetValue(0);
}

void SyncWin::ClipFileCancelBtn_Action() { PreviewPanel->SetValue(0); }

void SyncWin::ClipFileOKBtn_Action() { ClipFileDoSelect(flb->ListIndex()); }

void SyncWin::ClipDelBtn_Open() {
  ClipDelBtn->SetButton(SnapquilModule::MinusBtnPicS(), SnapquilModule::MinusBtnPicD(), false);
}

void SyncWin::ClipDelBtn_Action() {
  const int row = flb->ListIndex();
  if (!ClipDelBtn->Enabled() || row <= 0 || row >= flb->ListCount()) return;
  std::shared_ptr<ClipDataFileClass> e = EntryByFile(flb->RowTag(row));
  if (!e || e == gClipDataFile.front() || IsCurrent(*e)) return;
  // Only names of our own form become paths.
  if (ClipDataModule::IsClipFileName(e->mFileName)) {
    platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(e->mFileName);
    if (file && file->Exists() && !file->Delete()) platform::DebugLog("ClipDelBtn: " + e->mFileName + " not removed");
  }
  gClipDataFile.erase(std::find(gClipDataFile.begin(), gClipDataFile.end(), e));
  ClipDataModule::SnapquilClipdataFileWrite();
  UpdateClipDataFileList();
  SetClipDelBtnIcon(false);
  ClipFileCancelBtn->SetEnabled(false);
  ClipFileCancelST->SetEnabled(false);
}

void SyncWin::ClipAddBtn_Open() {
  ClipAddBtn->SetButton(SnapquilModule::PlusBtnPicS(), SnapquilModule::PlusBtnPicS(), true);
}

void SyncWin::ClipAddBtn_Action() {
  if (!ClipAddBtn->Enabled()) return;
  MakeNewClipData();
  ClipFileCancelBtn->SetEnabled(false);
  ClipFileCancelST->SetEnabled(false);
}

// ---- Creating and switching ----

void SyncWin::MakeNewClipData() {
  std::string name;
  for (int n = 1;; ++n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    name = kUntitled() + digits;
    if (!EntryByName(name)) break;
  }
  ClipDataModule::ClipdataFileNew(name);
  UpdateClipDataFileList();
}

void SyncWin::ClipFileDoSelect(int32_t row) {
  using namespace SnapquilModule;
  if (mClipFileSwitching) return;
  mClipFileSwitching = true;
  PlaySound(data_cell_held_m());
  DataChangePW->SetVisible(true);
  ClipFileCancelST->SetEnabled(false);
  ClipAddBtn->SetEnabled(false);
  ClipDelBtn->SetEnabled(false);
  flb->SetEnabled(false);

  // Take over the names typed into the list, then check them.
  const int rows = std::min<int>(flb->ListCount(), static_cast<int>(gClipDataFile.size()));
  for (int i = 0; i < rows; ++i) {
    std::shared_ptr<ClipDataFileClass> e = EntryByFile(flb->RowTag(i));
    if (!e) continue;
    const std::string name = CleanName(flb->Cell(i, 1));
    e->mDataName = name;
    if (IsCurrent(*e)) {
      ClipDataModule::gTargetClipdataName = name;
      lec->ClipDataST()->SetText(name);
    }
  }
  bool namesOk = true;
  for (std::size_t i = 0; i < gClipDataFile.size() && namesOk; ++i) {
    if (!gClipDataFile[i] || gClipDataFile[i]->mDataName.empty()) namesOk = false;
    for (std::size_t j = 0; j < gClipDataFile.size() && namesOk; ++j)
      if (i != j && gClipDataFile[j] && platform::TextEquals(gClipDataFile[i]->mDataName, gClipDataFile[j]->mDataName))
        namesOk = false;
  }

  if (!namesOk) {
    platform::Beep();
    platform::MsgBox(kHasSameNameFolder());
  } else {
    ClipDataModule::SnapquilClipdataFileWrite();
    const int target = row < 0 || row >= flb->ListCount() ? 0 : row;
    std::shared_ptr<ClipDataFileClass> e = EntryByFile(flb->RowTag(target));
    if (e) {
      // The switch writes the clips of the list being left first (those taken while the page was
      // open among them); when that fails it beeps and nothing changes.
      ClipDataModule::ClipdataFileChg(e->mDataName);
      if (IsCurrent(*e)) {
        lec->ClipDataST()->SetText(ClipDataModule::gTargetClipdataName);
        PreviewPanel->SetValue(0);
      }
    }
  }

  DataChangePW->SetVisible(false);
  ClipFileCancelST->SetEnabled(true);
  ClipAddBtn->SetEnabled(true);
  flb->SetEnabled(true);
  flb_Change();
  mClipFileSwitching = false;
}

// ---- Trimming and moving ----

bool SyncWin::CheckOldClipDataFile() {
  using namespace SnapquilModule;
  const std::string oldName = kOldClipData();
  std::shared_ptr<ClipDataFileClass> old = EntryByName(oldName);
  bool catalogueChanged = false;
  if (!old) {
    // Made under its final name, so the catalogue keeps it as "Old clipping".
    ClipDataModule::ClipdataFileNew(oldName);
    old = gClipDataFile.back();
    UpdateClipDataFileList();
  }
  if (IsCurrent(*old)) return true;
  const int32_t rows = std::min(ListD->ListCount(), static_cast<int32_t>(gData.size()));
  if (rows <= kKeptClips) return true;

  // The clips after the 150th, in list order.
  std::vector<std::shared_ptr<DataClass>> moved(gData.begin() + kKeptClips, gData.begin() + rows);
  int32_t written = 0;
  std::string why;
  if (!PrependToClipFile(old->mFileName, moved, written, why)) {
    platform::DebugLog("CheckOldClipDataFile: " + why);
    platform::MsgBox(platform::SystemGetLocalizedString(
                         "SyncWin.kOldClipsNotMoved",
                         "The oldest clips could not be moved to \"Old clipping\"; they stay in this list.") +
                     " (" + why + ")");
    return false;
  }
  std::unordered_set<const DataClass*> leaving;
  for (const auto& c : moved) leaving.insert(c.get());
  for (int32_t i = std::min(ListD->ListCount(), static_cast<int32_t>(gData.size())) - 1; i >= 0; --i)
    if (leaving.count(gData[static_cast<std::size_t>(i)].get()) != 0) RemoveClipRow(i);
  SnapquilDataChanged();
  if (std::shared_ptr<ClipDataFileClass> current = EntryByFile(ClipDataModule::gTargetClipdataFileName)) {
    catalogueChanged |= current->mCount != static_cast<int32_t>(gData.size());
    current->mCount = static_cast<int32_t>(gData.size());
  }
  catalogueChanged |= old->mCount != written;
  old->mCount = written;
  if (catalogueChanged) ClipDataModule::SnapquilClipdataFileWrite();
  return true;
}

platform::MenuItemPtr SyncWin::MakeMoveMenu() const {
  platform::MenuItemPtr menu = platform::MenuItem::New();
  for (const auto& e : gClipDataFile) {
    if (!e || IsCurrent(*e)) continue;
    menu->Append(platform::MenuItem::New(e->mDataName, e->mFileName));
  }
  return menu;
}

bool SyncWin::DoDataMoveTo(const std::string& fileName) {
  using namespace SnapquilModule;
  std::shared_ptr<ClipDataFileClass> target = EntryByFile(fileName);
  if (!target) {
    TellNotMoved("no such list");
    return false;
  }
  if (IsCurrent(*target)) {
    TellNotMoved("the clips are in that list already");
    return false;
  }
  std::vector<std::shared_ptr<DataClass>> moved;
  const int32_t rows = std::min(ListD->ListCount(), static_cast<int32_t>(gData.size()));
  for (int32_t i = 0; i < rows; ++i)
    if (ListD->Cell(i, 1) == "2" && gData[static_cast<std::size_t>(i)]) moved.push_back(gData[static_cast<std::size_t>(i)]);

  int32_t written = 0;
  std::string why;
  if (!PrependToClipFile(target->mFileName, moved, written, why)) {
    TellNotMoved(why);
    return false;
  }
  std::unordered_set<const DataClass*> leaving;
  for (const auto& c : moved) leaving.insert(c.get());
  for (int32_t i = std::min(ListD->ListCount(), static_cast<int32_t>(gData.size())) - 1; i >= 0; --i)
    if (leaving.count(gData[static_cast<std::size_t>(i)].get()) != 0) RemoveClipRow(i);
  if (!moved.empty()) SnapquilDataChanged();
  if (target->mCount != written) {
    target->mCount = written;
    ClipDataModule::SnapquilClipdataFileWrite();
  }
  SnapquilDataWrite();
  DoEditModeSelItemCancel();
  return true;
}
