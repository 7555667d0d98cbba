/*
 * Lets the user tune the tint removal on a small preview and then runs it once on the full-size
 * picture. DoEraseBlueTint loads the picture through SetOrgPic and shows the window modally;
 * slider changes go through Recompute, which works on the fitted copy mOrgPrev. OK starts a job
 * that works on mOrg and stores mAic, the value DoEraseBlueTint returns. mBusy ties these
 * together: while it is set, input handlers return early and the window refuses to close, so it
 * must be cleared before the job calls Close.
 */
#include "imaging/dialogs/erase_blue_tint_win.h"

#include <algorithm>
#include <exception>

#include "imaging/dialogs/blue_tint.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "platform/picture_codecs.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"

namespace {

constexpr int kCanvasTop = 39;
// The rows below the canvases, as laid out for canvases 400 high: the distance of each from the
// canvases' bottom edge stays.
constexpr int kLaidOutBottom = kCanvasTop + EraseBlueTintWin::kCanvasHeight;

std::string Key(const char* name, const char* english) {
  return platform::SystemGetLocalizedString(std::string("EraseBlueTintWin.") + name, english);
}

}  // namespace

std::string EraseBlueTintWin::kOriginal() { return Key("kOriginal", "Original"); }
std::string EraseBlueTintWin::kResult() { return Key("kResult", "Result"); }
std::string EraseBlueTintWin::kCancel() { return Key("kCancel", "Cancel"); }
std::string EraseBlueTintWin::kEffectC() { return Key("kEffectC", "Effect:"); }
std::string EraseBlueTintWin::kValueC() { return Key("kValueC", "Value:"); }

EraseBlueTintWin::EraseBlueTintWin() : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle("Erase Blue Tint");
  SetResizable(false);
  SetWidth(kWidth);
  SetHeight(kHeight);

  auto label = [this](const char* name, int left, int top, int width, const std::string& text, int align) {
    auto& l = Add<platform::Label>(name, left, top, width, 20);
    l.SetText(text);
    l.SetTextAlign(align);
    l.SetTextSize(12);
    l.LockTop = l.LockBottom = false;  // placed by Layout
    return &l;
  };
  StaticText1 = label("StaticText1", 20, 10, 100, kOriginal(), platform::Label::AlignLeft);
  StaticText1->SetBold(true);
  StaticText1->LockTop = true;
  StaticText2 = label("StaticText2", 340, 10, 100, kResult(), platform::Label::AlignLeft);
  StaticText2->SetBold(true);
  StaticText2->LockTop = true;
  ocv = &Add<platform::Canvas>("ocv", 20, kCanvasTop, kCanvasWidth, kCanvasHeight);
  acv = &Add<platform::Canvas>("acv", 340, kCanvasTop, kCanvasWidth, kCanvasHeight);
  BsldST1 = label("BsldST1", 20, 454, 60, kEffectC(), platform::Label::AlignRight);
  Bsld = &Add<platform::Slider>("Bsld", 90, 455, 240, 16);
  Bsld->SetMinimum(0);
  // The range covers every possible channel difference: at 255 each pixel counts as near grey, at
  // 0 only pixels with three equal channels do.
  Bsld->SetMaximum(255);
  Bsld->SetValue(15);
  Bsld->SetLineStep(1);
  Bsld->SetPageStep(20);
  // Each reported value recomputes the whole preview on the calling thread, so the slider does not
  // report while it is dragged.
  Bsld->SetLiveScroll(false);
  Bup = &Add<platform::UpDownArrows>("Bup", 343, 451, 13, 23);
  BsldST = label("BsldST", 370, 454, 60, "15", platform::Label::AlignLeft);
  CsldST1 = label("CsldST1", 20, 482, 60, kValueC(), platform::Label::AlignRight);
  Csld = &Add<platform::Slider>("Csld", 90, 484, 240, 16);
  Csld->SetMinimum(0);
  Csld->SetMaximum(100);
  Csld->SetValue(25);
  Csld->SetLineStep(1);
  Csld->SetPageStep(20);
  Csld->SetLiveScroll(false);
  Cup = &Add<platform::UpDownArrows>("Cup", 343, 479, 13, 23);
  // Has to match the starting slider value, 1 + 25 / 100 = 1.25: the handler that writes this
  // label is attached only at the end of the constructor.
  CsldST = label("CsldST", 370, 482, 60, "1.25", platform::Label::AlignLeft);
  PushButton2 = &Add<platform::PushButton>("PushButton2", 464, 496, 80, 20);
  PushButton2->SetCaption(kCancel());
  PushButton1 = &Add<platform::PushButton>("PushButton1", 560, 496, 80, 20);
  PushButton1->SetCaption("OK");
  PrevCB = &Add<platform::CheckBox>("PrevCB", 495, -48, 60, 20);
  PrevCB->SetCaption("Prev");
  PrevCB->SetValue(true);
  PrevCB->SetVisible(false);
  for (platform::Control* c : {static_cast<platform::Control*>(ocv), static_cast<platform::Control*>(acv),
                               static_cast<platform::Control*>(Bsld), static_cast<platform::Control*>(Bup),
                               static_cast<platform::Control*>(Csld), static_cast<platform::Control*>(Cup),
                               static_cast<platform::Control*>(PushButton1),
                               static_cast<platform::Control*>(PushButton2)})
    c->LockTop = c->LockBottom = false;  // placed by Layout: the window is resized only by code

  Bsld->OnValueChanged = [this] { Bsld_ValueChanged(); };
  Csld->OnValueChanged = [this] { Csld_ValueChanged(); };
  // The arrows move only the slider and rely on its OnValueChanged to update the preview and the
  // label.
  Bup->OnUp = [this] { Bsld->SetValue(Bsld->Value() + 1); };
  Bup->OnDown = [this] { Bsld->SetValue(Bsld->Value() - 1); };
  Cup->OnUp = [this] { Csld->SetValue(Csld->Value() + 1); };
  Cup->OnDown = [this] { Csld->SetValue(Csld->Value() - 1); };
  PushButton1->OnAction = [this] { PushButton1_Action(); };
  PushButton2->OnAction = [this] { PushButton2_Action(); };
}

