#include "screenshot/cgs_res_win.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/data_add.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/keyboard.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/mouse_and_color.h"
#include "platform/screen.h"
#include "platform/thread.h"
#include "plugins/picture_bands.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"
#include "screenshot/screenshot_module.h"

namespace {

constexpr int kMinWidth = 600, kMinHeight = 400;

std::string Num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

struct BusyScope {
  explicit BusyScope(int& n) : busy(n) { ++busy; }
  ~BusyScope() { --busy; }
  int& busy;
};

// A turn of the event loop between the steps of a large composition. Longer than one pass: a
// paint handled in that pass would leave the timers that came due meanwhile for the next one.
std::chrono::steady_clock::time_point gLastTurn;
void Turn() {
  platform::DoEvents(1);
  gLastTurn = std::chrono::steady_clock::now();
}
// More pixels than a large screen holds: drawing the window at that size takes long on its own.
constexpr std::int64_t kLargePixels = std::int64_t(1) << 22;
bool Large(const platform::PicturePtr& p) { return p && std::int64_t(p->Width()) * p->Height() > kLargePixels; }

// A turn once the steps since the last one have taken a while. The steps of a screen's worth take
// less, and the window is then drawn once, at its size; a large composition turns sooner.
void TurnWhenDue(std::int64_t pixels) {
  const auto due = std::chrono::milliseconds(pixels > kLargePixels ? 10 : 30);
  if (std::chrono::steady_clock::now() - gLastTurn >= due) Turn();
}

// Holds off the drawing of a window while it lives (when asked to).
class HeldDrawing {
 public:
  HeldDrawing(platform::Window& w, bool hold) : mWindow(w), mHold(hold) {
    if (mHold) mWindow.SetDrawn(false);
  }
  ~HeldDrawing() { Release(); }
  // Lets the window be drawn again now.
  void Release() {
    if (mHold) mWindow.SetDrawn(true);
    mHold = false;
  }
  HeldDrawing(const HeldDrawing&) = delete;
  HeldDrawing& operator=(const HeldDrawing&) = delete;

 private:
  platform::Window& mWindow;
  bool mHold;
};

void Fill(const platform::PicturePtr& p, platform::Color c) {
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, p->Width(), p->Height());
}

// Draws a layer on the composed picture and its opacity on the composed mask.
void Layer(const platform::PicturePtr& pic, const platform::PicturePtr& mask,
           const platform::PicturePtr& layer, int x, int y) {
  pic->Graphics()->DrawPicture(layer, x, y);
  // The layer's black silhouette, as its MaskMask draws it, without making that picture (an opaque
  // layer's silhouette is its rectangle, and the layer gets no mask of its own).
  auto g = mask->Graphics();
  g->ForeColor = 0x000000;
  g->DrawOpacity(layer, x, y);
}

// The cursor layer, when there is a cursor picture to draw.
void CursorLayer(const ShotDataClass& d, const platform::PicturePtr& pic,
                 const platform::PicturePtr& mask, int x, int y) {
  if (!d.mShowCursor) return;
  if (d.mCursorID < 0 || static_cast<size_t>(d.mCursorID) >= ScreenShotModule::gCursor.size()) return;
  const platform::PicturePtr& c = ScreenShotModule::gCursor[static_cast<size_t>(d.mCursorID)];
  if (c) Layer(pic, mask, c, x, y);
}

// A picture drawn at a place of the canvas.
struct Placed {
  platform::PicturePtr picture;
  int x, y;
};

