#pragma once
// The filter and adjustment window: one of 23 operations tuned on its page against a live preview
// of the whole picture. Updates run one at a time on a cooperative thread (library calls go to a
// worker meanwhile), so the window keeps answering; a change during an update is remembered and one
// more update with the values then on show follows. Once the values have stood still for a moment
// (the end of a drag), a running update for older values is given up at once so that the next one
// starts; during a drag the updates run to their end, so the preview follows the slider. Escape
// presses Cancel.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/pic_cc.h"
#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/window.h"

class RavBtnCV;
namespace plugins {
class GMImageMBS;
}

class BrightnessWin : public platform::Window {
 public:
  BrightnessWin();
  ~BrightnessWin() override;

  // Opens the window modally on the caption's page with the picture (the mask only for the view)
  // and returns the result for the values on show after OK, nil after Cancel or the close box.
  // OK while an update runs keeps the window open (its controls still, the event loop running)
  // until the result for the values on show is there.
  platform::PicturePtr DoGraphicMagic(const platform::PicturePtr& picture,
                                      const platform::PicturePtr& mask, const std::string& name);
  // Makes the image transform's filter entry open this window.
  static void Install();

  // The window being shown, or nullptr.
  static BrightnessWin* Current();

  // Asks for an update with the values on show (one at a time; see above).
  void updateGraphicMagic();
  bool Updating() const { return mUpdating; }
  // The value of a page slider by name and index (0 for an unknown one).
  int32_t SliderValue(const std::string& control, int32_t index) const;
  platform::Slider* Slider(const std::string& control, int32_t index) const;
  // The one-line note of the last update that failed or was refused; empty after a good one.
  std::string Note() const;
  // Updates finished, and started, since the window opened.
  int64_t UpdateCount() const { return mUpdateCount; }
  int64_t UpdatesStarted() const { return mUpdatesStarted; }

  platform::PicturePtr mOrg, mDst;
  bool mOK = false;
  int32_t mMode = 0;
  int32_t mAddNoise = 1;
  std::shared_ptr<plugins::GMImageMBS> image;

  PicCC* pcc = nullptr;
  platform::PushButton* OkBtn = nullptr;
  platform::PushButton* cancelbtn = nullptr;
  platform::PagePanel* ModePanel = nullptr;
  platform::ProgressWheel* UpPW = nullptr;
  RavBtnCV* ZoomInBtn = nullptr;
  RavBtnCV* ZoomOutBtn = nullptr;
  platform::Label* NoteST = nullptr;
  platform::PopupMenu* typePM = nullptr;
  platform::CheckBox* SameCB = nullptr;
  platform::CheckBox* GammaSameCB = nullptr;
  platform::Timer drawRGBConvertTimer;
  // How long the values stand still before a running update for older ones is given up.
  static constexpr int kStillTime = 30;

  static constexpr int kWidth = 415, kHeight = 520;

 protected:
  void Resized() override;
  void Open() override;
  void CloseEvent() override;

 private:
  void BuildPages();
  void SliderChanged(platform::Slider& slider);
  void ChannelBoxAction(int column, int index);
  void SetInitZoom();
  void RunUpdates();
  void UpdateOnce();
  void Fail(const std::string& note, const std::string& detail = {});
  // OK: closes with the result for the values on show, at once or once the update for them ends.
  void Finish();
  // Gives up the running update: its library call stops within a few rows, its own loops at the
  // next row, and it shows nothing.
  void AbandonUpdate();

  bool mUpdating = false;
  bool mPending = false;
  bool mClosed = false;
  bool mSettingSliders = false;
  bool mAbandon = false;  // the running update is given up
  bool mShowing = false;  // the running update is handing its result to the view
  bool mFinishing = false;  // OK was pressed while an update ran: its end closes the window
  platform::Timer mStillTimer;
  int64_t mUpdateCount = 0;
  int64_t mUpdatesStarted = 0;
  std::shared_ptr<platform::Thread> mThread;
};
