#include "imaging/pic_cc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/exceptions.h"
#include "platform/menu.h"
#include "platform/numbers.h"
#include "platform/thread.h"
#include "plugins/picture_bands.h"
#include "plugins/picture_plugins.h"
#include "plugins/run_aside.h"

using platform::Color;
using platform::Picture;
using platform::PicturePtr;

namespace {

// One rule for every real that becomes a whole pixel count or position: the platform's conversion,
// to the nearest whole number.
int Whole(double v) { return platform::RealToInt32(v); }

constexpr double kFitCandidates[] = {1, 0.667, 0.5, 0.333, 0.25, 0.167, 0.125, 0.0833, 0.0625};
constexpr double kZoomTable[] = {0.0625, 0.0833, 0.125, 0.167, 0.25, 0.333, 0.5,
                                 0.667,  1,      1.2,   1.5,   2,     3,     4};
const char* const kUpPercents[] = {"100%", "120%", "150%", "200%", "300%", "400%"};
const char* const kDownPercents[] = {"100%", "66.7%", "50%", "33.3%", "25%", "16.7%", "12.5%", "8.33%", "6.25%"};

// An independent copy of the picture; its pixels are shared with the source until written. With
// own, they are copied now: called from a cooperative thread, on a worker while the thread waits
// and the event loop goes on (a full-size picture takes a while); the worker only reads the
// source, which nobody writes meanwhile.
PicturePtr CopyOf(const PicturePtr& picture, bool own) {
  if (!own) return picture->Clone();
  auto made = std::make_shared<PicturePtr>();
  PicturePtr source = picture;
  plugins::RunAside([made, source] {
    PicturePtr copy = source->Clone();
    auto surface = copy->RGBSurface();
    surface->SetPixel(0, 0, surface->Pixel(0, 0));  // the first write copies the pixels
    *made = copy;
  });
  return *made;
}

// While set, the view's own bar changes start no re-layout; cleared again whatever happens.
class ScrollSetting {
 public:
  explicit ScrollSetting(bool& flag) : mFlag(flag) { mFlag = true; }
  ~ScrollSetting() { mFlag = false; }

 private:
  bool& mFlag;
};

}  // namespace

PicCC::PicCC() {
  // The layout: a 400 by 400 canvas in a view of 415 by 415, the bars on its right and below.
  cv = &Add<platform::Canvas>("cv", 0, 0, 400, 400);
  vb = &Add<platform::ScrollBar>("vb", 400, 0, 16, 400);
  hb = &Add<platform::ScrollBar>("hb", 0, 400, 400, 16);
  for (platform::ScrollBar* b : {vb, hb}) {
    b->SetMinimum(0);
    b->SetMaximum(100);
    b->SetValue(0);
    b->SetLineStep(1);
    b->SetPageStep(20);
    b->SetLiveScroll(true);
  }
  cv->EraseBackground = true;
  cv->DoubleBuffer = false;
  cv->OnPaint = [this](platform::Graphics& g) { DrawPicture(g); };
  cv->OnMouseDown = [this](int x, int y) { return cv_MouseDown(x, y); };
  // The canvas covers the view: the view's own press, drag and wheel events come through it.
  // (The rest of a contextual press belongs to the zoom menu, not to the host.)
  cv->OnMouseDrag = [this](int x, int y) {
    if (!platform::IsContextualClick()) MouseDrag(x, y);
  };
  cv->OnMouseUp = [this](int x, int y) {
    if (!platform::IsContextualClick()) MouseUp(x, y);
  };
  cv->OnMouseWheel = [this](int x, int y, int dx, int dy) { return MouseWheel(x, y, dx, dy); };
  vb->OnValueChanged = [this] { vb_ValueChanged(); };
  hb->OnValueChanged = [this] { hb_ValueChanged(); };

  // Constructor
  mRatio = 1;
  mRGB[0] = mRGB[1] = mRGB[2] = 1.0;
  mGray = false;
  for (double r : kZoomTable) mRatioList.push_back(r);
}