// The composed picture and mask of the full-screen and window compositions: the background
// colour or the plain ground (white, and white in the mask: transparent), the desktop, then the
// layers in order, each with its opacity on the mask. Drawn in bands of rows side by side (the
// pixels are those of drawing the whole canvas at once).
void Compose(const ShotDataClass& d, int width, int height, const std::vector<Placed>& layers,
             platform::PicturePtr& pic, platform::PicturePtr& mask) {
  std::vector<Placed> all;
  if (d.mShowDesktopPic) {
    const platform::PicturePtr& dp = d.mDtPic[d.mShowDesktopIcon ? 2 : 0];
    if (dp) all.push_back({dp, 0, 0});
  }
  all.insert(all.end(), layers.begin(), layers.end());
  plugins::DrawInBands(
      width, height, d.mShowBackColor ? d.mBackColor : 0xFFFFFF, d.mShowBackColor ? 0x000000 : 0xFFFFFF,
      [&all](const platform::PicturePtr& band, const platform::PicturePtr& maskBand, int top) {
        for (const Placed& l : all)
          if (l.y < top + band->Height() && l.y + l.picture->Height() > top) Layer(band, maskBand, l.picture, l.x, l.y - top);
      },
      pic, mask);
}

}  // namespace

int PlacedEdge(double frameEdge, double frameSize, int pictureSize) {
  return static_cast<int>(std::floor(frameEdge - (pictureSize - frameSize) / 2.0));
}

bool ThumbnailPlace(int w, int h, ThumbPlace& place) {
  if (w < 1 || h < 1) return false;
  double k = w / (h / 80.0);
  if (!(k > 80)) {
    if (k < 3) k = 3;
    place = {ToInt32(k), 80, ToInt32((80 - k) / 2 + 2), 2};
  } else {
    double hh = h / (w / 80.0);
    if (hh < 3) hh = 3;
    place = {80, ToInt32(hh), 2, ToInt32((80 - hh) / 2 + 2)};
  }
  return true;
}

std::string CGSResWin::kTarget(const std::string& language) {
  return platform::SystemGetLocalizedString("CGSResWin.kTarget", "Target", language);
}
std::string CGSResWin::kPreview(const std::string& language) {
  return platform::SystemGetLocalizedString("CGSResWin.kPreview", "Preview", language);
}

