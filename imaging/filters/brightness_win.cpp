#include "imaging/filters/brightness_win.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "core/text_constants.h"
#include "imaging/filters/adjustments.h"
#include "imaging/filters/effects.h"
#include "imaging/filters/filter_tables.h"
#include "imaging/processing_module.h"
#include "platform/log.h"
#include "plugins/gm_image.h"
#include "plugins/picture_plugins.h"
#include "ui/main/picture_button.h"

namespace {

BrightnessWin*& CurrentWindow() {
  static BrightnessWin* current = nullptr;
  return current;
}

const char* const kChannelBoxes[3] = {"drCB", "dgCB", "dbCB"};
const int kChannelColumns[3] = {87, 120, 155};
constexpr int kPanelHeight = 110;
constexpr int kViewTop = 145;

}  // namespace

BrightnessWin::BrightnessWin() : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle(SnapquilModule::kContrastBrightness());
  SetWidth(kWidth);
  SetHeight(kHeight);
  SetResizable(true);  // before the limits, which it would clear
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);

  ModePanel = &Add<platform::PagePanel>("ModePanel", 0, 0, kWidth, kPanelHeight, 15);
  pcc = &Add<PicCC>("pcc", 0, kViewTop, kWidth, kHeight - kViewTop);
  pcc->LockLeft = pcc->LockTop = pcc->LockRight = pcc->LockBottom = true;
  pcc->mBackColor = 0xFCFCD8;
  pcc->mBackBlankColor = 0xCCCCCC;
  OkBtn = &Add<platform::PushButton>("OkBtn", 341, 115, 60, 20);
  OkBtn->SetCaption("OK");
  OkBtn->LockLeft = false;
  OkBtn->LockRight = true;
  cancelbtn = &Add<platform::PushButton>("cancelbtn", 259, 115, 70, 20);
  cancelbtn->SetCaption(SnapquilModule::kCancel());
  cancelbtn->LockLeft = false;
  cancelbtn->LockRight = true;
  UpPW = &Add<platform::ProgressWheel>("UpPW", 191, 110, 32, 32);
  UpPW->SetVisible(false);
  ZoomInBtn = &Add<RavBtnCV>("ZoomInBtn", 10, 115, 24, 22);
  ZoomInBtn->SetHelpTag("Zoom In");
  ZoomOutBtn = &Add<RavBtnCV>("ZoomOutBtn", 40, 115, 24, 22);
  ZoomOutBtn->SetHelpTag("Zoom Out");
  // The note reaches up to Cancel: the wheel shows over the view, not here.
  NoteST = &Add<platform::Label>("NoteST", 70, 117, 185, 18);
  NoteST->SetTextSize(10);
  NoteST->LockRight = true;

  BuildPages();

  OkBtn->OnAction = [this] { Finish(); };
  cancelbtn->OnAction = [this] { Close(); };
  ZoomInBtn->OnOpen = [this] {
    ZoomInBtn->SetButton(SnapquilModule::PlusBtnPicS(), SnapquilModule::PlusBtnPicS(), true);
  };
  ZoomOutBtn->OnOpen = [this] {
    ZoomOutBtn->SetButton(SnapquilModule::MinusBtnPicS(), SnapquilModule::MinusBtnPicD(), true);
  };
  ZoomInBtn->OnAction = [this] {
    if (ZoomInBtn->Enabled()) pcc->RatioUpDown(true);
  };
  ZoomOutBtn->OnAction = [this] {
    if (ZoomOutBtn->Enabled()) pcc->RatioUpDown(false);
  };
  drawRGBConvertTimer.SetPeriod(500);
  drawRGBConvertTimer.SetMode(platform::Timer::ModeOff);
  drawRGBConvertTimer.SetAction([this] {
    if (mMode == filters::kEffectRGBConvert) updateGraphicMagic();
  });
  mStillTimer.SetPeriod(kStillTime);
  mStillTimer.SetMode(platform::Timer::ModeOff);
  mStillTimer.SetAction([this] {
    if (mUpdating && mPending) AbandonUpdate();
  });
}

