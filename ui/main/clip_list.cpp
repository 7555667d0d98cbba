// The clip list's press, gestures and scroll indicator: a press selects and records the row, a
// still hold of two to four seconds sends the clip, a sideways swipe (drag or wheel) offers the
// row's delete button, two quick releases or the arrow button open the preview, and a wheel turn
// shows the thin scroll-position bar along the right edge.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "link/activation.h"
#include "link/link_status.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/window.h"
#include "sync/send_path.h"
#include "ui/main/clip_list_geometry.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;

// Seconds on the monotonic tick clock: the press and the hold read the same clock. Never 0, which
// marks no pending press.
double Seconds() { return 1.0 + static_cast<double>(platform::Ticks()) / 60.0; }

bool IsRow(const platform::Listbox& list, int row) { return row >= 0 && row < list.ListCount(); }

// (The clip of a row: SyncWin::ClipAt.)

}  // namespace

void SyncWin::BindClipList() {
  ListD->OnOpen = [this] { ListD_Open(); };
  ListD->OnCellBackgroundPaint = [this](platform::Graphics& g, int row, int column) {
    return ListD_CellBackgroundPaint(g, row, column);
  };
  // The cells' texts are the rows' state, never shown.
  ListD->OnCellTextPaint = [](platform::Graphics&, int, int, int, int) { return true; };
  ListD->OnMouseDown = [this](int x, int y) { return ListD_MouseDown(x, y); };
  ListD->OnMouseDrag = [this](int x, int y) { ListD_MouseDrag(x, y); };
  ListD->OnMouseUp = [this](int x, int y) { ListD_MouseUp(x, y); };
  ListD->OnCellClick = [this](int row, int column, int x, int y) { return ListD_CellClick(row, column, x, y); };
  ListD->OnMouseWheel = [this](int x, int y, int dx, int dy) { return ListD_MouseWheel(x, y, dx, dy); };
  ListD->OnMouseExit = [this] { ListD_MouseExit(); };
  ListD->OnDropObject = [this](platform::DragItem& obj) { ListD_DropObject(obj); };
  listDScrCV->OnOpen = [this] { listDScrCV_Open(); };
}

// ---- Rows following inserts and removals ----

void SyncWin::ClipRowInserted(int32_t row) {
  if (mSelListIndex >= 0 && row <= mSelListIndex) ++mSelListIndex;
  if (mLastSelect >= 0 && row <= mLastSelect) ++mLastSelect;
}

void SyncWin::ClipRowRemoved(int32_t row) {
  auto follow = [row](int32_t& index) {
    if (index < 0) return;
    if (row < index) --index;
    else if (row == index) index = -1;
  };
  follow(mSelListIndex);
  follow(mLastSelect);
}

void SyncWin::RemoveClipRow(int32_t row) {
  ListD->RemoveRow(row);
  gData.erase(gData.begin() + row);
  ClipRowRemoved(row);
  SnapquilDataChanged();
}

// ---- The press (the context menu comes with the clip commands) ----

bool SyncWin::ListD_MouseDown(int x, int y) {
  bool claimed = false;
  platform::CatchAndLog("ListD_MouseDown", [&] {
    mSelListIndex = -1;
    const int under = ListD->RowFromXY(x, y);
    const int selected = ListD->ListIndex();
    if (selected < 0 || selected != under) ListD->SetListIndex(under);
    mSelListIndex = ListD->ListIndex();
    mPressedClip = ClipAt(mSelListIndex);
    if (platform::IsContextualClick()) {
      // The clip menu at the pointer; the chosen command runs before the press ends.
      ShowListContextMenu();
      return;
    }
    if (x >= clip_list::kButtonColumnX) return;
    mMdPosX = x;
    mMdPosY = y;
    const bool up = IsSyncConnect();
    DoLedOnOff(up);
    if (mSelListIndex >= 0 && up) mClickTime = Seconds();
    claimed = true;
  });
  return claimed;
}

void SyncWin::DoDataTransmitToDevice(int32_t row, bool sound) {
  if (sound) PlaySound(data_cell_held_m());
  std::shared_ptr<DataClass> clip = ClipAt(row);
  if (!clip) {
    platform::DebugLog("DoDataTransmitToDevice: no clip at row " + std::to_string(row));
    return;
  }
  StartSendData(clip);
}

// ---- Gestures ----