CGSResWin::CGSResWin() : platform::Window(Frame::Document) {
  SetTitle("名称未設定");
  SetWidth(800);
  SetHeight(580);
  // Resizable first: making a window resizable lifts its size limits.
  SetResizable(true);
  SetMinimumSize(kMinWidth, kMinHeight);
  SetMaximumSize(32000, 32000);

  CursorCB = &Add<platform::CheckBox>("CursorCB", 9, 8, 71, 20);
  CursorCB->SetCaption(ScreenShotModule::kShowCursor(""));
  BackCB = &Add<platform::CheckBox>("BackCB", 85, 8, 60, 20);
  BackCB->SetCaption(ScreenShotModule::kBackColor(""));
  ColorRT = &Add<platform::Rectangle>("ColorRT", 153, 9, 35, 18);
  ColorRT->SetFillColor(0xE6E6E6);
  ColorRT->SetBorderWidth(3);
  ColorRT->SetBorderColor(0x666666);
  DesktopCB = &Add<platform::CheckBox>("DesktopCB", 200, 8, 110, 20);
  DesktopCB->SetCaption(ScreenShotModule::kDesktopPic(""));
  IconCB = &Add<platform::CheckBox>("IconCB", 315, 8, 68, 20);
  IconCB->SetCaption(ScreenShotModule::kDesktopIcon(""));
  IconCB->SetEnabled(false);
  ZoomInBtn = &Add<RavBtnCV>("ZoomInBtn", 631, 8, 24, 22);
  ZoomOutBtn = &Add<RavBtnCV>("ZoomOutBtn", 661, 8, 24, 22);
  PushButton1 = &Add<platform::PushButton>("PushButton1", 712, 8, 80, 20);
  PushButton1->SetCaption(SnapquilModule::kAdd(""));
  for (platform::Control* c : {static_cast<platform::Control*>(ZoomInBtn),
                               static_cast<platform::Control*>(ZoomOutBtn),
                               static_cast<platform::Control*>(PushButton1)}) {
    c->LockLeft = false;
    c->LockRight = true;
  }
  ZoomInBtn->SetHelpTag("Zoom In");
  ZoomOutBtn->SetHelpTag("Zoom Out");

  dlb = &Add<platform::Listbox>("dlb", 0, 40, 190, 540);
  dlb->LockBottom = true;
  dlb->SetColumnCount(6);
  dlb->SetColumnWidths("*,84,0,0,0,0");
  dlb->SetHasHeading(true);
  const std::string headings[] = {kTarget(""), kPreview(""), "Left", "Top", "Width", "Height"};
  for (int i = 0; i < 6; ++i) dlb->SetHeading(i, headings[i]);
  dlb->SetDefaultRowHeight(84);
  dlb->GridLinesHorizontal = true;
  dlb->SelectionType = platform::Listbox::SelectionSingle;
  dlb->EnableDragReorder = true;

  wsp = &Add<platform::WindowSplitter>("wsp", 190, 40, 10, 540);
  wsp->LockBottom = true;
  wsp->MinBeforeArea = 35;
  wsp->MinAfterArea = 35;
  sscc = &Add<PicCC>("sscc", 200, 40, 600, 540);
  sscc->LockRight = true;
  sscc->LockBottom = true;

  UpdateTimer = std::make_unique<platform::Timer>([this] { UpdateTimer_Action(); });
  UpdateTimer->SetName("CGSResWin.UpdateTimer");
  UpdateTimer->SetMode(platform::Timer::ModeOff);
  UpdateTimer->SetPeriod(200);

  DesktopCB->OnAction = [this] { OptionChanged(DesktopCB, mData ? mData->mShowDesktopPic : mInited); };
  IconCB->OnAction = [this] { OptionChanged(IconCB, mData ? mData->mShowDesktopIcon : mInited); };
  BackCB->OnAction = [this] { OptionChanged(BackCB, mData ? mData->mShowBackColor : mInited); };
  CursorCB->OnAction = [this] { OptionChanged(CursorCB, mData ? mData->mShowCursor : mInited); };
  CursorCB->OnMouseWheel = [this](int x, int y, int dx, int dy) {
    if (platform::AsyncOptionKeyDown()) platform::UnswapAltWheel(dx, dy);
    return CursorCB_MouseWheel(x, y, dx, dy);
  };
  ColorRT->OnMouseDown = [this](int, int) { return ColorRT_MouseDown(); };
  sscc->OnMouseDown = [this](int x, int y) { return sscc_MouseDown(x, y); };
  sscc->OnMouseDrag = [this](int x, int y) { sscc_MouseDrag(x, y); };
  PushButton1->OnAction = [this] { PushButton1_Action(); };
  dlb->OnCellClick = [this](int row, int column, int x, int y) { return dlb_CellClick(row, column, x, y); };
  dlb->OnCellBackgroundPaint = [this](platform::Graphics& g, int row, int column) {
    return dlb_CellBackgroundPaint(g, row, column);
  };
  dlb->OnDragReorderRows = [this](int position, int parent) { return dlb_DragReorderRows(position, parent); };
  dlb->OnDoubleClick = [this] { dlb_DoubleClick(); };
  wsp->OnOpen = [this] {
    wsp->AddControl(*dlb, true);
    wsp->AddControl(*sscc, false);
  };
  wsp->OnMouseEnter = [this] { wsp->SetMouseCursor(platform::MouseCursor::SplitterEastWest); };
  ZoomInBtn->OnOpen = [this] {
    ZoomInBtn->SetButton(SnapquilModule::PlusBtnPicS(), SnapquilModule::PlusBtnPicS(), true);
  };
  ZoomOutBtn->OnOpen = [this] {
    ZoomOutBtn->SetButton(SnapquilModule::MinusBtnPicS(), SnapquilModule::MinusBtnPicD(), true);
  };
  ZoomInBtn->OnAction = [this] {
    if (ZoomInBtn->Enabled()) sscc->RatioUpDown(true);
  };
  ZoomOutBtn->OnAction = [this] {
    if (ZoomOutBtn->Enabled()) sscc->RatioUpDown(false);
  };
}

CGSResWin::~CGSResWin() = default;

void CGSResWin::CloseEvent() {
  if (UpdateTimer) UpdateTimer->SetMode(platform::Timer::ModeOff);
  ScreenShotModule::RetireWindowsSoon();
  platform::Window::CloseEvent();
}