BrightnessWin::~BrightnessWin() {
  drawRGBConvertTimer.SetMode(platform::Timer::ModeOff);
  mStillTimer.SetMode(platform::Timer::ModeOff);
  // An update given up by Cancel or the close box may still wait for its library step, which ends
  // on its worker with its own pixels: its thread is ended here, while the window is whole.
  if (mThread && mThread->IsRunning()) mThread->Kill();
  if (CurrentWindow() == this) CurrentWindow() = nullptr;
}

void BrightnessWin::BuildPages() {
  auto addLabel = [this](int page, int index, const std::string& text, int left, int top,
                         int width, int align) -> platform::Label& {
    auto& label = ModePanel->AddToPage<platform::Label>(page, "LvST", left, top, width, 18);
    label.SetIndex(index);
    label.SetText(text);
    label.SetTextSize(11);
    label.SetTextAlign(align);
    return label;
  };
  for (int page = 0; page < 15; ++page) {
    int line = 0;
    for (const filters::SliderRow& slider_row : filters::SlidersOfPage(page)) {
      const int top = 8 + line * 24;
      const std::string name = slider_row.control;
      addLabel(page, slider_row.labelIndex, filters::LabelText(slider_row), 26, top + 1, 66,
               platform::Label::AlignRight);
      auto& slider = ModePanel->AddToPage<platform::Slider>(page, name, 95, top, 250, 20);
      slider.SetIndex(slider_row.index);
      slider.SetMinimum(slider_row.minimum);
      slider.SetMaximum(slider_row.maximum);
      slider.SetValue(slider_row.start);
      slider.SetLineStep(1);
      slider.SetPageStep(20);
      slider.SetLiveScroll(true);
      platform::Slider* s = &slider;
      slider.OnValueChanged = [this, s] { SliderChanged(*s); };
      std::string resetName = name;
      resetName.replace(resetName.size() - 3, 3, "RB");  // gammaSld -> gammaRB
      if (name == "cntSld") resetName = "resetcbtn";
      if (name == "brgSld") resetName = "restbbtn";
      const int resetWidth = name == "WaveSld" && slider_row.index == 1 ? 30 : 20;
      auto& reset =
          ModePanel->AddToPage<platform::BevelButton>(page, resetName, 350, top, resetWidth, 20);
      reset.SetIndex(slider_row.index);
      reset.SetCaption(slider_row.resetCaption);
      reset.SetTextSize(10);
      reset.SetVisible(slider_row.resetVisible);
      const int32_t value = slider_row.resetValue;
      reset.OnAction = [s, value] { s->SetValue(value); };
      ++line;
    }
    // The grid's heads, then the hidden labels, out of the way of the rows.
    int hidden = 0;
    for (const filters::PageLabel& l : filters::OtherLabelsOfPage(page)) {
      if (l.hidden) {
        auto& label = addLabel(page, l.index, l.text, 10 + (hidden % 3) * 130, 80, 125,
                               platform::Label::AlignLeft);
        label.SetVisible(false);
        label.SetBold(true);
        label.SetTextColor(platform::RGB(255, 0, 0));
        ++hidden;
      } else if (l.index <= 4) {  // row heads Red, Green, Blue
        addLabel(page, l.index, l.text, 10, 23 + (l.index - 2) * 25, 70, platform::Label::AlignRight);
      } else {  // column heads R, G, B
        addLabel(page, l.index, l.text, kChannelColumns[l.index - 5] - 5, 2, 30,
                 platform::Label::AlignCenter);
      }
    }
  }
  // Page 0: brightness kind and the tie of the two sliders (no caption: it sits between them).
  typePM = &ModePanel->AddToPage<platform::PopupMenu>(0, "typePM", 235, 58, 110, 20);
  typePM->AddRow(SnapquilModule::kAbsolute());
  typePM->AddRow("Linear");
  typePM->SetListIndex(0);
  typePM->OnChange = [this] { updateGraphicMagic(); };
  SameCB = &ModePanel->AddToPage<platform::CheckBox>(0, "SameCB", 4, 20, 20, 20);
  // Page 1: one column per output channel, one row per source channel.
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 3; ++i) {
      auto& box = ModePanel->AddToPage<platform::CheckBox>(1, kChannelBoxes[c], kChannelColumns[c],
                                                           22 + i * 25, 20, 20);
      box.SetIndex(i);
      box.SetValue(c == i);
      box.OnAction = [this, c, i] { ChannelBoxAction(c, i); };
    }
  }
  // Page 2: one value for all three gamma sliders, at the left of the green row.
  GammaSameCB = &ModePanel->AddToPage<platform::CheckBox>(2, "GammaSameCB", 4, 32, 20, 20);
  // Page 7: noise kinds, two columns.
  const auto& noise = filters::NoiseChoices();
  for (int i = 0; i < int(noise.size()); ++i) {
    auto& rb = ModePanel->AddToPage<platform::RadioButton>(7, "AddNoiseRB", 10 + (i / 3) * 200,
                                                           8 + (i % 3) * 26, 195, 20);
    rb.SetIndex(i);
    rb.SetCaption(noise[size_t(i)].caption);
    if (i == 0) rb.SetValue(true);
    rb.OnAction = [this, i] {
      mAddNoise = filters::NoiseTypeOfButton(i);
      updateGraphicMagic();
    };
  }
}

