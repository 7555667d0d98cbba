// Edit mode of the clip list: checking rows, grouping, ungrouping, deleting and transmitting the
// checked clips, and the window's handlers of the edit-mode toolbar.
//
// Row i of ListD shows element i of gData; every removal takes the row and the element together
// through RemoveClipRow, which keeps the pressed row and the edit-mode anchor on their clips. The
// walks over the rows here never give way, so no add can shift the rows under them; where a
// step in between may give way (building a group, adding the items of one), the clips to remove
// are found again by identity.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "clip/bplist.h"
#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "platform/keyboard.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/picture.h"
#include "sync/group_message.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"
#include "ui/commands/command_line.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/text_link_button.h"
#include "ui/main/sync_win.h"

namespace {

using SnapquilModule::gData;

constexpr const char* kChecked = "2";
constexpr const char* kNotChecked = "3";

int32_t ClipCount() { return static_cast<int32_t>(gData.size()); }

// The items a clip brings into a group: a group its items with a text or picture, any other clip
// itself (as the group builder counts them).
std::size_t GroupItemsOf(const DataClass& clip) {
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(clip.mRaw);
  const int32_t count = tree ? tree->CountItems("items") : 0;
  if (count < 2) return 1;
  std::size_t n = 0;
  for (int32_t j = 1; j <= count; ++j) {
    auto entry = tree->NthItem("items", j);
    if (entry && (!entry->GetKeyValue("imageData").empty() || !entry->GetKeyValue("string").empty())) ++n;
  }
  return n;
}

std::string GroupTooLargeText() {
  return platform::SystemGetLocalizedString(
      "SyncWin.kGroupTooLarge", "These clips hold more than 80 items in all; a group can hold at most 80.");
}

std::string GroupFailedText() {
  return platform::SystemGetLocalizedString("SyncWin.kGroupFailed", "The group clip could not be made.");
}

// Ungrouping adds its items one by one, each with the duplicate scan of the store: a group of more
// items than this (only a peer's message or a foreign file can hold one) stays a group.
constexpr int32_t kMaxUngroupItems = 1000;

std::string UngroupTooLargeText(int32_t items) {
  std::string text = platform::SystemGetLocalizedString(
      "SyncWin.kUngroupTooLarge", "This group holds <N> items; at most <MAX> can be ungrouped. The group was kept.");
  auto put = [&text](const std::string& mark, int32_t n) {
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), std::to_string(n));
  };
  put("<N>", items);
  put("<MAX>", kMaxUngroupItems);
  return text;
}

// One item of a group as a clip of its own, and whether it shows: a picture item whose bytes do
// not decode keeps its bytes (a clip without value, which the add rule would refuse).
struct ItemClip {
  std::shared_ptr<DataClass> clip;
  bool shown = true;
};

// The clips an item list of a raw message gives, in item order: every item with a text or picture
// bytes. Each picture is decoded once, by the clip made of its bytes (its decoders in turn), aside
// while a command thread waits.
std::vector<ItemClip> ItemClips(const BplistClass& tree) {
  std::vector<ItemClip> clips;
  const int32_t count = tree.CountItems("items");
  for (int32_t i = 1; i <= count; ++i) {
    std::string image = tree.GetKeyValue("items", i, "imageData");
    if (!image.empty()) {
      std::string title = SnapquilModule::RemoveFileNameExtension(tree.GetKeyValue("items", i, "string"));
      auto clip = std::make_shared<DataClass>(DataValue(), std::move(image), "", std::move(title), "", "");
      const bool shown = !std::holds_alternative<std::monostate>(clip->mData);
      if (!shown) platform::DebugLog("DoSeparateData: item " + std::to_string(i) + " does not decode, kept as its bytes");
      clips.push_back({std::move(clip), shown});
      continue;
    }
    std::string text = tree.GetKeyValue("items", i, "string");
    if (!text.empty())
      clips.push_back({std::make_shared<DataClass>(DataValue(std::move(text)), "", "", "", "", ""), true});
  }
  return clips;
}

void AddItemClips(const std::vector<ItemClip>& items) {
  for (const ItemClip& item : items) {
    if (item.shown) SnapquilModule::DataAddList(item.clip, true);
    else SnapquilModule::DataAddUndecoded(item.clip);
  }
}

}  // namespace