// ----- the parts list ----------------------------------------------------------------------------

void CGSResWin::SetRowPart(int row, const MyCGSWinPtr& win, const platform::PicturePtr& pic) {
  const std::string key = "part" + std::to_string(mNextPart++);
  dlb->SetRowTag(row, key);
  Part part;
  part.win = win;
  part.pic = pic;
  mParts[key] = part;
}

void CGSResWin::SetRowFrame(int row, double left, double top, double width, double height) {
  dlb->SetCellTag(row, 2, Num(left));
  dlb->SetCellTag(row, 3, Num(top));
  dlb->SetCellTag(row, 4, Num(width));
  dlb->SetCellTag(row, 5, Num(height));
}

MyCGSWinPtr CGSResWin::RowWindow(int row) const {
  if (row < 0 || row >= dlb->ListCount()) return nullptr;
  auto it = mParts.find(dlb->RowTag(row));
  return it == mParts.end() ? nullptr : it->second.win;
}

platform::PicturePtr CGSResWin::RowPicture(int row) const {
  if (row < 0 || row >= dlb->ListCount()) return nullptr;
  auto it = mParts.find(dlb->RowTag(row));
  if (it == mParts.end()) return nullptr;
  const Part& p = it->second;
  if (p.pic || !p.source) return p.pic;
  return plugins::TrimMBS(p.source, p.cutLeft, p.cutTop, p.cutWidth, p.cutHeight);
}

double CGSResWin::RowTagNumber(int row, int column) const {
  return std::strtod(dlb->CellTag(row, column).c_str(), nullptr);
}

void CGSResWin::SetListData() {
  ShotDataClass& d = *mData;
  dlb->DeleteAllRows();
  mParts.clear();
  for (size_t i = 0; i < d.mCGSWin.size(); ++i) {
    const MyCGSWinPtr& w = d.mCGSWin[i];
    dlb->InsertRow(0, w->mName);
    dlb->SetCellType(0, 0, platform::Listbox::TypeCheckbox);
    dlb->SetCellCheck(0, 0, true);
    SetRowPart(0, w, w->mPic);
    SetRowFrame(0, w->mLeft, w->mTop, w->mWidth, w->mHeight);
  }
  if (d.mShotMode == 2) {
    SetTitle("FullScreen");
    for (int s = platform::ScreenCount() - 1; s >= 0; --s) {
      platform::Screen screen(s);
      dlb->AddRow("Screen " + std::to_string(s));
      const int r = dlb->LastIndex();
      dlb->SetCellType(r, 0, platform::Listbox::TypeCheckbox);
      dlb->SetCellCheck(r, 0, true);
      SetRowPart(r, nullptr, nullptr);
      if (d.mFullPic) {
        // The screen's cut of the full picture, made when asked for.
        Part& part = mParts[dlb->RowTag(r)];
        part.source = d.mFullPic->Clone();
        part.cutLeft = screen.Left() - d.mFullLeft;
        part.cutTop = screen.Top() - d.mFullTop;
        part.cutWidth = screen.Width();
        part.cutHeight = screen.Height();
      }
      SetRowFrame(r, screen.Left(), screen.Top(), screen.Width(), screen.Height());
    }
  } else if (d.mShotMode == 3) {
    SetTitle("Menu");
    dlb->InsertRow(0, "Menu Bar");
    dlb->SetCellType(0, 0, platform::Listbox::TypeCheckbox);
    dlb->SetCellCheck(0, 0, true);
    platform::PicturePtr cut;
    int w = 0, h = 0;
    if (d.mMbPic) {
      w = d.mMbPic->Width();
      h = d.mMbPic->Height();
      // The preview is the strip's top rows, never more than the strip holds.
      cut = plugins::TrimMBS(d.mMbPic->Clone(), 0, 0, w, std::min(21, h));
    }
    SetRowPart(0, nullptr, cut);
    SetRowFrame(0, 0, 0, w, h);
  } else if (d.mShotMode == 0) {
    SetTitle("Window");
  }
  if (dlb->ListCount() > 0) dlb->SetListIndex(0);
}