void PicCC::SetRatio(double ratio) {
  mRatio = ratio;
  ResizePicture();
}

int PicCC::CanvasWidth() const { return cv->Width(); }
int PicCC::CanvasHeight() const { return cv->Height(); }

void PicCC::LayOut() {
  const int w = std::max(0, Width() - 15), h = std::max(0, Height() - 15);
  if (cv->Width() != w || cv->Height() != h) {
    cv->SetWidth(w);
    cv->SetHeight(h);
  }
  if (vb->Left() != w || vb->Height() != h) {
    vb->SetLeft(w);
    vb->SetHeight(h);
  }
  if (hb->Top() != h || hb->Width() != w) {
    hb->SetTop(h);
    hb->SetWidth(w);
  }
}

void PicCC::Resized() {
  LayOut();
  if (mDic) ResizePicture();
  ContainerControl::Resized();
}

void PicCC::DrawPicture(platform::Graphics& g) {
  if (mDic) {
    g.DrawPicture(mDic, 0, 0);
    return;
  }
  {
    ScrollSetting guard(mScrollSetting);
    for (platform::ScrollBar* b : {vb, hb}) {
      b->SetValue(0);
      b->SetMaximum(0);
    }
  }
  g.ForeColor = 0xAAAAAA;
  g.FillRect(0, 0, g.Width(), g.Height());
}

bool PicCC::cv_MouseDown(int x, int y) {
  if (!platform::IsContextualClick()) return MouseDown(x, y);
  auto menu = platform::MenuItem::New();
  menu->Append(platform::MenuItem::New("Zoom In"));
  menu->Append(platform::MenuItem::New("Zoom Out"));
  menu->Append(platform::MenuItem::Separator());
  auto up = platform::MenuItem::New("Up %");
  for (const char* p : kUpPercents) up->Append(platform::MenuItem::New(p));
  menu->Append(up);
  auto down = platform::MenuItem::New("Down %");
  for (const char* p : kDownPercents) down->Append(platform::MenuItem::New(p));
  menu->Append(down);
  if (platform::MenuItemPtr chosen = menu->PopUp()) ZoomMenuAction(chosen->Text);
  return true;
}

bool PicCC::ZoomMenuAction(const std::string& caption) {
  if (caption == "Zoom In") {
    RatioUpDown(true);
    return true;
  }
  if (caption == "Zoom Out") {
    RatioUpDown(false);
    return true;
  }
  for (const auto& list : {std::vector<const char*>(std::begin(kUpPercents), std::end(kUpPercents)),
                           std::vector<const char*>(std::begin(kDownPercents), std::end(kDownPercents))})
    for (const char* p : list)
      if (caption == p) {
        SetRatio(std::strtod(caption.substr(0, caption.size() - 1).c_str(), nullptr) / 100);
        return true;
      }
  return false;
}

void PicCC::vb_ValueChanged() {
  if (!mScrollSetting && mPic) ResizePicture();
}
void PicCC::hb_ValueChanged() {
  if (!mScrollSetting && mPic) ResizePicture();
}

bool PicCC::MouseWheel(int, int, int deltaX, int deltaY) {
  {
    ScrollSetting guard(mScrollSetting);
    if (deltaX != 0) hb->SetValue(Whole(std::min<double>(std::max(0, hb->Value() + deltaX), hb->Maximum())));
    if (deltaY != 0) vb->SetValue(Whole(std::min<double>(std::max(0, vb->Value() + deltaY), vb->Maximum())));
  }
  if ((deltaX != 0 || deltaY != 0) && mPic) ResizePicture();
  return true;
}