std::string SyncWin::RowState(int32_t row) const {
  if (!ListD || row < 0 || row >= ListD->ListCount()) return "";
  return ListD->Cell(row, 1);
}

void SyncWin::ListD_Change() {
  if (mEditMode) return;
  const int32_t s = ListD->ListIndex();
  const bool selected = s >= 0 && s < ClipCount();
  const bool group = selected && gData[static_cast<std::size_t>(s)] && gData[static_cast<std::size_t>(s)]->mItemCount > 1;
  lec->SetClearIconS(selected);
  lec->SetSendIconS(selected && SnapquilModule::IsSyncConnect());
  lec->SetUnGroupIconS(group);
  // Save acts on a single clip; with no row selected there is nothing to save.
  lec->SetSaveIconS(selected && !group);
}

// ---- Entering and leaving edit mode ----

void SyncWin::DoEditModeSelItemEdit() {
  using namespace SnapquilModule;
  PlaySound(data_cell_selected_m());
  mEditMode = true;
  for (int32_t i = 0; i < ListD->ListCount(); ++i) ListD->SetCell(i, 1, kNotChecked);
  ListD->Refresh(true);
  lec->EditMode(true);
  mLastSelect = -1;
}

void SyncWin::DoEditModeSelItemCancel() {
  using namespace SnapquilModule;
  PlaySound(data_cell_selected_m());
  mSelCount = 0;
  mEditMode = false;
  lec->EditMode(false);
  for (int32_t i = 0; i < ListD->ListCount(); ++i) ListD->SetCell(i, 1, "0");
  ListD->Refresh(true);
}

// ---- Checking ----

void SyncWin::EditModeCheckRow(int32_t row, bool shift) {
  if (!mEditMode || row < 0 || row >= ListD->ListCount()) return;
  const std::string before = ListD->Cell(row, 1);
  std::string now = before;
  if (before == kNotChecked) now = kChecked;
  else if (before == kChecked) now = kNotChecked;
  if (now != before) {
    ListD->SetCell(row, 1, now);
    if (shift && mLastSelect >= 0) {
      const int32_t anchor = std::min(mLastSelect, ListD->ListCount() - 1);
      const int32_t from = row < anchor ? row + 1 : anchor;
      const int32_t to = row < anchor ? anchor : row - 1;
      // Rows added since edit mode began ("0") cannot be checked.
      for (int32_t i = from; i <= to; ++i)
        if (ListD->Cell(i, 1) == kChecked || ListD->Cell(i, 1) == kNotChecked) ListD->SetCell(i, 1, now);
    }
  }
  mLastSelect = row;
  int32_t n = 0;
  for (int32_t i = 0; i < ListD->ListCount(); ++i)
    if (ListD->Cell(i, 1) == kChecked) ++n;
  lec->SetSendIcon(n >= 1 && SnapquilModule::IsSyncConnect());
  lec->SetClearIcon(n >= 1);
  lec->SetGroupIcon(n >= 2);
  lec->SetMoveIcon(n >= 1 && ClipDataModule::gClipDataFile.size() > 1);
  ListD->Refresh(false);
}

void SyncWin::CheckEditModeSelectItem() {
  int32_t n = 0;
  for (int32_t i = 0; i < ListD->ListCount(); ++i)
    if (ListD->Cell(i, 1) == kChecked) ++n;
  lec->SetClearIcon(n >= 1);
  lec->SetGroupIcon(n >= 2);
}

// ---- Grouping ----

void SyncWin::DoDataGroup() {
  using namespace SnapquilModule;
  PlaySound(data_cell_selected_m());
  const bool shift = platform::AsyncShiftKeyDown();
  std::vector<std::shared_ptr<DataClass>> checked;
  const int32_t rows = std::min(ListD->ListCount(), ClipCount());
  for (int32_t i = 0; i < rows; ++i)
    if (ListD->Cell(i, 1) == kChecked && gData[static_cast<std::size_t>(i)]) checked.push_back(gData[static_cast<std::size_t>(i)]);

  if (!checked.empty()) {
    std::size_t items = 0;
    for (const auto& clip : checked) items += GroupItemsOf(*clip);
    if (items > kMaxGroupItems) {
      platform::DebugLog("DoDataGroup: " + std::to_string(items) + " items refused");
      platform::MsgBox(GroupTooLargeText());
      return;
    }
    std::shared_ptr<DataClass> group = CreateSnapquilBindData(checked, "");
    if (!group) {
      platform::DebugLog("DoDataGroup: no group clip");
      platform::MsgBox(GroupFailedText());
      return;
    }
    // The builder may have given way: the checked clips are found again by identity.
    std::unordered_set<const DataClass*> members;
    for (const auto& clip : checked) members.insert(clip.get());
    for (int32_t i = std::min(ListD->ListCount(), ClipCount()) - 1; i >= 0; --i)
      if (members.count(gData[static_cast<std::size_t>(i)].get()) != 0) RemoveClipRow(i);
    DataAddList(group, true);
  }
  if (!shift) DoEditModeSelItemCancel();
}