// ----- showing and options -----------------------------------------------------------------------

void CGSResWin::ShowShotResult(const std::shared_ptr<ShotDataClass>& job) {
  BusyScope busy(mBusy);
  if (job) {
    // The event loop has just run (the window was made and shown a moment ago).
    gLastTurn = std::chrono::steady_clock::now();
    mData = job;
    BackCB->SetValue(job->mShowBackColor);
    ColorRT->SetFillColor(job->mBackColor);
    CursorCB->SetValue(job->mShowCursor);
    DesktopCB->SetValue(job->mShowDesktopPic);
    IconCB->SetValue(job->mShowDesktopIcon);
    IconCB->SetEnabled(job->mShowDesktopPic);
    SetListData();
    TurnWhenDue(job->mFullPic ? std::int64_t(job->mFullPic->Width()) * job->mFullPic->Height() : 0);
  }
  if (!mData) return;
  switch (mData->mShotMode) {
    case 0: UpdateScreenShotWindow(); break;
    case 2: UpdateScreenShotFull(); break;
    case 3: UpdateScreenShotMenu(); break;
    default: break;
  }
  mInited = true;
}

void CGSResWin::OptionChanged(platform::CheckBox* box, bool& field) {
  if (!mInited || !mData || box->Value() == field) return;
  BusyScope busy(mBusy);
  field = box->Value();
  if (box == DesktopCB) IconCB->SetEnabled(DesktopCB->Value());
  ShowShotResult(nullptr);
}

bool CGSResWin::ColorRT_MouseDown() {
  BusyScope busy(mBusy);
  platform::Color c = ColorRT->FillColor();
  if (platform::SelectColor(c, "Background")) {
    ColorRT->SetFillColor(c);
    if (mData && c != mData->mBackColor) {
      mData->mBackColor = c;
      if (BackCB->Value()) ShowShotResult(nullptr);
    }
  }
  return false;
}

bool CGSResWin::CursorCB_MouseWheel(int, int, int deltaX, int deltaY) {
  if (!platform::AsyncOptionKeyDown() || (deltaX == 0 && deltaY == 0) || !mData) return false;
  BusyScope busy(mBusy);
  mData->mMousePosX += deltaX;
  mData->mMousePosY += deltaY;
  ShowShotResult(nullptr);
  return false;
}

void CGSResWin::PushButton1_Action() {
  // A composition that made nothing leaves the view's stand-in picture, which is no shot.
  if (!mHasPicture) return;
  platform::PicturePtr p = sscc->ClonePicture();
  platform::PicturePtr m = sscc->mOrgM ? sscc->mOrgM->Clone() : nullptr;
  const std::string s = plugins::PictureToPNGStringMBS(p, m, 0.0, false, 0);
  if (!s.empty()) SnapquilModule::SnapquilAddPicture(nullptr, s, "", "", "PNGf", false);
}

// ----- list interaction and dragging -------------------------------------------------------------

bool CGSResWin::dlb_CellClick(int row, int column, int, int) {
  if (mInited && row >= 0 && column == 0) UpdateTimer->SetMode(platform::Timer::ModeSingle);
  return false;
}

bool CGSResWin::dlb_DragReorderRows(int, int) {
  UpdateTimer->SetMode(platform::Timer::ModeSingle);
  return false;
}

void CGSResWin::UpdateTimer_Action() { ShowShotResult(nullptr); }

void CGSResWin::dlb_DoubleClick() {
  const int r = dlb->ListIndex();
  if (r < 0) return;
  for (int i = 0; i < dlb->ListCount(); ++i) {
    dlb->SetCellCheck(i, 0, i == r);
    platform::Yield();
  }
}

