/*
 * Shows a turned, fitted picture with an adjustable rectangle and produces the trimmed or
 * pixelated result. Setters, SetPicture and drags all end in UpdatePic, which runs Fit for the
 * turned and displayed pictures, then Frame for the geometry, then repaints and raises OnUpdated.
 * Margins and mouse positions count displayed pixels, while results are cut from the turned
 * picture at full size; Frame converts between the two. Painting works on mDsp, GetPicture on mOrg
 * or mDst.
 */
#include "imaging/dialogs/trim_cc.h"

#include <algorithm>
#include <cmath>

#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "plugins/picture_ops.h"
#include "plugins/rotate_mbs.h"

using platform::PicturePtr;
using platform::RealToInt32;

namespace {

constexpr int kBorder = 10;  // free canvas border each side, where the handles sit
constexpr platform::Color kHandle = 0xFFFF00;
// Used as a mask value in Overlay, where it lets the black overlay cover the picture by about
// half: (255 - 119) / 255 is 0.53.
constexpr platform::Color kShade = platform::RGB(119, 119, 119);

}  // namespace

TrimCC::TrimCC() {
  mCanvas = &Add<platform::Canvas>("pcv", 0, 0, 320, 320);
  mCanvas->LockLeft = mCanvas->LockTop = mCanvas->LockRight = mCanvas->LockBottom = true;
  mCanvas->EraseBackground = true;
  mCanvas->DoubleBuffer = false;
  mCanvas->OnPaint = [this](platform::Graphics& g) { DrawPic(g); };
  mCanvas->OnMouseDown = [this](int x, int y) { return pcv_MouseDown(x, y); };
  mCanvas->OnMouseDrag = [this](int x, int y) { pcv_MouseDrag(x, y); };
}

void TrimCC::Resized() {
  // The canvas is sized before the base call because that call notifies the owner, whose handler
  // runs UpdatePic, and UpdatePic reads the canvas size.
  mCanvas->SetWidth(Width());
  mCanvas->SetHeight(Height());
  ContainerControl::Resized();
}

int TrimCC::CanvasWidth() const { return mCanvas->Width(); }
int TrimCC::CanvasHeight() const { return mCanvas->Height(); }

// The margin setters hold only the lower bound; pcv_MouseDrag keeps opposite margins from meeting.
void TrimCC::SetmTLeft(int32_t v) { mmTLeft = std::max(v, 0); UpdatePic(); }
void TrimCC::SetmTTop(int32_t v) { mmTTop = std::max(v, 0); UpdatePic(); }
void TrimCC::SetmTRight(int32_t v) { mmTRight = std::max(v, 0); UpdatePic(); }
void TrimCC::SetmTBottom(int32_t v) { mmTBottom = std::max(v, 0); UpdatePic(); }
void TrimCC::SetmRotation(double degrees) { mmRotation = degrees; UpdatePic(); }
void TrimCC::SetmBkC(platform::Color c) { mmBkC = c; UpdatePic(); }
void TrimCC::SetmCellSize(int32_t v) {
  mmCellSize = v;
  mCellSizeD = v;
  UpdatePic();
}

void TrimCC::SetPicture(const PicturePtr& picture, double rotation) {
  if (!picture) throw platform::NilObjectException();
  mOrg = picture->Clone();
  mDst = mOrg->Clone();
  // Must come before SetmRotation, which already runs UpdatePic: with the same angle, colour and
  // canvas size, Fit would otherwise keep the previous picture.
  mFitted = false;
  SetmRotation(rotation);
  UpdatePic();
}

