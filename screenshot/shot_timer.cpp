/*
 * Counts down to a screen shot, takes it and shows the result in a window of its own. ShotTimer
 * holds a deadline; each tick either refreshes the seconds in CountWin or, once the deadline has
 * passed, closes that window, waits for the screen below to be redrawn and captures with a copy of
 * the template job. CountWin's controls work on the shared timer and its template, so the options
 * outlast the window. Closed windows are not destroyed on the spot: they are set aside and
 * released by a short timer when no handler runs on them.
 */
#include "screenshot/shot_timer.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/mouse_and_color.h"
#include "platform/screen.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"

namespace {

// May still hold a closed window until the next Reap, so users test IsClosed as well as the
// pointer.
std::unique_ptr<CountWin> gCountWin;
// Closed windows wait here until no handler of theirs runs any more.
std::vector<std::unique_ptr<platform::Window>> gRetired;
std::vector<std::unique_ptr<CGSResWin>> gResults;
std::unique_ptr<platform::Timer> gReaper;

bool Busy(platform::Window* w) {
  if (auto* c = dynamic_cast<CountWin*>(w)) return c->mBusy > 0;
  if (auto* r = dynamic_cast<CGSResWin*>(w)) return r->mBusy > 0;
  return false;
}

// Hands closed windows that no handler uses to the platform to destroy.
void Reap() {
  // The index stays put after an erase, because the next element has moved into its place.
  for (size_t i = 0; i < gResults.size();) {
    if (gResults[i]->IsClosed()) {
      gRetired.push_back(std::move(gResults[i]));
      gResults.erase(gResults.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (gCountWin && gCountWin->IsClosed()) gRetired.push_back(std::move(gCountWin));
  for (size_t i = 0; i < gRetired.size();) {
    if (!Busy(gRetired[i].get())) {
      platform::DeleteWindowLater(std::move(gRetired[i]));
      gRetired.erase(gRetired.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Something is still busy, so another pass is due. The timer may not exist yet when
  // ResetForTests calls Reap directly.
  if (!gRetired.empty() && gReaper) gReaper->SetMode(platform::Timer::ModeSingle);
}

// Closing often happens inside one of the window's own handlers; the 50 ms delay lets that handler
// return before Reap looks at the window. Further calls arm the same timer again.
void ReapSoon() {
  if (!gReaper) {
    gReaper = std::make_unique<platform::Timer>([] { Reap(); });
    gReaper->SetName("ScreenShotModule.Reap");
    gReaper->SetPeriod(50);
  }
  gReaper->SetMode(platform::Timer::ModeSingle);
}

// The part of the screen a closed window showed in, watched until what lay below it has been drawn
// again (by its owners or by a compositor): it no longer looks as it did with the window, and it
// has stayed the same for a few milliseconds. Never longer than the fixed wait it replaces.
class ScreenPatch {
 public:
  // The window's rectangle with room for the window manager's frame, as it shows now.
  explicit ScreenPatch(const platform::Window& w) {
    // Room on each side: the 200 by 130 countdown window gives a patch of 264 by 194.
    constexpr int kFrame = 32;
    mLeft = w.Left() - kFrame;
    mTop = w.Top() - kFrame;
    mWidth = w.Width() + 2 * kFrame;
    mHeight = w.Height() + 2 * kFrame;
    // The reference picture has to show the window, so the patch must be made before the window is
    // closed.
    mBefore = Shown();
  }

  // Works in two stages: until a picture differs from mBefore, last stays empty; after that each
  // further change restarts the settling time. With changes seen at 10 ms and 14 ms, the first
  // look at 20 ms or later that finds the same pixels ends the wait.
  void WaitUntilRedrawn() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kLongest = std::chrono::milliseconds(80);
    constexpr auto kSettled = std::chrono::milliseconds(6);
    const Clock::time_point start = Clock::now();
    platform::PicturePtr last;
    Clock::time_point changed = start;
    while (Clock::now() - start < kLongest) {
      platform::DoEvents(2);
      platform::PicturePtr now = mBefore ? Shown() : nullptr;
      if (!now) {
        // Nothing to watch: the whole fixed wait.
        const auto left = kLongest - (Clock::now() - start);
        // The rest is rounded up to whole milliseconds, so 77.4 ms left becomes a wait of 78 and
        // the pause does not end short.
        if (left > Clock::duration::zero())
          platform::DoEvents(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        return;
      }
      if (!last) {
        if (!now->SamePixels(*mBefore)) last = now, changed = Clock::now();
        continue;
      }
      if (!now->SamePixels(*last)) {
        last = now;
        changed = Clock::now();
      } else if (Clock::now() - changed >= kSettled) {
        return;
      }
    }
  }

 private:
  platform::PicturePtr Shown() const {
    if (mWidth < 1 || mHeight < 1) return nullptr;
    return plugins::CGWindowMBS::CreateWindowListImage(mLeft, mTop, mWidth, mHeight, 0, 0, 1);
  }
  int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0;
  platform::PicturePtr mBefore;
};

// Counts a handler running on a window for as long as it lives.
template <class W>
struct BusyScope {
  // The destructor takes the count back on every way out of a handler, an exception included. A
  // missed decrement would keep the window in gRetired for good.
  explicit BusyScope(W& w) : win(w) { ++win.mBusy; }
  ~BusyScope() { --win.mBusy; }
  W& win;
};

}  // namespace

namespace ScreenShotModule {

// Closed windows stay in gResults until the next Reap, hence the test for each one.
int ResultWindowCount() {
  int n = 0;
  for (const auto& w : gResults)
    if (!w->IsClosed()) ++n;
  return n;
}

void RetireWindowsSoon() { ReapSoon(); }

// Windows are closed first because Reap collects only closed ones, and the timer goes after them.
void ResetForTests() {
  if (gCountWin) gCountWin->Close();
  for (auto& w : gResults) w->Close();
  Reap();
  gShotTimer.reset();
  gCursor.clear();
  gCGSConnect.reset();
  gCountWinLeft = gCountWinTop = 0;
}

}  // namespace ScreenShotModule

// ----- ShotTimer ---------------------------------------------------------------------------------

ShotTimer::ShotTimer() {
  SetMode(ModeOff);
  SetPeriod(200);
  SetName("ShotTimer");
  // The template: the option boxes write into it, and each shot works on a copy.
  mData = std::make_shared<ShotDataClass>();
}

// Moves the deadline, not the number shown; the next tick works out the seconds from it.
void ShotTimer::ShotTimerPlusMinus(std::int32_t seconds) { mShotTime += seconds; }

void ShotTimer::Pause() {
  mPause = true;
  SetMode(ModeOff);
}

// Sets a new deadline from the whole seconds of the last tick: paused with 5.7 s left, the count
// held 5 and goes on from 5.
void ShotTimer::Restart() {
  mPause = false;
  // The count is 0 in a new timer and after a shot or a cancel, so a fresh countdown starts from 8
  // seconds.
  if (mCountDownNum < 1) mCountDownNum = 8;
  mShotTime = ScreenShotModule::Now() + mCountDownNum;
  // Fires once; Action arms the timer again as long as time remains.
  SetMode(ModeSingle);
}

void ShotTimer::PauseOrRestart() {
  if (mPause) {
    Restart();
  } else {
    Pause();
  }
}

void ShotTimer::Action() {
  const double t = ScreenShotModule::Now();
  if (t < mShotTime) {
    // The fraction is cut off: with 2.7 s left the window shows 2.
    mCountDownNum = ToInt32(mShotTime - t);
    // Get opens the window when there is none, so a tick after a cancel would bring it back. That
    // is why closing it also turns the timer off.
    CountWin& w = CountWin::Get();
    w.TimerText->SetText(std::to_string(mCountDownNum));
    SetMode(ModeSingle);
    return;
  }
  std::optional<ScreenPatch> patch;
  if (CountWin* w = CountWin::Existing()) {
    // Taken before Close, while the window is still on the screen. Without a window the optional
    // stays empty and there is nothing to wait for.
    patch.emplace(*w);
    w->Close();
  }
  SetMode(ModeOff);
  mCountDownNum = 0;
  // The countdown window must be off the screen (and the compositor's picture) before the capture.
  if (patch) patch->WaitUntilRedrawn();
  // The pictures land in the copy, so the template stays free of them, and an option clicked while
  // the capture lets events through does not alter this shot.
  auto job = std::make_shared<ShotDataClass>(mData);
  job->DoScreenShot();
  // Modes 0 and 3 need at least one captured window and mode 2 needs the full picture; otherwise
  // no result window opens.
  if ((job->mShotMode == 0 || job->mShotMode == 3) && job->mCGSWin.empty()) return;
  if (job->mShotMode == 2 && !job->mFullPic) {
    platform::DebugLog("ShotTimer.Action: the screen could not be captured");
    return;
  }
  gResults.push_back(std::make_unique<CGSResWin>());
  CGSResWin& win = *gResults.back();
  // If the window is closed while its result is being shown, Reap may set it aside but cannot
  // destroy it until this scope ends. The reference also survives growth of gResults, which moves
  // only the owning pointers.
  BusyScope<CGSResWin> busy(win);
  win.Show();
  win.ShowShotResult(job);
}

// ----- CountWin ----------------------------------------------------------------------------------

CountWin& CountWin::Get() {
  if (gCountWin && !gCountWin->IsClosed()) return *gCountWin;
  // Moves a closed window to gRetired first. The assignment below would otherwise destroy it at
  // once, even with a handler still running on it.
  Reap();
  gCountWin = std::make_unique<CountWin>();
  gCountWin->Show();
  return *gCountWin;
}

CountWin* CountWin::Existing() {
  return gCountWin && !gCountWin->IsClosed() ? gCountWin.get() : nullptr;
}

CountWin::CountWin() : platform::Window(Frame::FloatingNoFocus) {
  SetTitle("");
  SetResizable(false);
  SetStaysOnTop(true);
  SetBounds(0, 0, 200, 130);
  SetMinimumSize(200, 130);
  SetMaximumSize(200, 130);
  auto& back = Add<platform::Canvas>("Background", 0, 0, 200, 130);
  auto fill = platform::Picture::New(200, 130, 24);
  auto g = fill->Graphics();  // each call gives a new drawing state
  g->ForeColor = 0xDFFFEA;
  g->FillRect(0, 0, 200, 130);
  back.SetBackdrop(fill);

  TimerText = &Add<platform::Label>("TimerText", 0, 5, 200, 50);
  TimerText->SetText("8");
  TimerText->SetBold(true);
  TimerText->SetTextSize(36);
  TimerText->SetTextAlign(platform::Label::AlignCenter);
  TimerText->SetTextColor(0x000000);

  // The address of the member lets one loop create each canvas and store it in its own field.
  struct ButtonLayout {
    platform::Canvas** field;
    const char* name;
    int left;
    platform::PicturePtr (*picture)();
    const char* help;
  };
  const ButtonLayout buttons[] = {
      {&minusBtn, "minusBtn", 2, SnapquilModule::sstmerMinus, "minus"},
      {&pauseBtn, "pauseBtn", 27, SnapquilModule::sstmerPause, "pause/restart"},
      {&plusBtn, "plusBtn", 52, SnapquilModule::sstimerPlus, "plus"},
      {&shatterBtn, "shatterBtn", 140, SnapquilModule::sstmerShatter, "Shot"},
      {&closeBtn, "closeBtn", 172, SnapquilModule::sstmerClose, "Close"},
  };
  for (const ButtonLayout& b : buttons) {
    *b.field = &Add<platform::Canvas>(b.name, b.left, 27, 24, 24);
    (*b.field)->SetBackdrop(b.picture());
    (*b.field)->SetHelpTag(b.help);
  }
  BackCB = &Add<platform::CheckBox>("BackCB", 5, 58, 60, 20);
  BackCB->SetCaption("背景色");
  ColorRT = &Add<platform::Rectangle>("ColorRT", 73, 59, 35, 18);
  ColorRT->SetFillColor(0xE6E6E6);
  ColorRT->SetBorderWidth(3);
  ColorRT->SetBorderColor(0x666666);
  CursorCB = &Add<platform::CheckBox>("CursorCB", 120, 58, 80, 20);
  CursorCB->SetCaption("カーソル");
  DesktopCB = &Add<platform::CheckBox>("DesktopCB", 5, 83, 110, 20);
  DesktopCB->SetCaption("デスクトップ画像");
  IconCB = &Add<platform::CheckBox>("IconCB", 120, 83, 68, 20);
  IconCB->SetCaption("アイコン");
  // Follows DesktopCB: the handlers below enable it only while the desktop picture is wanted.
  IconCB->SetEnabled(false);
  ShadowCB = &Add<platform::CheckBox>("ShadowCB", 5, 106, 140, 20);
  ShadowCB->SetCaption("ウインドウシャドウ");
  for (platform::CheckBox* box : {BackCB, CursorCB, DesktopCB, IconCB, ShadowCB}) box->SetTextSize(10);

  // Looks the timer up at every event instead of keeping a pointer, since the timer can be reset
  // while the window exists; without one the handlers leave the options and the deadline alone.
  auto timer = [] { return ScreenShotModule::gShotTimer.get(); };
  shatterBtn->OnMouseDown = [this, timer](int, int) {
    BusyScope<CountWin> busy(*this);
    // A deadline of 0 lies in the past, so the next tick of a running countdown takes the shot, at
    // most about 200 ms later.
    if (ShotTimer* t = timer()) t->mShotTime = 0;
    return false;
  };
  plusBtn->OnMouseDown = [this, timer](int, int) {
    BusyScope<CountWin> busy(*this);
    if (ShotTimer* t = timer()) t->ShotTimerPlusMinus(1);
    return false;
  };
  minusBtn->OnMouseDown = [this, timer](int, int) {
    BusyScope<CountWin> busy(*this);
    if (ShotTimer* t = timer()) t->ShotTimerPlusMinus(-1);
    return false;
  };
  pauseBtn->OnMouseDown = [this](int, int) {
    BusyScope<CountWin> busy(*this);
    DoPauseOrRestart();
    return false;
  };
  closeBtn->OnMouseDown = [this, timer](int, int) {
    BusyScope<CountWin> busy(*this);
    if (ShotTimer* t = timer()) {
      // Off before closing, so that no tick opens the window again.
      t->SetMode(platform::Timer::ModeOff);
      t->mCountDownNum = 0;
    }
    Close();
    return false;
  };
  ColorRT->OnMouseDown = [this](int, int) { return ColorRT_MouseDown(); };

  // The option boxes: their Open events take the template's values, their Action events write them.
  struct Option {
    platform::CheckBox* box;
    // A pointer to member, so one pair of handlers serves all five boxes.
    bool ShotDataClass::*field;
  };
  const Option options[] = {{ShadowCB, &ShotDataClass::mShowShadow},
                            {DesktopCB, &ShotDataClass::mShowDesktopPic},
                            {IconCB, &ShotDataClass::mShowDesktopIcon},
                            {BackCB, &ShotDataClass::mShowBackColor},
                            {CursorCB, &ShotDataClass::mShowCursor}};
  for (const Option& o : options) {
    // Copied for the lambdas to capture by value; the options array is gone when the constructor
    // returns.
    platform::CheckBox* box = o.box;
    auto field = o.field;
    box->OnOpen = [this, box, field, timer] {
      if (ShotTimer* t = timer()) box->SetValue((*t->mData).*field);
      if (box == DesktopCB) IconCB->SetEnabled(DesktopCB->Value());
    };
    box->OnAction = [this, box, field, timer] {
      if (ShotTimer* t = timer()) (*t->mData).*field = box->Value();
      if (box == DesktopCB) IconCB->SetEnabled(DesktopCB->Value());
    };
  }
  ColorRT->OnOpen = [this, timer] {
    if (ShotTimer* t = timer()) ColorRT->SetFillColor(t->mData->mBackColor);
  };
}

CountWin::~CountWin() = default;

void CountWin::DoPauseOrRestart() {
  ShotTimer* t = ScreenShotModule::gShotTimer.get();
  if (!t) return;
  t->PauseOrRestart();
  // The button shows what the next click does: play while paused, pause while counting.
  pauseBtn->SetBackdrop(t->mPause ? SnapquilModule::sstmerPlay() : SnapquilModule::sstmerPause());
}

// A running countdown is paused while the picker is open and resumed afterwards, whether a colour
// was chosen or not. The busy scope keeps this object alive if the window is closed meanwhile.
bool CountWin::ColorRT_MouseDown() {
  BusyScope<CountWin> busy(*this);
  DoPauseOrRestart();
  platform::Color c = ColorRT->FillColor();
  if (platform::SelectColor(c, "Background")) {
    // The shot may have been taken while the picker was open: the window is closed then, and only
    // the template takes the colour.
    if (!IsClosed()) ColorRT->SetFillColor(c);
    if (ShotTimer* t = ScreenShotModule::gShotTimer.get()) t->mData->mBackColor = c;
  }
  if (ShotTimer* t = ScreenShotModule::gShotTimer.get()) {
    t->PauseOrRestart();
    if (!IsClosed()) pauseBtn->SetBackdrop(t->mPause ? SnapquilModule::sstmerPlay() : SnapquilModule::sstmerPause());
  }
  return false;
}

void CountWin::Open() {
  // A stored 0 means no remembered position. On a 1920 by 1080 screen starting at 0 the window
  // then opens at left 860, top 720.
  platform::Screen main(0);
  SetLeft(ScreenShotModule::gCountWinLeft != 0 ? ScreenShotModule::gCountWinLeft
                                               : main.Left() + (main.Width() - 200) / 2);
  SetTop(ScreenShotModule::gCountWinTop != 0 ? ScreenShotModule::gCountWinTop
                                             : ToInt32(main.Height() * 2 / 3.0));
  platform::Window::Open();
}

// Stops the countdown however the window was closed, and the zero count makes the next Restart
// begin at 8. Destruction is left to the reaper, as this object's code is still running.
void CountWin::CloseEvent() {
  if (ShotTimer* t = ScreenShotModule::gShotTimer.get()) {
    t->SetMode(platform::Timer::ModeOff);
    t->mCountDownNum = 0;
  }
  ReapSoon();
  platform::Window::CloseEvent();
}

// Kept outside the window, so the next countdown opens where this one was dragged.
void CountWin::Moved() {
  ScreenShotModule::gCountWinLeft = Left();
  ScreenShotModule::gCountWinTop = Top();
  platform::Window::Moved();
}