platform::Slider* BrightnessWin::Slider(const std::string& control, int32_t index) const {
  return dynamic_cast<platform::Slider*>(Find(control, index));
}

int32_t BrightnessWin::SliderValue(const std::string& control, int32_t index) const {
  platform::Slider* s = Slider(control, index);
  return s ? s->Value() : 0;
}

std::string BrightnessWin::Note() const { return NoteST->Text(); }

void BrightnessWin::SliderChanged(platform::Slider& slider) {
  if (!mSettingSliders) {
    const bool tieGamma = slider.Name() == "gammaSld" && GammaSameCB->Value();
    const bool tieContrast = (slider.Name() == "cntSld" || slider.Name() == "brgSld") && SameCB->Value();
    if (tieGamma || tieContrast) {
      mSettingSliders = true;
      const std::vector<std::string> tied =
          tieGamma ? std::vector<std::string>{"gammaSld"} : std::vector<std::string>{"cntSld", "brgSld"};
      for (const std::string& other : tied)
        for (platform::Control* c : Members(other))
          if (auto* s = dynamic_cast<platform::Slider*>(c); s && s != &slider) s->SetValue(slider.Value());
      mSettingSliders = false;
    }
  }
  updateGraphicMagic();
}

void BrightnessWin::ChannelBoxAction(int column, int index) {
  drawRGBConvertTimer.SetMode(platform::Timer::ModeOff);
  auto* box = dynamic_cast<platform::CheckBox*>(Find(kChannelBoxes[column], index));
  if (box && box->Value())
    for (int i = 0; i < 3; ++i)
      if (i != index)
        if (auto* other = dynamic_cast<platform::CheckBox*>(Find(kChannelBoxes[column], i)))
          other->SetValue(false);
  drawRGBConvertTimer.SetMode(platform::Timer::ModeSingle);
}

void BrightnessWin::SetInitZoom() {
  if (!pcc->cv || !mOrg) return;
  pcc->SetRatio(filters::InitialZoom(pcc->cv->Width(), pcc->cv->Height(), mOrg->Width(),
                                     mOrg->Height(), pcc->Ratio()));
}

