/*
 * Builds the controls shared by the region dialogs, wires them together and runs the window as one
 * modal session. Connect dereferences the slider, arrows, editor and both buttons, so their
 * builders have to run before it. During a run, slider changes go out to the editor through
 * SliderMoved, and each editor update comes back through tcc_updated, which rewrites the size line
 * and decides through RectangleChanged whether OK is enabled. Run hands the picture to Load, waits
 * in ShowModal and then reads mOK to decide whether a result is fetched.
 */
#include "imaging/dialogs/region_frame_win.h"

#include "core/text_constants.h"

namespace {

void SetLabel(platform::Label& label, const std::string& text, int align) {
  label.SetText(text);
  label.SetTextAlign(align);
  label.SetTextSize(11);
}

// With the left lock off and the right lock on, a control keeps its width and moves with the right
// edge instead of stretching.
void LockRightTop(platform::Control& c) {
  c.LockLeft = false;
  c.LockRight = true;
}

}  // namespace

std::string PixelSizeText(long long width, long long height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

RegionFrameWin::RegionFrameWin(const std::string& name, const std::string& title)
    : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle(title);
  SetWidth(kWidth);
  SetHeight(kHeight);
  SetResizable(true);  // before the limits, which it would clear
  SetMinimumSize(kMinWidth, kMinHeight);
  SetMaximumSize(32000, 32000);
  Timer1.SetName(name + ".Timer1");
  Timer1.SetPeriod(500);
}

// The timer's action captures this, so the timer is stopped before the window's members go away.
RegionFrameWin::~RegionFrameWin() { Timer1.SetMode(platform::Timer::ModeOff); }

platform::Label& RegionFrameWin::AddCaption(const std::string& name, int top, const std::string& text) {
  platform::Label& label = Add<platform::Label>(name, 0, top, 80, 20);
  SetLabel(label, text, platform::Label::AlignRight);
  return label;
}

// The range is set before the value so that the value is judged against the right limits. No
// handler is connected yet, so this SetValue does not reach SliderMoved; the starting value has to
// be given to the editor separately.
void RegionFrameWin::AddSlider(int width, int minimum, int maximum, int value) {
  rsld = &Add<platform::Slider>("rsld", 90, 15, width, 16);
  rsld->LockRight = true;
  rsld->SetMinimum(minimum);
  rsld->SetMaximum(maximum);
  rsld->SetValue(value);
  rsld->SetLineStep(1);
  rsld->SetPageStep(20);
  rsld->SetLiveScroll(true);
}

void RegionFrameWin::AddSliderCaption(const std::string& text) { StaticText1 = &AddCaption("StaticText1", 14, text); }

void RegionFrameWin::AddArrows(int left) {
  rotUD = &Add<platform::UpDownArrows>("rotUD", left, 11, 13, 23);
  LockRightTop(*rotUD);
}

void RegionFrameWin::AddValue(int left, const std::string& text) {
  rval = &Add<platform::Label>("rval", left, 14, 30, 20);
  SetLabel(*rval, text, platform::Label::AlignLeft);
  LockRightTop(*rval);
}

void RegionFrameWin::AddSizeLine(const std::string& caption) {
  StaticText2 = &AddCaption("StaticText2", 48, caption);
  sizeST = &Add<platform::Label>("sizeST", 92, 48, 129, 20);
  SetLabel(*sizeST, "0 x 0 pixels", platform::Label::AlignLeft);
}

// The editor spans 80 to 400 of the 420 pixel window, and its locks keep the 20 pixels below it.
// At the minimum height of 140 that leaves 140 - 80 - 20 = 40 rows of canvas.
void RegionFrameWin::AddEditor() {
  tcc = &Add<TrimCC>("tcc", 0, 80, kWidth, 320);
  tcc->LockRight = tcc->LockBottom = true;
  tcc->pcv()->SetWidth(kWidth);
  tcc->pcv()->SetHeight(320);
  tcc->SetmBkC(0x000000);
}

platform::PushButton& RegionFrameWin::AddButton(const std::string& name, int left, int top, int width,
                                                const std::string& caption) {
  platform::PushButton& button = Add<platform::PushButton>(name, left, top, width, 20);
  button.SetCaption(caption);
  LockRightTop(button);
  return button;
}

void RegionFrameWin::AddOkCancel(int top) {
  OKbtn = &AddButton("OKbtn", 380, top, 80, "OK");
  CancelBtn = &AddButton("CancelBtn", 288, top, 80, SnapquilModule::kCancel());
}

void RegionFrameWin::Connect() {
  rsld->OnValueChanged = [this] { rsld_ValueChanged(); };
  rotUD->OnUp = [this] { rotUD_Up(); };
  rotUD->OnDown = [this] { rotUD_Down(); };
  // A new size makes the fitted picture stale, so the editor fits and frames it again.
  tcc->OnResized = [this] { tcc->UpdatePic(); };
  tcc->OnUpdated = [this] { tcc_updated(); };
  OKbtn->OnAction = [this] { OKbtn_Action(); };
  CancelBtn->OnAction = [this] { CancelBtn_Action(); };
  Timer1.SetAction([this] { Timer1_Action(); });
  Timer1.SetMode(platform::Timer::ModeSingle);
}

void RegionFrameWin::tcc_updated() {
  sizeST->SetText(PixelSizeText(tcc->mDstW, tcc->mDstH));
  // An empty rectangle has nothing to give: OK waits until it has.
  RectangleChanged(tcc->mDstW > 0 && tcc->mDstH > 0);
}

void RegionFrameWin::RectangleChanged(bool some) { OKbtn->SetEnabled(some); }

// mDst is set once a picture has been loaded; until then the placeholder size is blanked.
void RegionFrameWin::Timer1_Action() {
  if (!tcc->mDst) sizeST->SetText("");
  else tcc_updated();
}

void RegionFrameWin::OKbtn_Action() {
  // Set before closing because Run reads it as soon as ShowModal returns.
  mOK = true;
  Close();
}

void RegionFrameWin::CancelBtn_Action() { Close(); }

void RegionFrameWin::rsld_ValueChanged() {
  SliderMoved(rsld->Value());
  rval->SetText(std::to_string(rsld->Value()));
}

// The arrows touch only the slider; its change handler then updates the editor and the value
// label.
void RegionFrameWin::rotUD_Up() { rsld->SetValue(rsld->Value() + 1); }
void RegionFrameWin::rotUD_Down() { rsld->SetValue(rsld->Value() - 1); }

platform::PicturePtr RegionFrameWin::Run(const platform::PicturePtr& picture) {
  // mRunning refuses a nested call while the modal loop is active. mOK is never cleared, so a
  // window already closed by OK must not run again with it still true.
  if (!picture || mRunning || IsClosed()) return nullptr;
  mRunning = true;
  sizeST->SetText(PixelSizeText(picture->Width(), picture->Height()));
  Load(picture);
  ShowModal();
  mRunning = false;
  Timer1.SetMode(platform::Timer::ModeOff);
  // The editor's result is made once the window has closed: from a command thread its pass runs
  // aside while the event loop goes on.
  if (mOK) mPic = tcc->GetPicture();
  return mOK ? mPic : nullptr;
}