// ---- Ungrouping ----

int32_t SyncWin::GetCountItems(const DataClass& clip) const {
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(clip.mRaw);
  if (!tree) return 1;
  return tree->CountItems("items");
}

bool SyncWin::DoSeparateData(const std::shared_ptr<DataClass>& group) {
  if (!group) return false;
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(group->mRaw);
  if (!tree) return false;
  const std::vector<ItemClip> items = ItemClips(*tree);
  AddItemClips(items);
  return !items.empty();
}

bool SyncWin::UngroupDecodes(const DataClass& group) {
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(group.mRaw);
  const int32_t count = tree ? std::min(tree->CountItems("items"), kMaxUngroupItems) : 0;
  for (int32_t i = 1; i <= count; ++i)
    if (!tree->GetKeyText("items", i, "imageData").empty()) return true;
  return false;
}

bool SyncWin::UngroupClipAt(int32_t row) {
  using namespace SnapquilModule;
  if (row < 0 || row >= ClipCount() || row >= ListD->ListCount()) return false;
  std::shared_ptr<DataClass> group = gData[static_cast<std::size_t>(row)];
  if (!group) return false;
  std::shared_ptr<BplistClass> tree = GetSnapquilBplist(group->mRaw);
  const int32_t count = tree ? tree->CountItems("items") : 0;
  if (count > kMaxUngroupItems) {
    platform::DebugLog("DoDataUngroup: " + std::to_string(count) + " items, kept");
    platform::MsgBox(UngroupTooLargeText(count));
    return false;
  }
  // The items' pictures decode while a command thread waits; the window may go meanwhile.
  const std::vector<ItemClip> items = tree ? ItemClips(*tree) : std::vector<ItemClip>{};
  if (items.empty()) {
    platform::DebugLog("DoDataUngroup: the clip gives no items, kept");
    return false;
  }
  // Every item comes back, so the group goes, then they come in: in one step on the main context,
  // whatever else runs. The group is found again by identity; one that has left the store meanwhile
  // leaves nothing to remove, and its items come in all the same.
  platform::RunOnMainContext([group, items] {
    const int32_t at = FindClipRow(group);
    if (at >= 0) {
      SyncWin* w = Existing();
      if (w && w->ListD && at < w->ListD->ListCount()) {
        w->RemoveClipRow(at);
      } else {
        gData.erase(gData.begin() + at);
        SnapquilDataChanged();
      }
    }
    AddItemClips(items);
  });
  return true;
}

void SyncWin::DoDataUngroup() {
  if (mSelListIndex < 0) return;
  SnapquilModule::PlaySound(SnapquilModule::data_cell_selected_m());
  // In the line of clip commands: the items' pictures decode aside while it waits.
  const std::shared_ptr<DataClass> group = ClipAt(mSelListIndex);
  if (!group) return;
  clip_commands::Run(UngroupDecodes(*group) ? clip_commands::Runs::InThread : clip_commands::Runs::OnMain,
                     "DoDataUngroup", [group] {
    SyncWin* w = Existing();
    const int32_t row = FindClipRow(group);
    if (w && row >= 0) w->UngroupClipAt(row);
  });
}

// ---- Deleting ----

void SyncWin::DoDataDelete() {
  using namespace SnapquilModule;
  PlaySound(delete_m());
  if (mEditMode) {
    const bool shift = platform::AsyncShiftKeyDown();
    for (int32_t i = std::min(ListD->ListCount(), ClipCount()) - 1; i >= 0; --i)
      if (ListD->Cell(i, 1) == kChecked) RemoveClipRow(i);
    if (!shift) DoEditModeSelItemCancel();
    return;
  }
  const int32_t row = mSelListIndex;
  if (row < 0 || row >= ListD->ListCount() || row >= ClipCount()) return;
  RemoveClipRow(row);
  mClipMyData = nullptr;
  // The next clip moves up into the row and is pressed in its place.
  if (row < ListD->ListCount()) {
    ListD->SetListIndex(row);
    mSelListIndex = row;
  }
}

