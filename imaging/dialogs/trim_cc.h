#pragma once
// The region editor of the trim and mosaic dialogs: one picture, turned by an angle and scaled
// down to fit its canvas, with a rectangle on it held as four margins (displayed pixels, measured
// inward from the displayed picture's edges). Eight handles move the edges and corners, a press
// inside moves the rectangle. Mode 0 trims (the result is the rectangle cut out of the turned
// picture), mode 1 pixelates the rectangle (the result is the whole turned picture).
//
// The turned and displayed pictures are kept while the picture, the angle, the background colour
// and the canvas size stay: a margin change only works out the frame again and repaints.
#include <cstdint>
#include <functional>

#include "platform/color.h"
#include "platform/controls.h"
#include "platform/picture.h"

class TrimCC : public platform::ContainerControl {
 public:
  TrimCC();

  platform::PicturePtr mOrg;  // copy of the picture given to SetPicture, never changed
  platform::PicturePtr mDst;  // mOrg turned by mRotation
  platform::PicturePtr mDsp;  // mDst scaled by mRr
  double mRr = 0;             // displayed size over turned size, never above 1
  int32_t mMode = 0;          // 0 trimming, 1 mosaic; anything else draws nothing and gives nil
  double mCellSizeD = 4.0;

  // Frame geometry on the canvas and the result rectangle in turned-picture pixels; worked out
  // by UpdatePic and again at every paint.
  double mfl = 0, mft = 0, mfw = 0, mfh = 0, mfr = 0, mfb = 0;
  int32_t mflm = 0, mftm = 0, mfwm = 0, mfhm = 0;
  int32_t mDnum = 0, mDx = 0, mDy = 0;
  int32_t mDstL = 0, mDstT = 0, mDstW = 0, mDstH = 0;

  platform::Canvas* pcv() const { return mCanvas; }

  // Margins, held at 0 or more; each setter runs UpdatePic.
  int32_t mTLeft() const { return mmTLeft; }
  int32_t mTTop() const { return mmTTop; }
  int32_t mTRight() const { return mmTRight; }
  int32_t mTBottom() const { return mmTBottom; }
  void SetmTLeft(int32_t v);
  void SetmTTop(int32_t v);
  void SetmTRight(int32_t v);
  void SetmTBottom(int32_t v);
  double mRotation() const { return mmRotation; }
  void SetmRotation(double degrees);
  platform::Color mBkC() const { return mmBkC; }
  void SetmBkC(platform::Color c);
  int32_t mCellSize() const { return mmCellSize; }
  void SetmCellSize(int32_t v);

  // A new picture to edit (copied), turned by rotation degrees; the margins stay. Nil throws
  // NilObjectException.
  void SetPicture(const platform::PicturePtr& picture, double rotation);
  // Fits the picture to the canvas again (the owner calls it when the editor is resized), works
  // out the frame, repaints and raises updated. Nothing without a picture.
  void UpdatePic();

  void DrawPic(platform::Graphics& g);
  void DrawPicTrimming(platform::Graphics& g);
  void DrawPicMosaic(platform::Graphics& g);
  bool pcv_MouseDown(int x, int y);
  void pcv_MouseDrag(int x, int y);

  // The result: nil without a picture, for another mode, or in trim mode for an empty rectangle.
  platform::PicturePtr GetPicture();
  // A copy of the picture with (left, top, width, height) pixelated in flat cells of cellSize
  // (2 when 1 or less); the grid starts at the picture's top-left corner.
  static platform::PicturePtr CreateMosaicPic(const platform::PicturePtr& picture, int32_t cellSize,
                                              int32_t left, int32_t top, int32_t width, int32_t height);

  std::function<void()> OnUpdated;

  int CanvasWidth() const;
  int CanvasHeight() const;

 protected:
  // The canvas takes the editor's whole area, then the owner hears of it (OnResized).
  void Resized() override;

 private:
  // Frame geometry and result rectangle for a canvas of cw by ch.
  void Frame(int cw, int ch);
  void Handles(platform::Graphics& g) const;
  void Overlay(platform::Graphics& g, bool darken);
  void Fit();

  platform::Canvas* mCanvas = nullptr;
  int32_t mmTLeft = 0, mmTTop = 0, mmTRight = 0, mmTBottom = 0;
  double mmRotation = 0;
  platform::Color mmBkC = 0;
  int32_t mmCellSize = 4;
  // What mDst and mDsp were made for.
  bool mFitted = false;
  double mFitRotation = 0;
  platform::Color mFitBkC = 0;
  int mFitW = 0, mFitH = 0;
};