bool CGSResWin::dlb_CellBackgroundPaint(platform::Graphics& g, int row, int column) {
  if (row < 0 || row >= dlb->ListCount() || column != 1) return false;
  try {
    auto part = mParts.find(dlb->RowTag(row));
    if (part == mParts.end()) return false;
    const Part& p = part->second;
    // A screen's cut as it would be made (none off the full picture or past the size limits).
    const bool cut = !p.pic && p.source && p.cutLeft >= 0 && p.cutTop >= 0 &&
                     plugins::PictureSizeAllowedMBS(p.cutWidth, p.cutHeight);
    ThumbPlace place;
    if (!p.pic && !cut) return false;
    if (!ThumbnailPlace(p.pic ? p.pic->Width() : p.cutWidth, p.pic ? p.pic->Height() : p.cutHeight, place))
      return false;
    platform::PicturePtr& scaled = part->second.thumbnail;
    if (!scaled) {
      // The picture over white, with its opacity as the mask, at the cell's size: scaled first
      // (each pixel of the thumbnail is one pixel of the picture, colour and mask alike), then
      // laid over white, which is the same as laying the whole picture over white first.
      platform::PicturePtr small =
          p.pic ? plugins::ScaleMBS(p.pic, place.width, place.height, false, 0)
                : plugins::TrimScaledMBS(p.source, p.cutLeft, p.cutTop, p.cutWidth, p.cutHeight, place.width,
                                         place.height);
      if (small) {
        auto t = platform::Picture::New(place.width, place.height, 24);
        Fill(t, 0xFFFFFF);
        t->Graphics()->DrawPicture(small, 0, 0);
        t->Mask(true)->Graphics()->DrawPicture(small->Mask(true), 0, 0);
        scaled = t;
      }
    }
    if (!scaled) return false;
    g.DrawPicture(scaled, place.x, place.y);
    return true;
  } catch (const std::exception& e) {
    platform::DebugLog(std::string("CGSResWin.dlb_CellBackgroundPaint: ") + e.what());
    return false;
  }
}

bool CGSResWin::sscc_MouseDown(int x, int y) {
  mMouseDownList = dlb->ListIndex();
  if (mMouseDownList >= 0 && mData && mData->mShotMode == 0) {
    mMouseDownCGS = RowWindow(mMouseDownList);
    if (mMouseDownCGS) {
      mMouseDownX = x;
      mMouseDownY = y;
      return true;
    }
  }
  return false;
}

void CGSResWin::sscc_MouseDrag(int x, int y) {
  if (x == mMouseDownX && y == mMouseDownY) return;
  MyCGSWinPtr w = mMouseDownCGS;
  if (!w) return;
  BusyScope busy(mBusy);
  const int r = mMouseDownList;
  const double z = sscc->Ratio();
  w->mLeft = w->mLeft + (x - mMouseDownX) / z;
  w->mTop = w->mTop + (y - mMouseDownY) / z;
  mMouseDownX = x;
  mMouseDownY = y;
  if (r >= 0 && r < dlb->ListCount()) {
    dlb->SetCellTag(r, 2, Num(w->mLeft));
    dlb->SetCellTag(r, 3, Num(w->mTop));
    auto it = mParts.find(dlb->RowTag(r));
    if (it != mParts.end()) it->second.win = w;
  }
  ShowShotResult(nullptr);
}

// ----- the compositions --------------------------------------------------------------------------

bool CGSResWin::ShowComposition(platform::PicturePtr pic, platform::PicturePtr mask, std::uint64_t generation,
                                bool sizeWindow, bool fit, bool applyMinimum) {
  // The window is drawn once, with the picture at its new size, unless the picture is large:
  // drawing a large window takes long on its own, so it is drawn at its size first (its drawing
  // surface made ready in a step before that), and the view lays the picture out after that.
  const bool large = Large(pic);
  HeldDrawing held(*this, sizeWindow && pic);
  if (sizeWindow && pic) {
    // Maximised: the main screen's part not taken by panels (the window manager would take its
    // time to maximise, and the size must be known before the shrink).
    platform::Screen main(0);
    SetBounds(main.AvailableLeft(), main.AvailableTop(), main.AvailableWidth(), main.AvailableHeight());
    if (large) {
      PrepareDrawing();
      Turn();
      if (generation != mGeneration) return false;
      held.Release();
    }
    Turn();
    if (generation != mGeneration) return false;
    SetWidth(std::min(Width(), pic->Width() + 32));
    SetHeight(std::min(Height(), pic->Height() + 32));
    if (applyMinimum) {
      SetWidth(std::max(Width(), kMinWidth));
      SetHeight(std::max(Height(), kMinHeight));
    }
    Turn();
    if (generation != mGeneration) return false;
  }
  if (fit && pic) {
    sscc->SetPictureFit(pic, nullptr, mask);
  } else {
    sscc->SetPicture(pic, nullptr, mask);
  }
  mHasPicture = pic != nullptr;
  return true;
}

