/*
 * Opens preview windows and owns them through one static list until they close. New appends a
 * window and returns it still empty; DoShowPreview then fits it to the picture and the screen,
 * shows it and fills the view. CloseEvent takes the window out of the list and hands it on for
 * later deletion.
 */
#include "imaging/preview_win.h"

#include <algorithm>
#include <memory>

#include "core/resources.h"
#include "platform/screen.h"

namespace {
std::vector<std::unique_ptr<PreviewWin>>& Windows() {
  static std::vector<std::unique_ptr<PreviewWin>> windows;
  return windows;
}
}  // namespace

PreviewWin::PreviewWin() : platform::Window(platform::Window::Frame::Document) {
  SetTitle("Preview");
  SetMinimumSize(kMinSide, kMinSide);
  SetMaximumSize(kMaxSide, kMaxSide);
  SetResizable(true);
  SetWidth(415);
  SetHeight(415);
  pcc = &Add<PicCC>("pcc", 0, 0, 415, 415);
  pcc->LockLeft = pcc->LockTop = pcc->LockRight = pcc->LockBottom = true;
  pcc->mBackColor = 0xFCFCD8;
  pcc->mBackBlankColor = 0xCCCCCC;
}

PreviewWin& PreviewWin::New() {
  Windows().push_back(std::make_unique<PreviewWin>());
  return *Windows().back();
}

std::vector<PreviewWin*> PreviewWin::OpenWindows() {
  std::vector<PreviewWin*> open;
  for (const auto& w : Windows())
    if (!w->IsClosed()) open.push_back(w.get());
  return open;
}

void PreviewWin::DoShowPreview(const platform::PicturePtr& picture, const platform::PicturePtr& mask) {
  SnapquilModule::PlaySound(SnapquilModule::data_cell_selected_m());
  const platform::Screen screen(0);
  // The window keeps the place the platform gives it; the place only limits the size, and the
  // size never goes below the window's minimum (a window placed off the main screen included).
  const int width = std::min(screen.Width() - Left() - 20, picture->Width() + 32);
  // On a screen 900 high with the window's top at 100, a picture 2000 high gets min(750, 2032) =
  // 750, while one 10 high gets 42, which the clamp raises to 64.
  const int height = std::min(screen.Height() - Top() - 50, picture->Height() + 32);
  SetWidth(std::clamp(width, kMinSide, kMaxSide));
  SetHeight(std::clamp(height, kMinSide, kMaxSide));
  // The view takes its new size before SetPictureFit, which chooses the ratio from the canvas.
  pcc->SetWidth(Width());
  pcc->SetHeight(Height());
  Show();
  pcc->SetPictureFit(picture, nullptr, mask);
}

void PreviewWin::Resized() {
  // The view is the whole window.
  if (pcc->Width() != Width() || pcc->Height() != Height()) {
    pcc->SetWidth(Width());
    pcc->SetHeight(Height());
  }
  Window::Resized();
}

void PreviewWin::CloseEvent() {
  Window::CloseEvent();
  auto& list = Windows();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == this) {
      // Ownership moves out before the erase; otherwise removing the entry would destroy this
      // window while its own CloseEvent is still running.
      std::unique_ptr<PreviewWin> self = std::move(*it);
      list.erase(it);
      platform::DeleteWindowLater(std::unique_ptr<platform::Window>(self.release()));
      return;
    }
}
