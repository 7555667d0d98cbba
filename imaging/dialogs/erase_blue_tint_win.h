#pragma once
// The blue-tint removal dialog: the working picture on the left, the result of the two settings
// (Effect, Value) on the right, both fitted into 300-pixel-wide canvases. OK computes the result
// at full size on a cooperative thread; meanwhile the dialog takes no input, drop or close, and
// the rest of the program goes on. A picture file dropped on the dialog becomes the working
// picture (read under the platform's decode limits; anything else is ignored). Escape presses
// Cancel.
#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/window.h"

class EraseBlueTintWin : public platform::Window {
 public:
  EraseBlueTintWin();
  ~EraseBlueTintWin() override;

  static EraseBlueTintWin& Get();
  static EraseBlueTintWin* Current();

  // Runs the dialog on the picture (never changed): a new 24-bit picture of the working picture's
  // size after OK, nil after Cancel or a close by the window manager.
  platform::PicturePtr DoEraseBlueTint(const platform::PicturePtr& picture);
  // Makes a 24-bit copy of the picture the working picture, fits it, recomputes the preview and
  // fits the window's height to the fitted picture.
  void SetOrgPic(const platform::PicturePtr& picture);
  // The picture itself when it fits the left canvas as it is now, else a new one scaled into it
  // (each side at least 1 pixel).
  platform::PicturePtr GetFitPic(const platform::PicturePtr& picture) const;
  // The tint removal of the source with the values on show: into the preview (shown on the
  // right) or, at full size, into mAic.
  void GetPrepA(const platform::PicturePtr& source, bool preview);
  // True while OK's full-size computation runs.
  bool Busy() const { return mBusy; }

  static std::string kOriginal();
  static std::string kResult();
  static std::string kCancel();
  static std::string kEffectC();
  static std::string kValueC();

  static constexpr int kWidth = 660, kHeight = 536;
  static constexpr int kCanvasWidth = 300, kCanvasHeight = 400;

  platform::PicturePtr mOrg, mAic, mOrgPrev, mAicPrev;

  platform::Label* StaticText1 = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::Canvas* ocv = nullptr;
  platform::Canvas* acv = nullptr;
  platform::Label* BsldST1 = nullptr;
  platform::Slider* Bsld = nullptr;
  platform::UpDownArrows* Bup = nullptr;
  platform::Label* BsldST = nullptr;
  platform::Label* CsldST1 = nullptr;
  platform::Slider* Csld = nullptr;
  platform::UpDownArrows* Cup = nullptr;
  platform::Label* CsldST = nullptr;
  platform::PushButton* PushButton2 = nullptr;  // Cancel
  platform::PushButton* PushButton1 = nullptr;  // OK
  platform::CheckBox* PrevCB = nullptr;         // the preview flag, off the visible area

  void Bsld_ValueChanged();
  void Csld_ValueChanged();
  void PushButton1_Action();
  void PushButton2_Action();

 protected:
  void Open() override;
  bool CancelClose() override;
  void DropObject(platform::DragItem& obj) override;

 private:
  void Recompute();
  // Places the canvases (of that height) and the rows below them.
  void Layout(int canvasHeight);
  void SetBusy(bool busy);
  bool mBusy = false;
  bool mRunning = false;
  std::shared_ptr<platform::Thread> mJob;
};