void SyncWin::ListD_MouseDrag(int, int) {
  // No press on a row while the link was up (the clock starts with the program, so 0 is near).
  if (mClickTime <= 0) return;
  const double t = Seconds() - mClickTime;
  if (!(t >= 2 && t <= 4)) return;
  mClickTime += 3600;  // once per press
  // The pressed clip, wherever inserts and removals have moved its row since the press; nothing
  // when it has left the list.
  const std::shared_ptr<DataClass> clip = mPressedClip;
  const auto at = std::find(gData.begin(), gData.end(), clip);
  if (!clip || at == gData.end()) return;
  const int row = static_cast<int>(at - gData.begin());
  PlaySound(data_cell_held_m());
  if (IsRow(*ListD, row)) ListD->SetCell(row, 1, "2");
  ListD->Refresh(true);
  StartSendData(clip);
}

void SyncWin::ListD_MouseUp(int x, int y) {
  mClickTime = 0;
  if (mSelListIndex < 0) return;
  bool changed = false;
  if (!mEditMode) {
    // No yield inside the walk: an add that ran meanwhile would shift the rows under it.
    for (int row = 0; row < ListD->ListCount(); ++row) {
      if (ListD->Cell(row, 1) != "0") {
        ListD->SetCell(row, 1, "0");
        changed = true;
      }
    }
    const double dx = x - mMdPosX, dy = y - mMdPosY;
    if (std::sqrt(dx * dx + dy * dy) > 20 && std::abs(dy) < 20 && IsRow(*ListD, mSelListIndex)) {
      ListD->SetCell(mSelListIndex, 1, "1");
      changed = true;
    }
  }
  if (changed) ListD->Refresh(true);
  const double n = static_cast<double>(platform::Ticks());
  if (n - mPrevClickUp < 20) {
    if (!mEditMode && IsRow(*ListD, mSelListIndex) && ListD->Cell(mSelListIndex, 1) == "0") {
      if (std::shared_ptr<DataClass> clip = ClipAt(mSelListIndex)) {
        ListD->SetCell(mSelListIndex, 0, "Showing");
        mShowDataNum = 0;
        ShowPreview(clip, 0);
      }
    }
    mPrevClickUp = 0;
  } else {
    mPrevClickUp = n;
  }
}

bool SyncWin::ListD_CellClick(int row, int column, int x, int y) {
  if (!IsRow(*ListD, row) || column != 0 || !clip_list::InButtonSquare(x, y)) return false;
  if (mEditMode) {
    EditModeCheckRow(row, platform::AsyncShiftKeyDown());
    return false;
  }
  const std::string state = ListD->Cell(row, 1);
  if (state == "0") {
    if (std::shared_ptr<DataClass> clip = ClipAt(row)) {
      ListD->SetCell(row, 0, "Showing");
      mShowDataNum = 0;
      ShowPreview(clip, 0);
    }
  } else if (state == "1") {
    if (row < static_cast<int>(gData.size())) RemoveClipRow(row);
  }
  return true;
}

bool SyncWin::ListD_MouseWheel(int x, int y, int deltaX, int) {
  if (std::abs(deltaX) > 20) {
    int s = ListD->ListIndex();
    const int r = ListD->RowFromXY(x, y);
    if (s < 0 || s != r) {
      ListD->SetListIndex(r);
      s = ListD->ListIndex();
    }
    if (s >= 0) {
      for (int row = 0; row < ListD->ListCount(); ++row)
        if (row != s) ListD->SetCell(row, 1, "0");
      if (ListD->Cell(s, 1) == "0") {
        ListD->SetCell(s, 1, "1");
        ListD->Refresh(true);
      }
    }
  } else {
    ShowListDScroll();
  }
  return false;
}

void SyncWin::ListD_MouseExit() { listDScrCV->SetVisible(false); }

// ---- The scroll indicator ----

void SyncWin::listDScrCV_Open() {
  listDScrCV->SetTop(clip_list::kIndicatorHidden);
  listDScrCV->SetLeft(ListD->Left() + ListD->Width() - listDScrCV->Width() - 2);
}

void SyncWin::listDScrTM_Action() { listDScrCV->SetTop(clip_list::kIndicatorHidden); }

void SyncWin::ShowListDScroll() {
  if (!gShowScrollIndicator) return;
  // The list ends at the window's bottom edge: what shows of it is its visible height.
  const int visible = std::min(ListD->Height(), std::max(0, Height() - ListD->Top()));
  const clip_list::Indicator ind =
      clip_list::IndicatorFor(visible, ListD->DefaultRowHeight(), ListD->ListCount(), ListD->ScrollPosition());
  if (!ind.shown) {
    listDScrCV->SetTop(clip_list::kIndicatorHidden);
    return;
  }
  listDScrCV->SetHeight(ind.height);
  listDScrCV->SetBackdrop(clip_list::IndicatorPicture(listDScrCV->Width(), ind.height));
  listDScrCV->SetTop(ListD->Top() + ind.offset);
  if (!listDScrCV->Visible()) listDScrCV->SetVisible(true);
  listDScrTM->SetMode(platform::Timer::ModeSingle);
}
