/*
 * Builds a 230 by 33 button strip holding two sets of buttons that share the same places, one for
 * the normal layout and one for the edit layout. The constructor creates all the controls and
 * connects their actions to callbacks, which the owner of the strip may assign. EditMode shows one
 * set, hides the other and records the choice in mEditMode, which the edit button reads to decide
 * what to ask for. A press only raises a callback; the layout changes when EditMode is called.
 */
#include "ui/main/list_edit_cc.h"

#include "core/clip_catalogue.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/log.h"
#include "ui/main/picture_button.h"
#include "ui/main/text_link_button.h"

namespace {

// A picture button of the toolbar: first picture as backdrop and help tag at creation; its Open
// moves it to `openTop` and sets both pictures with the enabled flag.
RavBtnCV& MakeButton(platform::Control& parent, const char* name, int left, int top, int openTop,
                     platform::PicturePtr (*first)(), platform::PicturePtr (*second)(), const std::string& help,
                     bool enabled) {
  RavBtnCV& b = parent.Add<RavBtnCV>(name, left, top, 24, 22);
  b.SetBackdrop(first());
  if (!help.empty()) b.SetHelpTag(help);
  // The pictures are passed as functions and fetched again here. The enabled flag from creation is
  // applied at this point too, so it is the state the button opens with. Capturing the button by
  // reference works because the handler is stored in that same button.
  b.OnOpen = [&b, openTop, first, second, enabled] {
    b.SetTop(openTop);
    b.SetButton(first(), second(), enabled);
  };
  return b;
}

}  // namespace

ListEditCC::ListEditCC() {
  using namespace SnapquilModule;
  // Normal-layout buttons start below the visible strip; their Open moves them onto the places of
  // their edit-layout partners.
  mSurface = &Add<platform::Canvas>("ListEditCC.Surface", 0, 0, 230, 33);
  mSurface->OnMouseDown = [this](int x, int y) { return MouseDown(x, y); };

  // Top 40 lies below the strip's height of 33, and Open brings the button to 6. Partners share a
  // left edge: 97 for save and move, 122 for the two clear buttons, 147 for ungroup and group, 172
  // for the two send buttons.
  mClearBtnS = &MakeButton(*this, "ClearBtnS", 122, 40, 6, dateEditDeleteBtnS, dateEditDeleteDisS, kClear(), false);
  mUnGroupBtnS =
      &MakeButton(*this, "UnGroupBtnS", 147, 40, 6, dataEditUnGroupBtnS, dataEditUnGroupDisS, kUnGroup(), false);
  mSaveBtnS = &MakeButton(*this, "SaveBtnS", 97, 40, 6, dataEditSaveBtnS, dataEditSaveDisS, kSave(), false);
  mClearBtn = &MakeButton(*this, "ClearBtn", 122, 6, 6, dateEditDeleteBtnS, dateEditDeleteDisS, kClear(), false);
  mGroupBtn = &MakeButton(*this, "GroupBtn", 147, 6, 6, dataEditGroupBtnS, dataEditGroupDisS, kGroup(), false);
  // Has no partner, as it stays visible in both layouts. It gets no help tag here; EditMode sets
  // one for each mode.
  mEditBtn = &MakeButton(*this, "EditBtn", 200, 6, 6, dataEditEditBtn, dataEditEditBtn, "", true);

  // Placed at 116, outside the strip: its Open handler serves to paint the backdrop of mSurface.
  mBackCV = &Add<platform::Canvas>("BackCV", 0, 116, 230, 33);
  mBackCV->OnOpen = [this] { BackCV_Open(); };

  mSendBtnS = &MakeButton(*this, "SendBtnS", 172, 40, 6, SendBtnPicE, SendBtnPicD, kTransmit(), false);
  mSendBtn = &MakeButton(*this, "SendBtn", 172, 6, 6, SendBtnPicE, SendBtnPicD, kTransmit(), false);
  mMoveBtn = &MakeButton(*this, "MoveBtn", 97, 6, 6, FolderBtnPicS, FolderBtnPicD, kMove(), false);
  // Hiding the edit set leaves the same buttons visible as EditMode(false) does.
  for (RavBtnCV* b : {mClearBtn, mGroupBtn, mSendBtn, mMoveBtn}) b->SetVisible(false);

  mClipDataST = &Add<RavBtnST>("ClipDataST", 5, 10, 84, 18);
  mClipDataST->SetText(ClipDataModule::kClipboard());
  mClipDataST->SetTextSize(10);
  mClipDataST->SetTextColor(0xFFFFFF);
  mClipDataST->SetTextAlign(platform::Label::AlignLeft);
  mClipDataST->mOrgColor = 0xFFFFFF;
  // Replaces the clipboard text set above with the target's name as it stands when the label
  // opens.
  mClipDataST->OnOpen = [this] { mClipDataST->SetText(ClipDataModule::gTargetClipdataName); };
  mClipDataST->OnAction = [this] { Raise(OnActionSelectClip); };

  mListDAD = &Add<platform::UpDownArrows>("ListDAD", 82, 6, 13, 23);
  mListDAD->OnOpen = [this] { mListDAD->SetVisible(gShowArrowForListScroll); };
  mListDAD->OnUp = [this] {
    if (OnListUpDown) OnListUpDown(false);
  };
  mListDAD->OnDown = [this] {
    if (OnListUpDown) OnListUpDown(true);
  };

  // Each handler looks up its callback at the time of the press, so callbacks can be assigned
  // after construction.
  mClearBtnS->OnAction = [this] { Raise(OnDoClearS); };
  mUnGroupBtnS->OnAction = [this] { Raise(OnDoUnGroupS); };
  mSaveBtnS->OnAction = [this] { Raise(OnDoSaveS); };
  mSendBtnS->OnAction = [this] { Raise(OnDoSendS); };
  mClearBtn->OnAction = [this] { Raise(OnDoClear); };
  mGroupBtn->OnAction = [this] { Raise(OnDoGroup); };
  mSendBtn->OnAction = [this] { Raise(OnDoSend); };
  mMoveBtn->OnAction = [this] { Raise(OnDoMove); };
  mEditBtn->OnAction = [this] { EditBtn_Action(); };
}