void PicCC::MouseMove(int x, int y) {
  const double px = GetMousePosX(x), py = GetMousePosY(y);
  if (px != mPrevMousePosX || py != mPrevMousePosY) {
    if (!mOrg) return;
    if (!mOrgSF) mOrgSF = mOrg->RGBSurface();
    const int ix = Whole(px), iy = Whole(py);
    // Never read outside the source picture: -1, or the width or height at the far edges.
    Color c = 0;
    if (px >= 0 && py >= 0 && ix < mOrgSF->Width() && iy < mOrgSF->Height()) c = mOrgSF->Pixel(ix, iy);
    MousePosition(ix, iy, c);
  }
  mPrevMousePosX = Whole(px);
  mPrevMousePosY = Whole(py);
  ContainerControl::MouseMove(x, y);
}

void PicCC::MousePosition(int x, int y, Color c) {
  if (OnMousePosition) OnMousePosition(x, y, c);
}

void PicCC::SetPicture(const PicturePtr& picture, const platform::FolderItemPtr& file, const PicturePtr& mask) {
  mOrg = picture;
  mOrgM = mask;
  if (picture) mOrgSF = picture->RGBSurface();
  mFile = file;
  if (file) {
    const std::string name = file->Name();
    mName = name.substr(0, name.find('.'));
  }
  hb->SetValue(0);
  vb->SetValue(0);
  ColorPicture();
}

void PicCC::SetPictureFit(const PicturePtr& picture, const platform::FolderItemPtr& file, const PicturePtr& mask) {
  if (!picture) {
    SetPicture(picture, file, mask);
    throw platform::NilObjectException();
  }
  // The ratio first, so that the picture is laid out once, at the ratio that fits.
  LayOut();
  mRatio = FitRatio(picture->Width(), picture->Height(), CanvasWidth(), CanvasHeight());
  SetPicture(picture, file, mask);
}

double PicCC::FitRatio(double pw, double ph, double cw, double ch) {
  for (double c : kFitCandidates) {
    platform::Yield();
    if (pw * c <= cw && ph * c <= ch) return c;
  }
  return 1;
}

void PicCC::ChangeOrgPicture(const PicturePtr& picture) {
  mOrg = picture;
  if (picture) mOrgSF = picture->RGBSurface();
  ColorPicture();
}

void PicCC::ColorPicture() {
  // 1. A blank, fully transparent substitute when there is no source picture.
  if (!mOrg) {
    mOrg = Picture::New(8, 8, 24);
    mOrgM = Picture::New(8, 8, 24);  // a new picture is white: transparent all over
  }
  // Copies and the channel pass give way to the event loop when a cooperative thread calls; a
  // newer call made meanwhile has laid the view out, and this one then ends.
  const std::uint64_t run = ++mColorRun;
  const int n = Whole(mRGB[0] + mRGB[1] + mRGB[2]);
  const bool channelPass = mGray || n != 3;
  // 2. The source's colours (not blended through its own mask: the mask comes next).
  PicturePtr p = CopyOf(mOrg, channelPass || mSpp);
  if (run != mColorRun) return;
  p->SetMask(nullptr);
  // 3. The mask, when there is one; a mask of another size covers what it covers, the rest opaque.
  if (mOrgM) {
    if (mOrgM->Width() == p->Width() && mOrgM->Height() == p->Height()) {
      PicturePtr m = CopyOf(mOrgM, false);
      if (run != mColorRun) return;
      m->SetMask(nullptr);
      p->SetMask(m);
    } else {
      p->Mask(true)->Graphics()->DrawPicture(mOrgM, 0, 0);
    }
  }
  // 4. The channel pass, skipped for the default view; it writes colour only.
  if (channelPass) {
    auto sf = p->RGBSurface();
    const int w = p->Width(), h = p->Height();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color c = sf->Pixel(x, y);
        const double r = platform::ColorRed(c), g = platform::ColorGreen(c), b = platform::ColorBlue(c);
        Color out;
        if (mGray) {
          const double v = n == 1 ? r * mRGB[0] + g * mRGB[1] + b * mRGB[2]
                                  : (r * 0.30) * mRGB[0] + (g * 0.59) * mRGB[1] + (b * 0.11) * mRGB[2];
          const int iv = std::clamp(Whole(v), 0, 255);
          out = platform::RGB(iv, iv, iv);
        } else {
          out = platform::RGB(std::clamp(Whole(r * mRGB[0]), 0, 255), std::clamp(Whole(g * mRGB[1]), 0, 255),
                              std::clamp(Whole(b * mRGB[2]), 0, 255));
        }
        sf->SetPixel(x, y, out);
      }
      platform::Yield();
      if (run != mColorRun) return;
    }
  }
  // 5.
  mPic = p;
  mScaled = nullptr;
  mScaledFrom = nullptr;
  // 6. The overlay over the top-left corner, where its mask is opaque.
  if (mSpp) {
    PicturePtr over = plugins::CloneMBS(mSpp);
    if (mSpm) over->Mask(true)->Graphics()->DrawPicture(mSpm, 0, 0);
    mPic->Graphics()->DrawPicture(over, 0, 0);
  }
  // 7.
  ResizePicture();
}