// ---- The toolbar's events ----

void SyncWin::lec_Open() {
  lec->SetLeft(0);
  lec->SetTop(60);
}

void SyncWin::lec_DoEdit() { DoEditModeSelItemEdit(); }
void SyncWin::lec_DoEditCancel() { DoEditModeSelItemCancel(); }
// The toolbar's store commands take their turn in the line of clip commands: at once when no
// command runs, else after it, on the clip pressed (or the rows checked) when their turn comes.
void SyncWin::lec_DoGroup() {
  clip_commands::Run(clip_commands::Runs::OnMain, "lec_DoGroup", [] {
    if (SyncWin* w = Existing()) w->DoDataGroup();
  });
}
void SyncWin::lec_DoClear() { lec_DoClearS(); }
void SyncWin::lec_DoClearS() {
  const std::shared_ptr<DataClass> clip = ClipAt(mSelListIndex);
  clip_commands::Run(clip_commands::Runs::OnMain, "lec_DoClear", [clip] {
    SyncWin* w = Existing();
    if (!w) return;
    if (!w->mEditMode) w->mSelListIndex = FindClipRow(clip);
    w->DoDataDelete();
  });
}
void SyncWin::lec_DoUnGroupS() { DoDataUngroup(); }

void SyncWin::lec_DoSaveS() {
  if (mSelListIndex < 0 || mSelListIndex >= ClipCount()) return;
  // In the line of clip commands: a picture that must be exported is decoded aside while it waits.
  const std::shared_ptr<DataClass> clip = ClipAt(mSelListIndex);
  clip_commands::Run(clip->HoldsText() ? clip_commands::Runs::OnMain : clip_commands::Runs::InThread, "lec_DoSaveS",
                     [clip] {
                       const int32_t row = FindClipRow(clip);
                       if (SyncWin* w = Existing(); w && row >= 0) w->DoDataSave(row);
                     });
}

void SyncWin::lec_DoSendS() {
  if (mSelListIndex < 0 || mSelListIndex >= ClipCount()) return;
  DoDataTransmitToDevice(mSelListIndex, true);
}

void SyncWin::lec_DoSend() {
  bool first = true;
  for (int32_t i = std::min(ListD->ListCount(), ClipCount()) - 1; i >= 0; --i) {
    if (ListD->Cell(i, 1) != kChecked) continue;
    DoDataTransmitToDevice(i, first);
    first = false;
  }
  DoEditModeSelItemCancel();
}

void SyncWin::lec_DoMove() {
  platform::MenuItemPtr menu = MakeMoveMenu();
  platform::MenuItemPtr chosen = menu->PopUp();
  if (!chosen) return;
  clip_commands::Run(clip_commands::Runs::OnMain, "lec_DoMove", [file = chosen->Tag] {
    if (SyncWin* w = Existing()) w->DoDataMoveTo(file);
  });
}

void SyncWin::lec_ListUpDown(bool down) {
  const int32_t count = ListD->ListCount();
  if (count == 0) return;
  const int32_t s = ListD->ListIndex();
  int32_t next = 0;
  if (down) {
    if (s >= count - 1) return;
    next = s < 0 ? 0 : s + 1;
  } else {
    next = s < 0 ? 0 : s - 1;
  }
  ListD->SetListIndex(next);
  ListD->SetScrollPosition(std::max(0, next - 2));
  // The single-clip commands act on the row the arrows show selected.
  mSelListIndex = next;
}

bool SyncWin::lec_IsEditMode() { return mEditMode; }

void SyncWin::lec_ActionSelectClip() {
  using namespace SnapquilModule;
  if (mEditMode) return;
  PlaySound(data_cell_held_m());
  PreviewPanel->SetValue(2);
  CheckOldClipDataFile();
  SnapquilDataWrite();
  UpdateClipDataFileList();
  ClipFileCancelBtn->SetEnabled(true);
  ClipFileCancelST->SetEnabled(true);
}