// Rebuilds mDst and mDsp only when the angle, background or canvas size differs from the last fit;
// SetPicture forces a rebuild by clearing mFitted.
void TrimCC::Fit() {
  const int cw = CanvasWidth(), ch = CanvasHeight();
  if (mFitted && mFitRotation == mmRotation && mFitBkC == mmBkC && mFitW == cw && mFitH == ch) return;
  PicturePtr dst = mmRotation != 0 ? plugins::RotateMBS(mOrg, mmRotation, mmBkC) : mOrg->Clone();
  if (!dst) dst = mOrg->Clone();  // a turn past the picture limits shows the picture unturned
  mDst = dst;
  // A canvas smaller than its free border still fits the picture into one pixel each way.
  const double aw = std::max(1, cw - 2 * kBorder), ah = std::max(1, ch - 2 * kBorder);
  const double w = mDst->Width(), h = mDst->Height();
  // A height equal to ah takes the other branch, where the scale still comes out no greater than
  // 1.
  if (w <= aw && h < ah) {
    mRr = 1;
    mDsp = mDst->Clone();
  } else {
    // The smaller of the two ratios wins. On a 480 x 320 canvas the free area is 460 x 300; a 1000
    // x 800 picture starts at 0.46, which would be 368 high, so the ratio becomes 300 / 800 =
    // 0.375 and the picture is shown at 375 x 300.
    mRr = aw / w;
    if (ah < h * mRr) mRr = ah / h;
    const int dw = std::max(1, RealToInt32(w * mRr)), dh = std::max(1, RealToInt32(h * mRr));
    mDsp = plugins::ScaleMBS(mDst, dw, dh, false, 0);
  }
  mFitted = true;
  mFitRotation = mmRotation;
  mFitBkC = mmBkC;
  mFitW = cw;
  mFitH = ch;
}

void TrimCC::UpdatePic() {
  if (!mOrg) return;
  // Frame reads the pictures Fit makes, and OnUpdated comes last so that its listener sees the new
  // mDstW and mDstH.
  Fit();
  Frame(CanvasWidth(), CanvasHeight());
  mCanvas->Refresh(true);
  if (OnUpdated) OnUpdated();
}

void TrimCC::Frame(int cw, int ch) {
  if (!mDsp) return;
  const int dw = mDsp->Width(), dh = mDsp->Height();
  // Centres the displayed picture inside the border: 375 x 300 on a 480 x 320 canvas starts at x =
  // (460 - 375) / 2 + 10 = 52.5 and y = 10.
  const double x0 = ((cw - 2.0 * kBorder) - dw) / 2 + kBorder;
  const double y0 = ((ch - 2.0 * kBorder) - dh) / 2 + kBorder;
  mfl = x0 + mmTLeft;
  mft = y0 + mmTTop;
  mfw = double(dw) - mmTLeft - mmTRight;
  mfh = double(dh) - mmTTop - mmTBottom;
  mfr = mfl + mfw;
  mfb = mft + mfh;
  mflm = RealToInt32(mfl - kBorder);
  mftm = RealToInt32(mft - kBorder);
  // Offset from the frame's left or top edge to a middle handle, so that a handle kBorder wide
  // sits centred on the side.
  mfwm = RealToInt32((mfw - kBorder) / 2);
  mfhm = RealToInt32((mfh - kBorder) / 2);
  // In turned-picture pixels, rounded down, and cut to the turned picture. Displayed pixels count
  // at the scale the displayed picture was drawn at (its whole number of pixels over the turned
  // picture's), not at the ratio before that rounding: with no margins the rectangle is the whole
  // turned picture, never a column or row short of it.
  const int W = mDst->Width(), H = mDst->Height();
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  auto down = [](double v) { return static_cast<int32_t>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0)); };
  // With 1000 turned columns shown as 375, a left margin of 20 gives 20 * 2.667, so mDstL is 53,
  // and with no right margin mDstW is 355 * 2.667 rounded down, 946.
  const double sx = double(W) / dw, sy = double(H) / dh;
  int32_t l = std::clamp(down(mmTLeft * sx), 0, W), t = std::clamp(down(mmTTop * sy), 0, H);
  int32_t w = down((dw - double(mmTLeft) - mmTRight) * sx), h = down((dh - double(mmTTop) - mmTBottom) * sy);
  mDstL = l;
  mDstT = t;
  // There is no lower bound: margins that meet or overlap leave 0 or a negative size, which
  // readers take as an empty rectangle.
  mDstW = std::min(w, W - l);
  mDstH = std::min(h, H - t);
}

void TrimCC::Handles(platform::Graphics& g) const {
  auto square = [&g](double x, double y) { g.FillRect(RealToInt32(x), RealToInt32(y), kBorder, kBorder); };
  square(mflm, mftm);
  square(mflm, mfb);
  square(mfr, mftm);
  square(mfr, mfb);
  // Middle handles appear only when they clear the corners: a side of 30 gives an offset of (30 -
  // 10) / 2 = 10, which is not yet enough.
  if (mfhm > kBorder) {
    square(mflm, mft + mfhm);
    square(mfr, mft + mfhm);
  }
  if (mfwm > kBorder) {
    square(mfl + mfwm, mftm);
    square(mfl + mfwm, mfb);
  }
}