void BrightnessWin::Resized() {
  UpPW->SetLeft((Width() - UpPW->Width()) / 2);
  UpPW->SetTop(pcc->Top() + (pcc->Height() - UpPW->Height()) / 2);
  Window::Resized();
}

void BrightnessWin::Open() {
  Window::Open();
  updateGraphicMagic();
}

void BrightnessWin::CloseEvent() {
  mClosed = true;
  drawRGBConvertTimer.SetMode(platform::Timer::ModeOff);
  mStillTimer.SetMode(platform::Timer::ModeOff);
  // Cancel, the close box, and a close while OK waits for its result give the update up.
  if (mUpdating && !mOK) AbandonUpdate();
  Window::CloseEvent();
}

void BrightnessWin::Finish() {
  if (mClosed || mFinishing) return;
  // Channel ticks not yet shown: their update starts now.
  if (drawRGBConvertTimer.Mode() != platform::Timer::ModeOff) {
    drawRGBConvertTimer.SetMode(platform::Timer::ModeOff);
    updateGraphicMagic();
  }
  if (!mUpdating) {  // the preview is the result for the values on show
    mOK = true;
    Close();
    return;
  }
  // The result for the values on show is still to come. The window stays, modal, with the event
  // loop running, until the update for them ends and closes it; an update for older values is
  // given up at once, as Cancel gives it up, and the one for the values on show follows.
  mFinishing = true;
  OkBtn->SetEnabled(false);
  ModePanel->SetEnabled(false);
  if (mPending) AbandonUpdate();
}

void BrightnessWin::updateGraphicMagic() {
  if (!mOrg || mClosed) return;
  if (mUpdating) {
    mPending = true;
    mStillTimer.SetMode(platform::Timer::ModeSingle);  // from now
    return;
  }
  mUpdating = true;
  mPending = false;
  UpPW->SetVisible(true);
  auto thread = std::make_shared<platform::FunctionThread>([this] { RunUpdates(); },
                                                           "BrightnessWin.updateGraphicMagic");
  mThread = thread;
  thread->Start();
}

void BrightnessWin::AbandonUpdate() {
  if (!mUpdating) return;
  mAbandon = true;
  if (image) image->Abandon();  // the running update's working image (or an old one: no matter)
  // A result still on its way into the view is dropped too: the newer values come next.
  if (mShowing && !mClosed) pcc->StopColoring();
}

void BrightnessWin::RunUpdates() {
  do {
    mPending = false;
    mAbandon = false;
    platform::CatchAndLog("BrightnessWin.updateGraphicMagic", [this] { UpdateOnce(); });
    // Cancel and the close box drop what is pending.
  } while (mPending && !mClosed);
  mStillTimer.SetMode(platform::Timer::ModeOff);
  UpPW->SetVisible(false);
  mUpdating = false;
  if (mFinishing && !mClosed) {  // OK waited for this result
    mOK = true;
    Close();
  }
}

void BrightnessWin::Fail(const std::string& note, const std::string& detail) {
  NoteST->SetText(note);
  platform::DebugLog("BrightnessWin.updateGraphicMagic: " + note +
                     (detail.empty() ? "" : " (" + detail + ")"));
}