// Calling an empty std::function throws, so an event nobody has assigned is skipped.
void ListEditCC::Raise(const std::function<void()>& event) {
  if (event) event();
}

bool ListEditCC::MouseDown(int, int) { return true; }

void ListEditCC::BackCV_Open() {
  platform::PicturePtr back = SnapquilModule::data_edit_bottom_button230x();
  auto p = platform::Picture::New(230, 33, 24);
  // Only the width is stretched to 230; the height stays the picture's own. Without the picture,
  // the blank one is still set as backdrop.
  if (back) p->Graphics()->DrawPicture(back, 0, 0, 230, back->Height(), 0, 0, back->Width(), back->Height());
  else platform::DebugLog("ListEditCC: data_edit_bottom_button230x missing");
  mSurface->SetBackdrop(p);
}

void ListEditCC::EditBtn_Action() {
  if (mEditMode == 0) Raise(OnDoEdit);
  else if (mEditMode == 1) Raise(OnDoEditCancel);
}

// Entering edit mode disables its four buttons, even if it was already on, so enable them after
// this call. Leaving it does not touch the enabled state of the normal set.
void ListEditCC::EditMode(bool on) {
  using namespace SnapquilModule;
  if (on) {
    mEditBtn->SetButton(dataEditCancel(), dataEditCancel(), true);
    mEditBtnHelp = kEditModeCancel();
    mEditBtn->SetHelpTag(mEditBtnHelp);
    for (RavBtnCV* b : {mSendBtn, mClearBtn, mGroupBtn, mMoveBtn}) b->SetVisible(true);
    for (RavBtnCV* b : {mSendBtnS, mClearBtnS, mUnGroupBtnS, mSaveBtnS}) b->SetVisible(false);
    mEditMode = 1;
    SetSendIcon(false);
    SetClearIcon(false);
    SetGroupIcon(false);
    SetMoveIcon(false);
  } else {
    for (RavBtnCV* b : {mSendBtn, mClearBtn, mGroupBtn, mMoveBtn}) b->SetVisible(false);
    for (RavBtnCV* b : {mSendBtnS, mClearBtnS, mUnGroupBtnS, mSaveBtnS}) b->SetVisible(true);
    mEditBtn->SetButton(dataEditEditBtn(), dataEditEditBtn(), true);
    mEditBtnHelp = kEditMode();
    mEditBtn->SetHelpTag(mEditBtnHelp);
    mEditMode = 0;
  }
  mEditBtn->Refresh(true);
}

void ListEditCC::SetGroupIcon(bool enabled) { mGroupBtn->SetEnabled(enabled); }
void ListEditCC::SetClearIcon(bool enabled) { mClearBtn->SetEnabled(enabled); }
void ListEditCC::SetSendIcon(bool enabled) { mSendBtn->SetEnabled(enabled); }
void ListEditCC::SetClearIconS(bool enabled) { mClearBtnS->SetEnabled(enabled); }
void ListEditCC::SetUnGroupIconS(bool enabled) { mUnGroupBtnS->SetEnabled(enabled); }
void ListEditCC::SetSaveIconS(bool enabled) { mSaveBtnS->SetEnabled(enabled); }
void ListEditCC::SetSendIconS(bool enabled) { mSendBtnS->SetEnabled(enabled); }

// Chooses the picture itself and then calls the base class's SetEnabled by qualified name, which
// bypasses any override in RavBtnCV.
void ListEditCC::SetMoveIcon(bool enabled) {
  using namespace SnapquilModule;
  mMoveBtn->SetBackdrop(enabled ? FolderBtnPicS() : FolderBtnPicD());
  mMoveBtn->platform::Control::SetEnabled(enabled);
}