void PicCC::ChangeColor(bool red, bool green, bool blue, bool grey) {
  mRGB[0] = red ? 1.0 : 0.0;
  mRGB[1] = green ? 1.0 : 0.0;
  mRGB[2] = blue ? 1.0 : 0.0;
  mGray = grey;
  ColorPicture();
}

void PicCC::ResizePicture() {
  if (!mPic) return;  // nothing to lay out before the first picture
  LayOut();
  {
    ScrollSetting guard(mScrollSetting);
    const int cw = CanvasWidth(), ch = CanvasHeight();
    mWidth = mPic->Width() * mRatio;
    mHeight = mPic->Height() * mRatio;
    hb->SetMaximum(Whole(std::max(0.0, mWidth - cw)));
    vb->SetMaximum(Whole(std::max(0.0, mHeight - ch)));
    mLeft = -std::max(0.0, (cw - mWidth) / 2);
    if (hb->Maximum() != 0) mLeft = hb->Value();
    else hb->SetValue(0);
    mTop = -std::max(0.0, (ch - mHeight) / 2);
    if (vb->Maximum() != 0) mTop = vb->Value();
    else vb->SetValue(0);

    // The platform draws (and composes through the mask) only the part that lands on the display
    // image, with the mapping of the whole scaled picture.
    const int x = Whole(-mLeft), y = Whole(-mTop), w = Whole(mWidth), h = Whole(mHeight);
    const PicturePtr scaled = mRatio < 1 && mPic->HasMask() ? ScaledWorkingCopy(w, h) : nullptr;
    const PicturePtr& shown = scaled ? scaled : mPic;
    const int sw = scaled ? w : mPic->Width(), sh = scaled ? h : mPic->Height();
    const int dh = std::max(1, ch);
    mDic = DisplayImage(std::max(1, cw), dh, [&](Picture& rows, int top, bool yield) {
      DrawBackground(rows, top, dh, yield);
      rows.Graphics()->DrawPicture(shown, x, y - top, w, h, 0, 0, sw, sh);
    });
  }
  cv->Refresh(true);
}

PicturePtr PicCC::ScaledWorkingCopy(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  if (mScaled && mScaledFrom == mPic.get() && mScaled->Width() == width && mScaled->Height() == height)
    return mScaled;
  // The colours alone, and the mask, each scaled with the whole picture's mapping (in bands of
  // rows for a large copy).
  PicturePtr colours = mPic->Clone();
  colours->SetMask(nullptr);
  const PicturePtr mask = mPic->Mask();
  PicturePtr scaledColours, scaledMask;
  plugins::DrawInBands(
      width, height, 0xFFFFFF, 0xFFFFFF,
      [&](const PicturePtr& band, const PicturePtr& maskBand, int top) {
        band->Graphics()->DrawPicture(colours, 0, -top, width, height, 0, 0, colours->Width(), colours->Height());
        maskBand->Graphics()->DrawPicture(mask, 0, -top, width, height, 0, 0, mask->Width(), mask->Height());
      },
      scaledColours, scaledMask);
  scaledColours->SetMask(scaledMask);
  mScaled = scaledColours;
  mScaledFrom = mPic.get();
  return mScaled;
}

