#pragma once
// ListEditCC: the toolbar strip of the clip list, 230 x 33. The normal layout shows the current
// list's name (a link to the page of named lists), the optional list arrows, four buttons for the
// pressed clip (save, clear, ungroup, transmit) and the edit button; the edit layout shows four
// buttons for the checked clips (move, clear, group, transmit) in the same places and the edit
// button as a cancel button. The toolbar does nothing to clips: every press becomes an event to its
// owner, which picks the layout (EditMode) and enables the buttons (the eight setters). A setter
// touches only its own button, shown or hidden.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls.h"

class RavBtnCV;
class RavBtnST;

class ListEditCC : public platform::ContainerControl {
 public:
  ListEditCC();

  // 0 normal layout, 1 edit layout; written only by EditMode.
  int32_t mEditMode = 0;

  // The controls, in creation order (later ones above earlier ones).
  RavBtnCV* ClearBtnS() const { return mClearBtnS; }
  RavBtnCV* UnGroupBtnS() const { return mUnGroupBtnS; }
  RavBtnCV* SaveBtnS() const { return mSaveBtnS; }
  RavBtnCV* ClearBtn() const { return mClearBtn; }
  RavBtnCV* GroupBtn() const { return mGroupBtn; }
  RavBtnCV* EditBtn() const { return mEditBtn; }
  platform::Canvas* BackCV() const { return mBackCV; }
  RavBtnCV* SendBtnS() const { return mSendBtnS; }
  RavBtnCV* SendBtn() const { return mSendBtn; }
  RavBtnCV* MoveBtn() const { return mMoveBtn; }
  RavBtnST* ClipDataST() const { return mClipDataST; }
  platform::UpDownArrows* ListDAD() const { return mListDAD; }
  // The edit button's help tag as last set (empty until the first EditMode).
  const std::string& EditBtnHelpTag() const { return mEditBtnHelp; }

  void SetGroupIcon(bool enabled);
  // Switches the layout: the edit layout with its four buttons disabled, or the normal layout with
  // its four buttons as they were last set.
  void EditMode(bool on);
  void SetClearIconS(bool enabled);
  void SetUnGroupIconS(bool enabled);
  void SetSaveIconS(bool enabled);
  void SetSendIcon(bool enabled);
  void SetSendIconS(bool enabled);
  void SetMoveIcon(bool enabled);
  void SetClearIcon(bool enabled);

  // Events to the owner; one not handled does nothing.
  std::function<void()> OnDoGroup, OnDoClear, OnDoEditCancel, OnDoEdit, OnDoClearS, OnDoUnGroupS, OnDoSaveS,
      OnDoSend, OnDoSendS, OnDoMove, OnActionSelectClip;
  std::function<void(bool down)> OnListUpDown;
  // Never raised by the toolbar itself.
  std::function<bool()> OnIsEditMode;

 protected:
  // A press on the toolbar outside its controls is taken and does nothing.
  bool MouseDown(int x, int y) override;

 private:
  void BackCV_Open();
  void EditBtn_Action();
  static void Raise(const std::function<void()>& event);

  platform::Canvas* mSurface = nullptr;  // under every control: shows the toolbar's backdrop
  RavBtnCV* mClearBtnS = nullptr;
  RavBtnCV* mUnGroupBtnS = nullptr;
  RavBtnCV* mSaveBtnS = nullptr;
  RavBtnCV* mClearBtn = nullptr;
  RavBtnCV* mGroupBtn = nullptr;
  RavBtnCV* mEditBtn = nullptr;
  platform::Canvas* mBackCV = nullptr;
  RavBtnCV* mSendBtnS = nullptr;
  RavBtnCV* mSendBtn = nullptr;
  RavBtnCV* mMoveBtn = nullptr;
  RavBtnST* mClipDataST = nullptr;
  platform::UpDownArrows* mListDAD = nullptr;
  std::string mEditBtnHelp;
};