EraseBlueTintWin::~EraseBlueTintWin() = default;

EraseBlueTintWin& EraseBlueTintWin::Get() { return platform::SingleWindow<EraseBlueTintWin>::Get(); }
EraseBlueTintWin* EraseBlueTintWin::Current() { return platform::SingleWindow<EraseBlueTintWin>::Existing(); }

// Moves the lower rows by the difference to the 400-pixel layout. A fitted picture 225 high gives
// shift = 39 + 225 - 439 = -175, so the buttons go from 496 to 321 and the window height from 536
// to 361. The tops are laid-out constants, not current positions, so repeated calls do not add up.
void EraseBlueTintWin::Layout(int canvasHeight) {
  const int shift = kCanvasTop + canvasHeight - kLaidOutBottom;
  ocv->SetHeight(canvasHeight);
  acv->SetHeight(canvasHeight);
  struct Row {
    platform::Control* c;
    int top;
  } rows[] = {{BsldST1, 454}, {Bsld, 455}, {Bup, 451}, {BsldST, 454}, {CsldST1, 482}, {Csld, 484},
              {Cup, 479},     {CsldST, 482}, {PushButton2, 496}, {PushButton1, 496}};
  for (const Row& r : rows) r.c->SetTop(r.top + shift);
  SetHeight(kHeight + shift);
}

// Scales down only, keeping proportions: width is tried as the limit first, height otherwise. In a
// 300 by 400 canvas, 600 by 400 becomes 300 by 200; 400 by 1600 would be 1200 high at full width,
// so it becomes 100 by 400. A 3000 by 2 strip would round to height 0, hence the minimum of 1. The
// picture must not be nil.
platform::PicturePtr EraseBlueTintWin::GetFitPic(const platform::PicturePtr& picture) const {
  const double W = ocv->Width(), H = ocv->Height();
  const double pw = picture->Width(), ph = picture->Height();
  if (pw <= W && ph <= H) return picture;
  double tw, th;
  if (pw > W && ph * W / pw <= H) {
    tw = W;
    th = ph * W / pw;
  } else {
    tw = pw * H / ph;
    th = H;
  }
  return plugins::ScaleMBS(picture, std::max(1, platform::RealToInt32(tw)), std::max(1, platform::RealToInt32(th)),
                           false, 0);
}

void EraseBlueTintWin::GetPrepA(const platform::PicturePtr& source, bool preview) {
  const double effect = Bsld->Value();
  const int32_t value = Csld->Value();
  platform::PicturePtr result = blue_tint::Apply(source, effect, value);
  if (preview) {
    // A preview made from mOrgPrev already fits, so this returns the result unscaled; only a
    // larger source is scaled here.
    mAicPrev = GetFitPic(result);
    acv->SetBackdrop(mAicPrev);
  } else {
    mAic = result;
  }
}

void EraseBlueTintWin::Recompute() {
  if (!mOrg) return;
  if (PrevCB->Value()) GetPrepA(mOrgPrev->Clone(), true);
  else GetPrepA(mOrg->Clone(), false);
}