PicturePtr PicCC::DisplayImage(int width, int height,
                               const std::function<void(Picture& rows, int top, bool yield)>& draw) {
  // The last display image again when nothing else holds it (no new pixels to fault in), else a
  // new one, drawn in bands of rows when large; a new picture is white, which the background
  // kinds without a fill leave.
  if (mDic && mDic.use_count() == 1 && mDic->Width() == width && mDic->Height() == height) {
    if (mBackType < 0 || mBackType > 2) mDic->Graphics()->ClearRect(0, 0, width, height);
    draw(*mDic, 0, true);
    return mDic;
  }
  return plugins::DrawInBands(width, height, 0xFFFFFF, [&](const PicturePtr& rows, int top) { draw(*rows, top, false); });
}

void PicCC::DrawBackground(Picture& dic, int top, int height, bool yield) {
  auto g = dic.Graphics();
  const int w = dic.Width(), h = dic.Height();
  switch (mBackType) {
    case 0: {
      // The pattern repeats every 32 rows: one band of it, then copies of the band down the picture.
      auto band = Picture::New(w, std::min(height, 32), 24);
      auto b = band->Graphics();
      b->ForeColor = 0xDDDDDD;
      b->FillRect(0, 0, w, band->Height());
      b->ForeColor = 0xCCCCCC;
      for (int start : {0, 16})
        for (int x = start; x <= w; x += 32) b->FillRect(x, start, 16, 16);
      for (int y = top - top % 32; y < top + h; y += 32) {
        g->DrawPicture(band, 0, y - top);
        if (yield) platform::Yield();
      }
      break;
    }
    case 1:
      g->ForeColor = mBackBlankColor;
      g->FillRect(0, 0, w, h);
      break;
    case 2:
      g->ForeColor = mBackColor;
      g->FillRect(0, 0, w, h);
      break;
    default:
      break;
  }
}

int PicCC::OrgWidth() const {
  if (!mOrg) throw platform::NilObjectException();
  return mOrg->Width();
}
int PicCC::OrgHeight() const {
  if (!mOrg) throw platform::NilObjectException();
  return mOrg->Height();
}

double PicCC::GetMousePosX(int x) const {
  const int right = Whole(std::min<double>(CanvasWidth(), mWidth - mLeft));
  if (-mLeft <= x && x <= right) return (x + mLeft) / mRatio;
  return -1;
}

double PicCC::GetMousePosY(int y) const {
  const int bottom = Whole(std::min<double>(CanvasHeight(), mHeight - mTop));
  if (-mTop <= y && y <= bottom) return (y + mTop) / mRatio;
  return -1;
}

PicturePtr PicCC::PickUpPicture(double x, double y, double size) {
  const int s = Whole(size);
  auto out = Picture::New(s, s, 24);
  if (!mOrg) throw platform::NilObjectException();
  out->Graphics()->DrawPicture(mOrg, 0, 0, s, s, Whole(x - size / 2), Whole(y - size / 2), s, s);
  return out;
}

PicturePtr PicCC::ClonePicture() const { return plugins::CloneMBS(mOrg); }

void PicCC::RatioUpDown(bool up) {
  const double r = Ratio();
  const int n = static_cast<int>(mRatioList.size()) - 1;
  for (int i = 0; i <= n; ++i) {
    platform::Yield();
    if (mRatioList[i] - 0.001 < r && r < mRatioList[i] + 0.001) {
      const int next = up ? std::min(i + 1, n) : std::max(i - 1, 0);
      SetRatio(mRatioList[next]);
      return;
    }
  }
}
