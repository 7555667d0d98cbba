// The preview pane: one clip, or one page of a group, in the text view or the picture view, the
// page toolbar under it and the function palette over it.
#include <algorithm>
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "core/web_search.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/listbox.h"
#include "platform/thread.h"
#include "plugins/text_mbs.h"
#include "sync/picture_types.h"
#include "ui/commands/command_line.h"
#include "ui/commands/preview_view.h"
#include "ui/main/preview_function_cc.h"
#include "ui/main/preview_toolbar_cc.h"
#include "ui/main/sync_win.h"
#include "ui/main/text_link_button.h"
#include "web/tweet_win.h"

namespace {

using platform::Canvas;
using platform::Label;

// The number with at least three digits ("000").
std::string ThreeDigits(int32_t n) {
  // Widened before the sign is dropped, as the lowest int32_t has no positive counterpart. 7 gives
  // "007" and -7 gives "-007".
  std::string digits = std::to_string(n < 0 ? -static_cast<int64_t>(n) : n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

}  // namespace

// The mark in column 0 is the record of which row is on show. The row count is asked again on each
// pass, because other code may run during the yield.
int32_t SyncWin::FindShowingRow() {
  if (!ListD) return -1;
  for (int row = 0; row < ListD->ListCount(); ++row) {
    if (ListD->Cell(row, 0) == "Showing") return row;
    platform::Yield();
  }
  return -1;
}

// Writes every row, so at most one carries the mark; a row outside the list, such as -1, clears
// them all.
void SyncWin::MarkShowingRow(int32_t row) {
  if (!ListD) return;
  for (int r = 0; r < ListD->ListCount(); ++r) ListD->SetCell(r, 0, r == row ? "Showing" : "");
}

std::shared_ptr<DataClass> SyncWin::ShowingClip() {
  const int32_t row = FindShowingRow();
  // A list row is used as an index into the store, so it is checked against the store's own size
  // too.
  if (row < 0 || static_cast<std::size_t>(row) >= SnapquilModule::gData.size()) return nullptr;
  return SnapquilModule::gData[static_cast<std::size_t>(row)];
}

// Gathers the page's value and hands it to ShowPreviewValue. When a picture must be decoded
// outside a fiber, the method queues a call to itself and returns; that second call, inside the
// fiber, passes the same tests and does the decoding.
void SyncWin::ShowPreview(const std::shared_ptr<DataClass>& clip, int32_t page) {
  using namespace SnapquilModule;
  if (!clip) return;
  const int32_t count = clip->mItemCount;
  // Pages count from 0. With 3 items page 5 becomes 2; with no items the first line gives -1 and
  // the second brings it back to 0.
  if (page >= count) page = count - 1;
  if (page < 0) page = 0;

  // The page's value, with its bytes for a picture. A picture to decode is decoded in the line of
  // clip commands, aside while it waits; the page shows once it is there, in the window open then.
  PreviewPage shown;
  if (page == 0) {
    if (!platform::CurrentThreadIsFiber() && clip->PictureDeferred()) {
      // The clip is held by the shared pointer until the command runs, but the window is not: it
      // is looked up then, and nothing happens if it has closed.
      clip_commands::Run(clip_commands::Runs::InThread, "ShowPreview", [clip, page] {
        if (SyncWin* w = Existing()) w->ShowPreview(clip, page);
      });
      return;
    }
    shown.value = clip->Value();
    shown.bytes = clip->mStrPic.str();
    shown.type = clip->mFileType;
  } else {
    int32_t type = 0;
    // GetNthData counts from 1, so page 1 asks for item 2; page 0 is the clip's own value and
    // never comes this way.
    std::string item = clip->GetNthData(page + 1, type);
    if (type == 1 && !item.empty() && !platform::CurrentThreadIsFiber()) {
      clip_commands::Run(clip_commands::Runs::InThread, "ShowPreview", [clip, page] {
        if (SyncWin* w = Existing()) w->ShowPreview(clip, page);
      });
      return;
    }
    if (item.empty()) {
      shown.missing = true;
    } else if (type == 1) {
      shown.type = CheckFileType(item);
      // If decoding fails the value stays empty while the bytes are still passed on;
      // ShowPreviewValue then shows no picture.
      if (auto picture = DataClass::DecodePictureBytesAside(ClipBytes(item), "")) shown.value = picture;
      shown.bytes = std::move(item);
    } else {
      shown.value = std::move(item);
    }
  }
  // Looked up again instead of using this, since the window may have closed while a picture was
  // decoded.
  if (SyncWin* w = Existing()) w->ShowPreviewValue(clip, page, std::move(shown));
}

void SyncWin::ShowPreviewValue(const std::shared_ptr<DataClass>& clip, int32_t page, PreviewPage shown) {
  using namespace SnapquilModule;
  mShowDataCount = clip->mItemCount;
  const int32_t count = mShowDataCount;

  // The page toolbar's arrows and label.
  Canvas* left = ptc->PrevNumCVB(0);
  Canvas* right = ptc->PrevNumCVB(1);
  Label* label = ptc->PrevNumST();
  const bool paged = count > 0;
  for (platform::Control* c : {static_cast<platform::Control*>(left), static_cast<platform::Control*>(right),
                               static_cast<platform::Control*>(label)})
    if (c) c->SetVisible(paged);
  if (paged) {
    if (left) {
      left->SetBackdrop(page > 0 ? data_edit_left_arrow_enable() : data_edit_left_arrow_disable());
      // On page 0 of 3 the left arrow is off, the right one on, and the label reads "1/3".
      left->SetEnabled(page > 0);
    }
    if (right) {
      right->SetBackdrop(page < count - 1 ? data_edit_right_arrow_enable() : data_edit_right_arrow_disable());
      right->SetEnabled(page < count - 1);
    }
    if (label) label->SetText(std::to_string(page + 1) + "/" + std::to_string(count));
  }

  mShowDataTitle = clip->mTitle;
  // The field reads "Untitled", or the clip's title once the page shows (set once, at the end).
  // While the title is being edited it keeps what the user typed: a group's title is the same on
  // every page, and Save takes the field as it stands.
  auto showTitle = [this](const std::string& text) {
    if (!mTextEditMode) EditTitleEF->SetText(text);
  };
  const std::string field = clip->mTitle.empty() ? kUntitled() : clip->mTitle;

  // The count and arrows are already set for this clip, so the user can page on past a missing
  // item.
  if (shown.missing) {
    showTitle(kUntitled());
    return;
  }
  DataValue value = std::move(shown.value);
  std::string bytes = std::move(shown.bytes);
  // A later page without bytes, such as a text item, leaves the image type as it was.
  if (page == 0 || !bytes.empty()) mShowDataImageType = shown.type;
  // Gives each later page a title of its own for saving and posting: "Trip" with mShowDataNum 2
  // becomes "Trip002".
  if (page > 0) mShowDataTitle += ThreeDigits(mShowDataNum);
  if (std::holds_alternative<std::monostate>(value)) {
    showTitle(kUntitled());
    return;
  }

  PlaySound(data_cell_held_m());
  // Set only after both early returns, so it changes only when there is a value to put on show.
  mShownClip = clip;
  const bool isText = std::holds_alternative<std::string>(value);
  PreviewEF->SetVisible(isText);
  PreviewCV->SetVisible(!isText);
  if (isText) {
    // 0 stands for text and 1 for a picture, and mShowDataData holds the text or the picture's
    // bytes to match. pfc_MouseDownAction chooses its action by this field, so the two must change
    // together.
    mShowDataType = 0;
    PreviewNameST->SetText(kTextData());
    mShowDataData = std::get<std::string>(value);
    PreviewEF->SetText(mShowDataData);
    showTitle(field);
    PreviewPanel->SetValue(1);
  } else {
    mShowDataType = 1;
    PreviewNameST->SetText(kImageData());
    mShowDataData = bytes;
    mShowDataPic = std::get<platform::PicturePtr>(value);
    // The backdrop is composed for the size of the view; mShowDataPic keeps the picture itself,
    // which saving and posting use.
    PreviewCV->SetBackdrop(
        PreviewPane::ComposeViewPicture(mShowDataPic, mShowDataImageType, PreviewCV->Width(), PreviewCV->Height()));
    PreviewPanel->SetValue(1);
    showTitle(field);
  }
}

// Positive movement goes back a page and negative goes forward. Anything from -20 to 20 is
// ignored, so small movements don't turn the page.
void SyncWin::ShowPreviewPage(int32_t delta) {
  if (mShowDataCount <= 0) return;
  if (delta > 20) ptc_LeftArrowDown();
  else if (delta < -20) ptc_RightArrowDown();
}

void SyncWin::ptc_LeftArrowDown() {
  auto clip = ShowingClip();
  if (!clip) return;
  // On the first page the number stays 0 and the same page is shown again.
  mShowDataNum = std::max(mShowDataNum - 1, 0);
  ShowPreview(clip, mShowDataNum);
}

void SyncWin::ptc_RightArrowDown() {
  auto clip = ShowingClip();
  if (!clip) return;
  // The inner limit stops at the last page: with 3 pages, 2 stays 2. With a count of 0 it yields
  // -1, which the outer limit lifts to 0.
  mShowDataNum = std::max(std::min(mShowDataNum + 1, mShowDataCount - 1), 0);
  ShowPreview(clip, mShowDataNum);
}

void SyncWin::ptc_DoFunction() {
  using namespace SnapquilModule;
  PlaySound(data_cell_selected_m());
  // The first caption follows the view that is visible: a search for text, saving for a picture.
  pfc->ActionST(0)->SetText(PreviewEF->Visible() ? kFindgoogle() : kSaveImage());
  pfc->ActionST(1)->SetText(kPostTwitter());
  pfc->SetVisible(true);
}

DataValue SyncWin::GetNthData(const std::shared_ptr<DataClass>& clip, int32_t n, int32_t& type) {
  if (!clip) return {};
  // Here n below 1 means the clip's own value, and other numbers go to GetNthData unchanged. An
  // empty result means no clip, no such item or a picture that could not be decoded; with no clip,
  // type is left untouched.
  if (n < 1) {
    type = clip->mStrPic.empty() ? 0 : 1;
    return clip->Value();
  }
  std::string item = clip->GetNthData(n, type);
  if (item.empty()) return {};
  if (type == 0) return item;
  if (auto picture = SnapquilModule::StringToPictureRAV(item, "", "")) return picture;
  return {};
}

void SyncWin::pfc_Open() {
  pfc->SetLeft(0);
  // Keeps the palette's bottom edge at 436 whatever its height: a height of 36 puts the top at
  // 400.
  pfc->SetTop(436 - pfc->Height());
}

void SyncWin::pfc_MouseDownAction(int32_t index) {
  // What the preview shows now, whatever the captions say.
  if (index == 0 && mShowDataType == 0) {
    SnapquilModule::DoWebSearch(mShowDataData, 0);
  } else if (mShowDataType == 1 && (index == 0 || index == 1)) {
    // In the line of clip commands: an export or an upload file is encoded aside while it waits.
    clip_commands::Run(clip_commands::Runs::InThread, "pfc_MouseDownAction",
                       [index, bytes = mShowDataData, picture = mShowDataPic, title = mShowDataTitle,
                        type = mShowDataImageType] {
                         // Works on the values copied at the press, so turning the page before the
                         // command runs does not change what is saved or posted.
                         if (index == 0) SaveImageData(bytes, picture, title, type);
                         else TweetWin::Get().SetTweetData(title, picture, bytes, type);
                       });
  } else if (index == 1 && mShowDataType == 0) {
    TweetWin::Get().SetTweetData(mShowDataData, nullptr, "", "");
  }
  pfc->SetVisible(false);
}

void SyncWin::BindPreviewEvents() {
  // The handlers hold a bare this, so they may fire only while this window exists.
  PreviewST->OnAction = [this] { PreviewST_Action(); };
  TitleOK->OnAction = [this] { TitleOK_Action(); };
  TitleOK->OnMouseEnter = [this] { TitleOK_MouseEnter(); };
  PreviewEF->OnMouseDown = [this](int x, int y) { return PreviewEF_MouseDown(x, y); };
  PreviewEF->OnMouseWheel = [this](int x, int y, int dx, int dy) { return PreviewEF_MouseWheel(x, y, dx, dy); };
  PreviewCV->OnOpen = [this] { PreviewCV_Open(); };
  PreviewCV->OnMouseDown = [this](int x, int y) { return PreviewCV_MouseDown(x, y); };
  PreviewCV->OnMouseWheel = [this](int x, int y, int dx, int dy) { return PreviewCV_MouseWheel(x, y, dx, dy); };
  PreviewCV->OnDoubleClick = [this](int x, int y) { PreviewCV_DoubleClick(x, y); };
}