void BrightnessWin::UpdateOnce() {
  ++mUpdatesStarted;
  const platform::PicturePtr source = mOrg;
  const plugins::StopMBS stop = [this] { return mAbandon; };
  platform::PicturePtr result;
  std::string note, detail;
  try {
    if (mMode == filters::kEffectContrastBrightness) {
      result = filters::BrightnessResult(source, SliderValue("cntSld", 0), SliderValue("brgSld", 0),
                                         typePM->ListIndex(), stop);
    } else if (mMode == filters::kEffectRGBConvert) {
      bool ticked[3][3];
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
          auto* box = dynamic_cast<platform::CheckBox*>(Find(kChannelBoxes[c], i));
          ticked[c][i] = box && box->Value();
        }
      result = filters::RGBConvertResult(source, ticked, stop);
    } else if (mMode == filters::kEffectModulate) {
      result = filters::ModulateResult(source, SliderValue("modulateSld", 0),
                                       SliderValue("modulateSld", 1), SliderValue("modulateSld", 2),
                                       stop);
    } else {
      // A new working image every time: wave and shear change its size, and an image that went
      // through an operation keeps traits of its result (after charcoal, refilled pixels come out
      // grey), so reusing it would make the next result depend on the last one.
      auto work = std::make_shared<plugins::GMImageMBS>(
          plugins::GMGeometryMBS(source->Width(), source->Height(), 0, 0, false, false),
          plugins::GMColorRGBMBS("White"), stop);
      image = work;
      if (mAbandon) work->Abandon();  // given up while the image was being made
      work->modifyImage();
      work->type(plugins::kGMTrueColorType);
      work->SetPicture(source, 0, 0);  // over the white of the new image
      // The values are read once, here: a later change makes another update.
      std::map<std::pair<std::string, int32_t>, int32_t> values;
      for (int page = 0; page < 15; ++page)
        for (const filters::SliderRow& s : filters::SlidersOfPage(page))
          values[{s.control, s.index}] = SliderValue(s.control, s.index);
      filters::ApplyLibraryEffect(
          *work, mMode,
          [&values](const char* control, int32_t index) { return values[{control, index}]; },
          mAddNoise);
      if (!mAbandon) {
        const auto size = work->size();
        result = work->CopyPicture(0, 0, size.width(), size.height());
        if (!result) {
          note = "The result is too large to show.";
          detail = std::to_string(size.width()) + " x " + std::to_string(size.height());
        }
      }
    }
  } catch (const plugins::GMAbandonedMBS&) {
    // given up: nothing to show
  } catch (const filters::EffectRefused& e) {
    note = e.what();
    detail = e.detail;
    // A wavelength of 0 leaves the picture as it is.
    if (mMode == filters::kEffectWave) result = plugins::CloneMBS(source);
  } catch (const std::bad_alloc&) {
    note = "Not enough memory for this filter.";
  } catch (const std::exception& e) {
    // The library's own message is long: it goes to the log.
    note = "The filter refused these values.";
    detail = e.what();
  }
  if (mAbandon || (mClosed && !mOK)) return;  // dropped
  if (result) {
    mDst = result;
    mShowing = true;
    pcc->ChangeOrgPicture(mDst);
    mShowing = false;
  }
  if (note.empty()) NoteST->SetText("");
  else Fail(note, detail);
  ++mUpdateCount;
}

BrightnessWin* BrightnessWin::Current() { return CurrentWindow(); }

platform::PicturePtr BrightnessWin::DoGraphicMagic(const platform::PicturePtr& picture,
                                                   const platform::PicturePtr& mask,
                                                   const std::string& name) {
  SetTitle(filters::TitleOfCaption(name));
  mMode = filters::EffectOfCaption(name);
  ModePanel->SetValue(filters::PageOfEffect(mMode));
  mOrg = picture;
  mDst = picture;
  pcc->SetPicture(picture, nullptr, mask);
  SetInitZoom();
  CurrentWindow() = this;
  ShowModal();  // the first update starts when the window opens
  // OK closes the window only once the result for the values on show is there; after Cancel or
  // the close box an update given up may still be ending (the destructor ends its thread).
  CurrentWindow() = nullptr;
  return mOK ? mDst : nullptr;
}

void BrightnessWin::Install() {
  ProcessingModule::TheDialogs().DoGraphicMagic =
      [](const platform::PicturePtr& picture, const platform::PicturePtr& mask,
         const std::string& caption) {
        auto window = std::make_unique<BrightnessWin>();
        platform::PicturePtr result = window->DoGraphicMagic(picture, mask, caption);
        platform::DeleteWindowLater(std::move(window));
        return result;
      };
}
