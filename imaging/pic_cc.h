#pragma once
// The zoomable picture view: a canvas with a vertical scroll bar on its right and a horizontal one
// below. It shows a working copy of the source picture (drawn through its mask, with the channel
// view applied) scaled by the zoom ratio, centred over a checkerboard when it is smaller than the
// canvas and shifted by the bars when it is larger. Hosts: the filter window, the screen-shot
// result window and the preview window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/picture.h"

class PicCC : public platform::ContainerControl {
 public:
  PicCC();

  // Fields, in the view's order. The hosts and the tests read them directly.
  platform::FolderItemPtr mFile;  // the file the picture came from (every host passes nil)
  platform::PicturePtr mPic;      // working copy: the source drawn through its mask, channel view applied
  double mRatio = 1.0;            // display pixels per picture pixel
  double mWidth = 0;              // displayed width (working copy's width times the ratio)
  double mHeight = 0;
  std::string mName;              // mFile's name up to its first "."
  platform::PicturePtr mDic;      // display image, the canvas's size; nil until the first re-layout
  double mLeft = 0;               // the displayed column shown at canvas x is x + mLeft
  double mTop = 0;
  bool mScrollSetting = false;    // set while the view changes its own bars
  double mRGB[3] = {1.0, 1.0, 1.0};
  bool mGray = false;
  platform::PicturePtr mOrg;      // the source picture
  int mPrevMousePosX = 0;
  int mPrevMousePosY = 0;
  std::shared_ptr<platform::RGBSurface> mOrgSF;
  platform::PicturePtr mSpp;      // overlay drawn over the working copy (its mask mSpm)
  platform::PicturePtr mSpm;
  std::vector<double> mRatioList;  // the zoom table
  platform::PicturePtr mOrgM;     // the source picture's mask (white transparent), or nil
  platform::Color mBackColor = 0xFCFCD8;
  int mBackType = 0;  // 0 checkerboard, 1 mBackBlankColor, 2 mBackColor, other: no fill
  platform::Color mBackBlankColor = 0xCCCCCC;

  // The controls: the canvas fills the view but for 15 pixels on the right and at the bottom.
  platform::Canvas* cv = nullptr;
  platform::ScrollBar* vb = nullptr;
  platform::ScrollBar* hb = nullptr;

  double Ratio() const { return mRatio; }
  // Stores the ratio and re-lays-out, every time (no clamping, no test against the table).
  void SetRatio(double ratio);

  void DrawPicture(platform::Graphics& g);
  // A new source picture at the current ratio; both bars go back to 0.
  void SetPicture(const platform::PicturePtr& picture, const platform::FolderItemPtr& file,
                  const platform::PicturePtr& mask);
  // The same, then the ratio at which the picture fits the canvas. The picture must not be nil.
  void SetPictureFit(const platform::PicturePtr& picture, const platform::FolderItemPtr& file,
                     const platform::PicturePtr& mask);
  // Swaps the source picture, keeping mask, ratio and scroll position.
  void ChangeOrgPicture(const platform::PicturePtr& picture);
  // Ends a colouring that is giving way (a copy or the channel pass of a cooperative thread's
  // ChangeOrgPicture) at its next step; the view keeps what it showed until the next picture.
  void StopColoring() { ++mColorRun; }
  // The re-layout: bar ranges, origin, a new display image (background, then the visible part of
  // the scaled working copy), repaint.
  void ResizePicture();
  // Rebuilds the working copy, then re-lays-out.
  void ColorPicture();
  // Channel factors (1 or 0 each) and the grey view, then ColorPicture.
  void ChangeColor(bool red, bool green, bool blue, bool grey);
  int OrgWidth() const;
  int OrgHeight() const;
  // The picture coordinate under a canvas coordinate, or -1 outside the drawn picture.
  double GetMousePosX(int x) const;
  double GetMousePosY(int y) const;
  // The size by size square of the source picture centred on (x, y), at scale 1.
  platform::PicturePtr PickUpPicture(double x, double y, double size);
  platform::PicturePtr ClonePicture() const;
  platform::FolderItemPtr File() const { return mFile; }
  // One step along the zoom table; nothing for a ratio that is not in it.
  void RatioUpDown(bool up);

  // The ratio the fit rule chooses for a picture of that size on a canvas of that size.
  static double FitRatio(double pictureWidth, double pictureHeight, double canvasWidth, double canvasHeight);

  int CanvasWidth() const;
  int CanvasHeight() const;

  // The picture pixel under the pointer and its colour in the source picture (0 off the picture).
  std::function<void(int x, int y, platform::Color c)> OnMousePosition;

  // The context zoom menu's effect for a chosen caption ("Zoom In", "Zoom Out", "150%", ...);
  // false for a caption that is none of them.
  bool ZoomMenuAction(const std::string& caption);

  // Events of the view (public so that a host or a test can raise them as the platform does).
  bool MouseWheel(int x, int y, int deltaX, int deltaY) override;
  void MouseMove(int x, int y) override;
  void Resized() override;

 protected:
  virtual void MousePosition(int x, int y, platform::Color c);

 private:
  bool cv_MouseDown(int x, int y);
  void vb_ValueChanged();
  void hb_ValueChanged();
  void LayOut();
  // The background on a display image's rows from top on (of a display image height rows high);
  // giving way to cooperative threads as it goes when asked to.
  void DrawBackground(platform::Picture& dic, int top, int height, bool yield);
  // A display image of that size: draw(rows, top, yield) draws the background and the picture on
  // it, or on pictures over bands of its rows (row 0 of them row top of the whole), side by side.
  platform::PicturePtr DisplayImage(int width, int height,
                                    const std::function<void(platform::Picture& rows, int top, bool yield)>& draw);
  // Below ratio 1 a masked working copy is drawn from a copy scaled once per ratio: colours and
  // mask scaled with the same mapping as the whole picture, so the display is the same.
  platform::PicturePtr ScaledWorkingCopy(int width, int height);
  platform::PicturePtr mScaled;
  platform::Picture* mScaledFrom = nullptr;
  std::uint64_t mColorRun = 0;  // counts ColorPicture calls (see there)
};