// Lays a black picture with coloured handles over the canvas through a mask, where white lets the
// canvas show and black covers it. The order matters: the shade goes first, then the rectangle is
// cleared to white, and the handles go last so that they stay solid. Without darken only the
// handles are visible.
void TrimCC::Overlay(platform::Graphics& g, bool darken) {
  auto overlay = platform::Picture::New(std::max(1, g.Width()), std::max(1, g.Height()), 24);
  auto og = overlay->Graphics();
  og->ForeColor = 0;
  og->FillRect(0, 0, overlay->Width(), overlay->Height());
  og->ForeColor = kHandle;
  Handles(*og);
  auto mg = overlay->Mask(true)->Graphics();
  mg->ForeColor = darken ? kShade : 0xFFFFFF;
  mg->FillRect(0, 0, overlay->Width(), overlay->Height());
  mg->ForeColor = 0xFFFFFF;
  mg->FillRect(RealToInt32(mfl), RealToInt32(mft), RealToInt32(mfw), RealToInt32(mfh));
  mg->ForeColor = 0;
  Handles(*mg);
  g.DrawPicture(overlay, 0, 0);
}

void TrimCC::DrawPic(platform::Graphics& g) {
  if (!mDsp) return;
  if (mMode == 0) DrawPicTrimming(g);
  else if (mMode == 1) DrawPicMosaic(g);
}

void TrimCC::DrawPicTrimming(platform::Graphics& g) {
  Frame(g.Width(), g.Height());
  // Taking the margins off the frame's corner gives back the displayed picture's own origin.
  const double x0 = mfl - mmTLeft, y0 = mft - mmTTop;
  g.DrawPicture(mDsp, RealToInt32(x0), RealToInt32(y0));
  Overlay(g, true);
}

void TrimCC::DrawPicMosaic(platform::Graphics& g) {
  Frame(g.Width(), g.Height());
  const double x0 = mfl - mmTLeft, y0 = mft - mmTTop;
  const int dw = mDsp->Width(), dh = mDsp->Height();
  // The cell is scaled like the picture so the preview resembles the result: 16 at a ratio of
  // 0.375 becomes 6. Small cells meet CreateMosaicPic's minimum, so 4, scaled to 1.5, is previewed
  // as 2.
  PicturePtr preview = CreateMosaicPic(mDsp, RealToInt32(mCellSizeD * mRr), mmTLeft, mmTTop,
                                       dw - mmTLeft - mmTRight, dh - mmTTop - mmTBottom);
  g.DrawPicture(preview, RealToInt32(x0), RealToInt32(y0));
  Overlay(g, false);
}

// Sets mDnum to the part that was hit: 1 top left, 2 top right, 3 bottom left, 4 bottom right, 5
// left, 6 right, 7 top, 8 bottom, 9 the inside, 0 nothing. The bounds are strict, and the press
// position is stored as the start for pcv_MouseDrag.
bool TrimCC::pcv_MouseDown(int x, int y) {
  mDnum = 0;
  const double px = x, py = y;
  auto rowOf = [&](int top, int middle, int bottom) {
    if (mft - kBorder < py && py < mft) return top;
    if (mft + mfhm < py && py < mft + mfhm + kBorder) return middle;
    if (mfb < py && py < mfb + kBorder) return bottom;
    return 0;
  };
  if (mfl - kBorder < px && px < mfl) {
    mDnum = rowOf(1, 5, 3);
  } else if (mfr < px && px < mfr + kBorder) {
    mDnum = rowOf(2, 6, 4);
  } else {
    if (mfl + mfwm < px && px < mfl + mfwm + kBorder) {
      if (mft - kBorder < py && py < mft) mDnum = 7;
      else if (mfb < py && py < mfb + kBorder) mDnum = 8;
    }
    if (mDnum == 0 && mfl < px && px < mfl + mfw && mft < py && py < mft + mfh) mDnum = 9;
  }
  if (mDnum > 0) {
    mDx = x;
    mDy = y;
    return true;
  }
  return false;
}

