#pragma once
// The frame the trim and mosaic dialogs share: the region editor `tcc` under two rows of
// controls, a slider (`rsld`) with its caption `StaticText1`, arrows `rotUD` and value label `rval`
// in the first row, the size line (`StaticText2`, `sizeST`) in the second, OK and Cancel, and
// `Timer1`, which writes the size line once, 500 ms after the window is built. Movable modal and
// resizable; Escape presses Cancel, Return neither button, and a close by the window manager
// cancels.
//
// A dialog adds the controls through the builders in its own order (which is also the order the
// keyboard focus takes), then calls Connect; it says what the slider drives and how the editor
// takes the picture.
#include <string>

#include "imaging/dialogs/trim_cc.h"
#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "platform/window.h"

// The size line: "W x H pixels".
std::string PixelSizeText(long long width, long long height);

class RegionFrameWin : public platform::Window {
 public:
  ~RegionFrameWin() override;

  static constexpr int kWidth = 480, kHeight = 420;
  // Keeps the editor's canvas at least 40 by 40 and the top rows apart.
  static constexpr int kMinWidth = 420, kMinHeight = 140;

  bool mOK = false;
  platform::PicturePtr mPic;  // the editor's result, taken once OK has closed the window

  platform::Label* StaticText1 = nullptr;  // the slider's caption
  platform::Slider* rsld = nullptr;
  platform::UpDownArrows* rotUD = nullptr;
  platform::Label* rval = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::Label* sizeST = nullptr;
  platform::PushButton* CancelBtn = nullptr;
  platform::PushButton* OKbtn = nullptr;
  TrimCC* tcc = nullptr;
  platform::Timer Timer1;

  // The editor drives the size line, and OK waits while its rectangle is empty.
  void tcc_updated();
  void Timer1_Action();
  void OKbtn_Action();
  void CancelBtn_Action();
  // The editor and rval follow the slider; the arrows step it by 1 within its range.
  void rsld_ValueChanged();
  void rotUD_Up();
  void rotUD_Down();

 protected:
  // The window's settings; name is the dialog's class name (its timer is "<name>.Timer1").
  RegionFrameWin(const std::string& name, const std::string& title);

  // Builders: each control gets the layout's settings and no handler. The first row's controls
  // right of the slider, and every button, keep their distance to the window's right edge.
  void AddSlider(int width, int minimum, int maximum, int value);
  void AddSliderCaption(const std::string& text);
  void AddArrows(int left);
  void AddValue(int left, const std::string& text);
  void AddSizeLine(const std::string& caption);
  void AddEditor();
  void AddOkCancel(int top);
  platform::PushButton& AddButton(const std::string& name, int left, int top, int width,
                                  const std::string& caption);
  // The shared controls' handlers, connected after every setting; starts Timer1.
  void Connect();

  // What the slider's value sets in the editor.
  virtual void SliderMoved(int value) = 0;
  // The editor's rectangle became empty (some false) or not: enables what needs one.
  virtual void RectangleChanged(bool some);
  // Hands the picture to the editor.
  virtual void Load(const platform::PicturePtr& picture) = 0;

  // The modal run on the picture (never changed): the editor's result after OK, nil after
  // Cancel, a close by the window manager, for a nil picture, or on a closed or running window.
  platform::PicturePtr Run(const platform::PicturePtr& picture);

 private:
  platform::Label& AddCaption(const std::string& name, int top, const std::string& text);
  bool mRunning = false;
};