void CGSResWin::UpdateScreenShotFull() {
  ShotDataClass& d = *mData;
  if (!d.mFullPic) return;
  const std::uint64_t generation = ++mGeneration;
  int left = 99999, top = 99999, right = -99999, bottom = -99999;
  for (int i = 0; i < dlb->ListCount(); ++i) {
    if (dlb->CellCheck(i, 0)) {
      const int l = ToInt32(RowTagNumber(i, 2)), t = ToInt32(RowTagNumber(i, 3));
      const int r = l + ToInt32(RowTagNumber(i, 4)), b = t + ToInt32(RowTagNumber(i, 5));
      if (l < left) left = l;
      if (t < top) top = t;
      if (r > right) right = r;
      if (b > bottom) bottom = b;
    }
    platform::Yield();
  }
  const int width = right - left, height = bottom - top;
  platform::PicturePtr pic, mask;
  if (width >= 1 && height >= 1) {
    const std::int64_t pixels = std::int64_t(d.mFullPic->Width()) * d.mFullPic->Height();
    if (!mInited) {
      TurnWhenDue(pixels);  // the first showing of a whole desktop
      if (generation != mGeneration) return;
    }
    platform::PicturePtr cp, cm;
    Compose(d, d.mFullPic->Width(), d.mFullPic->Height(), {{d.mFullPic, 0, 0}}, cp, cm);
    CursorLayer(d, cp, cm, d.mMousePosX - d.mShotLeft - 4, d.mMousePosY - d.mShotTop - 4);
    if (!mInited) {
      TurnWhenDue(pixels);
      if (generation != mGeneration) return;
    }
    pic = plugins::TrimMBS(cp, left - d.mShotLeft, top - d.mShotTop, width, height);
    mask = plugins::TrimMBS(cm, left - d.mShotLeft, top - d.mShotTop, width, height);
    if (!pic || !mask) pic = mask = nullptr;
  }
  ShowComposition(pic, mask, generation, !mInited, !mInited, false);
}

void CGSResWin::UpdateScreenShotWindow() {
  ShotDataClass& d = *mData;
  const std::uint64_t generation = ++mGeneration;
  int left = 99999, top = 99999, right = -99999, bottom = -99999;
  for (int i = 0; i < dlb->ListCount(); ++i) {
    platform::PicturePtr p = RowPicture(i);
    // A window the server gave no picture of takes no part (in neither pass).
    if (dlb->CellCheck(i, 0) && p) {
      const int l = PlacedEdge(RowTagNumber(i, 2), ToInt32(RowTagNumber(i, 4)), p->Width());
      const int t = PlacedEdge(RowTagNumber(i, 3), ToInt32(RowTagNumber(i, 5)), p->Height());
      const int r = l + p->Width(), b = t + p->Height();
      if (l < left) left = l;
      if (t < top) top = t;
      if (r > right) right = r;
      if (b > bottom) bottom = b;
    }
    platform::Yield();
  }
  platform::PicturePtr pic, mask;
  if (right - left >= 1 && bottom - top >= 1 && d.mShotWidth >= 1 && d.mShotHeight >= 1) {
    std::vector<Placed> windows;
    for (int i = dlb->ListCount() - 1; i >= 0; --i) {
      MyCGSWinPtr w = RowWindow(i);
      if (dlb->CellCheck(i, 0) && w && w->mPic) {
        const int l = PlacedEdge(w->mLeft, ToInt32(w->mWidth), w->mPic->Width());
        const int t = PlacedEdge(w->mTop, ToInt32(w->mHeight), w->mPic->Height());
        windows.push_back({w->mPic, l - d.mShotLeft, t - d.mShotTop});
      }
      platform::Yield();
    }
    platform::PicturePtr cp, cm;
    Compose(d, d.mShotWidth, d.mShotHeight, windows, cp, cm);
    CursorLayer(d, cp, cm, d.mMousePosX - d.mShotLeft - 4, d.mMousePosY - d.mShotTop - 4);
    const int l = std::max(left, d.mShotLeft), t = std::max(top, d.mShotTop);
    const int r = std::min(right, d.mShotLeft + d.mShotWidth), b = std::min(bottom, d.mShotTop + d.mShotHeight);
    pic = plugins::TrimMBS(cp, l - d.mShotLeft, t - d.mShotTop, r - l, b - t);
    mask = plugins::TrimMBS(cm, l - d.mShotLeft, t - d.mShotTop, r - l, b - t);
    if (!pic || !mask) pic = mask = nullptr;
  }
  ShowComposition(pic, mask, generation, !mInited, !mInited, false);
}