void TrimCC::pcv_MouseDrag(int x, int y) {
  if (x == mDx && y == mDy) return;
  if (!mDsp) return;
  const int32_t dx = platform::SaturatingAdd(x, -mDx), dy = platform::SaturatingAdd(y, -mDy);
  const int32_t dw = mDsp->Width(), dh = mDsp->Height();
  // Each edge stops one displayed pixel short of the opposite one: with dw 375 and a right margin
  // of 100, the left margin ends at 274.
  auto left = [&] { SetmTLeft(std::min(dw - mmTRight - 1, platform::SaturatingAdd(mmTLeft, dx))); };
  auto right = [&] { SetmTRight(std::min(dw - mmTLeft - 1, platform::SaturatingAdd(mmTRight, -dx))); };
  auto top = [&] { SetmTTop(std::min(dh - mmTBottom - 1, platform::SaturatingAdd(mmTTop, dy))); };
  auto bottom = [&] { SetmTBottom(std::min(dh - mmTTop - 1, platform::SaturatingAdd(mmTBottom, -dy))); };
  switch (mDnum) {
    case 1: left(); top(); break;
    case 2: right(); top(); break;
    case 3: left(); bottom(); break;
    case 4: right(); bottom(); break;
    case 5: left(); break;
    case 6: right(); break;
    case 7: top(); break;
    case 8: bottom(); break;
    // Moving takes from one margin what it adds to the other, so the rectangle keeps its size.
    // With left 20, right 30 and a drag of 50, nl is cut from 70 to 50 and the right margin ends
    // at 0. The fields are written directly so that one UpdatePic covers all four.
    case 9: {
      int32_t nl = std::max(0, platform::SaturatingAdd(mmTLeft, dx));
      int32_t nt = std::max(0, platform::SaturatingAdd(mmTTop, dy));
      if (mmTRight - (nl - mmTLeft) < 0) nl = mmTRight + mmTLeft;
      if (mmTBottom - (nt - mmTTop) < 0) nt = mmTBottom + mmTTop;
      mmTRight -= nl - mmTLeft;
      mmTLeft = nl;
      mmTBottom -= nt - mmTTop;
      mmTTop = nt;
      UpdatePic();
      break;
    }
    default: break;
  }
  // The next call measures only the movement since this one.
  mDx = x;
  mDy = y;
}

PicturePtr TrimCC::GetPicture() {
  if (!mDst) return nullptr;
  if (mMode == 0) {
    // With no turn and no margins the result is mOrg itself, not a copy.
    if (mmRotation == 0 && mmTLeft == 0 && mmTTop == 0 && mmTRight == 0 && mmTBottom == 0) return mOrg;
    if (mDstW < 1 || mDstH < 1) return nullptr;
    return plugins::TrimMBS(mDst, mDstL, mDstT, mDstW, mDstH);
  }
  if (mMode == 1) return CreateMosaicPic(mDst, mmCellSize, mDstL, mDstT, mDstW, mDstH);
  return nullptr;
}

// Shrinks the whole picture to about one pixel per cell, enlarges it back to full size, and copies
// only the rectangle onto a clone. The cell count is rounded, so blocks may differ a little from
// cellSize: 100 columns with cells of 16 reduce to 6 pixels, giving blocks about 16.7 wide.
PicturePtr TrimCC::CreateMosaicPic(const PicturePtr& picture, int32_t cellSize, int32_t left,
                                   int32_t top, int32_t width, int32_t height) {
  if (!picture) throw platform::NilObjectException();
  left = std::max(left, 0);
  top = std::max(top, 0);
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int cell = cellSize <= 1 ? 2 : cellSize;
  const int W = picture->Width(), H = picture->Height();
  // A picture smaller than one cell becomes one flat cell.
  const int rw = std::max(1, RealToInt32(double(W) / cell)), rh = std::max(1, RealToInt32(double(H) / cell));
  PicturePtr reduced = plugins::ScaleMBS(picture, rw, rh, false, 0);
  PicturePtr blocks = reduced ? plugins::ScaleMBS(reduced, W, H, false, 0) : nullptr;
  PicturePtr result = picture->Clone();
  // If either scaling gives no picture, the caller gets an unpixelated copy.
  if (!blocks) return result;
  blocks->SetMask(nullptr);
  // Only the rectangle, cut to the picture, takes the blocks.
  const int l = std::min(left, W), t = std::min(top, H);
  const int w = std::min<int64_t>(width, W - l), h = std::min<int64_t>(height, H - t);
  // Source and destination use the same coordinates, so the cells stay in place while the
  // rectangle moves.
  if (w > 0 && h > 0) result->Graphics()->DrawPicture(blocks, l, t, w, h, l, t, w, h);
  return result;
}
