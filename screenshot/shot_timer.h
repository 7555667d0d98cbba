#pragma once
// The countdown before a shot: ShotTimer ticks every 200 ms and measures the time left against the
// clock; CountWin, a small floating window that never takes the focus, shows the whole seconds
// left and offers shoot now, plus and minus a second, pause and restart, cancel and the options of
// the shot (written into the template job).
#include <cstdint>
#include <memory>

#include "platform/controls.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "screenshot/shot_data.h"

class ShotTimer : public platform::Timer {
 public:
  ShotTimer();

  void ShotTimerPlusMinus(std::int32_t seconds);
  void Pause();
  void Restart();
  void PauseOrRestart();

  double mShotTime = 0;
  std::int32_t mCountDownNum = 0;
  bool mPause = false;
  std::shared_ptr<ShotDataClass> mData;

  // The tick (public so that tests can run it on a fake clock).
  void Action() override;
};

class CountWin : public platform::Window {
 public:
  CountWin();
  ~CountWin() override;

  void DoPauseOrRestart();

  platform::Label* TimerText = nullptr;
  platform::Canvas* minusBtn = nullptr;
  platform::Canvas* pauseBtn = nullptr;
  platform::Canvas* plusBtn = nullptr;
  platform::Canvas* shatterBtn = nullptr;
  platform::Canvas* closeBtn = nullptr;
  platform::CheckBox* BackCB = nullptr;
  platform::Rectangle* ColorRT = nullptr;
  platform::CheckBox* CursorCB = nullptr;
  platform::CheckBox* DesktopCB = nullptr;
  platform::CheckBox* IconCB = nullptr;
  platform::CheckBox* ShadowCB = nullptr;

  // The open countdown window, made and shown when there is none.
  static CountWin& Get();
  // The open one, or nullptr.
  static CountWin* Existing();

  // Handlers running on this window (it is not destroyed while one does).
  int mBusy = 0;

 protected:
  void Open() override;
  void CloseEvent() override;
  void Moved() override;

 private:
  bool ColorRT_MouseDown();
};