void EraseBlueTintWin::SetOrgPic(const platform::PicturePtr& picture) {
  if (!picture) return;
  // Transparent parts show white on the opaque working copy.
  auto org = platform::Picture::New(picture->Width(), picture->Height(), 24);
  auto g = org->Graphics();
  g->ForeColor = 0xFFFFFF;
  g->FillRect(0, 0, org->Width(), org->Height());
  g->DrawPicture(picture, 0, 0);
  mOrg = org;
  mOrgPrev = GetFitPic(mOrg);
  ocv->SetBackdrop(mOrgPrev);
  Recompute();
  Layout(mOrgPrev->Height());
}

void EraseBlueTintWin::Bsld_ValueChanged() {
  if (mBusy) return;
  Recompute();
  BsldST->SetText(std::to_string(Bsld->Value()));
}

void EraseBlueTintWin::Csld_ValueChanged() {
  if (mBusy) return;
  Recompute();
  // Shows the brightness factor that blue_tint::Apply derives from the same value: 0 gives 1, 100
  // gives 2.
  CsldST->SetText(platform::FormatHundredths(1 + Csld->Value() / 100.0));
}

void EraseBlueTintWin::PushButton1_Action() {
  if (mBusy || !mOrg) return;
  PrevCB->SetValue(false);
  SetBusy(true);
  // The full-size pass runs as a cooperative job: it gives way between rows, so the event loop
  // and the other threads go on; the window closes when it has ended.
  platform::PicturePtr source = mOrg;
  // The settings and the source are taken now and captured by value, so the job works with what
  // was set when OK was pressed and keeps the picture alive.
  const double effect = Bsld->Value();
  const int32_t value = Csld->Value();
  mJob = std::make_shared<platform::FunctionThread>(
      [this, source, effect, value] {
        platform::PicturePtr result;
        try {
          result = blue_tint::Apply(source, effect, value);
        } catch (const std::exception& e) {
          // Nothing is lost: the dialog stays with the picture, and OK may be tried again.
          platform::DebugLog(std::string("EraseBlueTintWin.PushButton1_Action: ") + e.what());
        }
        if (!result) {
          // The flag goes back first: with it still false, the next slider move would run the
          // full-size pass and fill mAic, and Cancel would then return a picture.
          PrevCB->SetValue(true);
          SetBusy(false);
          return;
        }
        // The order matters: the result must be in mAic before DoEraseBlueTint can see mBusy fall,
        // and mBusy must be false before Close, or CancelClose refuses it.
        mAic = result;
        SetBusy(false);
        Close();
      },
      "EraseBlueTintWin.PushButton1_Action");
  mJob->Start();
}

// mBusy changes before the controls do, and the slider and button handlers test it too, so an
// event already on its way has no effect.
void EraseBlueTintWin::SetBusy(bool busy) {
  mBusy = busy;
  for (platform::Control* c : {static_cast<platform::Control*>(Bsld), static_cast<platform::Control*>(Bup),
                               static_cast<platform::Control*>(Csld), static_cast<platform::Control*>(Cup),
                               static_cast<platform::Control*>(PushButton1),
                               static_cast<platform::Control*>(PushButton2)})
    c->SetEnabled(!busy);
}

void EraseBlueTintWin::PushButton2_Action() {
  if (mBusy) return;
  // OK has stored no result at this point, so DoEraseBlueTint returns nil.
  Close();
}

void EraseBlueTintWin::Open() {
  AcceptFileDrop();
  Window::Open();
}

bool EraseBlueTintWin::CancelClose() {
  // No close while the full-size pass runs; its end closes the window.
  if (mBusy) return true;
  return Window::CancelClose();
}

void EraseBlueTintWin::DropObject(platform::DragItem& obj) {
  if (mBusy || !obj.FolderItemAvailable()) return;
  const std::string path = obj.FolderItemPath();
  if (!plugins::IsPictureFileMBS(path)) return;
  // Decoded under the platform's limits: a file too large to read is ignored like a broken one.
  platform::PicturePtr picture = platform::OpenPictureFile(path);
  if (!picture) return;
  SetOrgPic(picture);
}

platform::PicturePtr EraseBlueTintWin::DoEraseBlueTint(const platform::PicturePtr& picture) {
  // The modal run keeps handling events, so a second call may arrive during the first; mRunning
  // turns it away with nil. A closed window is refused as well.
  if (!picture || mRunning || IsClosed()) return nullptr;
  mRunning = true;
  SetOrgPic(picture);
  ShowModal();
  // The full-size pass ends before the window closes; a window that went otherwise has none.
  platform::RunThreadsUntil([this] { return !mBusy; }, 600000);
  mRunning = false;
  return mAic;
}