void CGSResWin::UpdateScreenShotMenu() {
  ShotDataClass& d = *mData;
  if (d.mCGSWin.empty()) return;
  const std::uint64_t generation = ++mGeneration;
  platform::Screen main(0);
  auto cp = platform::Picture::New(main.Width(), main.Height(), 24);
  auto cm = platform::Picture::New(main.Width(), main.Height(), 24);
  Fill(cm, 0x000000);
  if (d.mShowBackColor) Fill(cp, d.mBackColor);
  if (d.mShowDesktopPic) {
    const platform::PicturePtr& dp = d.mDtPic[d.mShowDesktopIcon ? 2 : 0];
    if (dp) cp->Graphics()->DrawPicture(dp, d.mDtpLeft, d.mDtpTop);
  }
  if (!d.mShowBackColor && !d.mShowDesktopPic) {
    Fill(cp, 0xFFFFFF);
    Fill(cm, 0xFFFFFF);
  }
  int left = 99999, top = 99999, right = -99999, bottom = -99999;
  bool menuBar = false;
  for (int i = dlb->ListCount() - 1; i >= 0; --i) {
    if (dlb->CellCheck(i, 0)) {
      MyCGSWinPtr w = RowWindow(i);
      if (w && w->mPic) {
        // With the shadow option the picture carries a margin around the frame (none on X11).
        const int x = d.mShowShadow ? PlacedEdge(w->mLeft, ToInt32(w->mWidth), w->mPic->Width()) : ToInt32(w->mLeft);
        const int y = d.mShowShadow ? PlacedEdge(w->mTop, ToInt32(w->mHeight), w->mPic->Height()) : ToInt32(w->mTop);
        Layer(cp, cm, w->mPic, x, y);
        const int l = ToInt32(w->mLeft), t = ToInt32(w->mTop);
        const int r = ToInt32(w->mLeft + w->mWidth), b = ToInt32(w->mTop + w->mHeight);
        if (l < left) left = l;
        if (t < top) top = t;
        if (r > right) right = r;
        if (b > bottom) bottom = b;
      } else if (!w && d.mMbPic) {
        menuBar = true;
        Layer(cp, cm, d.mMbPic, 0, 0);
      }
    }
    platform::Yield();
  }
  CursorLayer(d, cp, cm, d.mMousePosX - 4, d.mMousePosY - 4);
  int L = left, T = top, R = right, B = bottom;
  if (d.mShowShadow || menuBar) {
    L = std::max(left - 30, 0);
    T = menuBar ? 0 : std::max(top - 30, 0);
    R = right + 30;
    B = bottom + 30;
  }
  platform::PicturePtr pic, mask;
  if (left <= right && top <= bottom) {
    pic = plugins::TrimMBS(cp, L, T, R - L, B - T);
    mask = plugins::TrimMBS(cm, L, T, R - L, B - T);
    if (!pic || !mask) pic = mask = nullptr;
  }
  ShowComposition(pic, mask, generation, pic != nullptr, false, true);
}
