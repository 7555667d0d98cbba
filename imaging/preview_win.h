#pragma once
// The "Preview" window: one picture with its mask in a zoomable view filling the whole window.
// Every request opens a new, independent window that holds the pictures it was given; it is
// released when it closes.
#include <vector>

#include "imaging/pic_cc.h"
#include "platform/picture.h"
#include "platform/window.h"

class PreviewWin : public platform::Window {
 public:
  PreviewWin();

  // A new preview window, kept until it closes.
  static PreviewWin& New();
  // The preview windows open now, oldest first.
  static std::vector<PreviewWin*> OpenWindows();

  // Sizes the window to the picture (within the main screen's margins, never below 64 by 64), shows
  // it and hands the picture and its mask (nil for an opaque picture) to the view at a fitting ratio.
  void DoShowPreview(const platform::PicturePtr& picture, const platform::PicturePtr& mask);

  PicCC* pcc = nullptr;

  static constexpr int kMinSide = 64;
  static constexpr int kMaxSide = 32000;

 protected:
  void Resized() override;
  void CloseEvent() override;
};
