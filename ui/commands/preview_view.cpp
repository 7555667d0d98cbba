#include "ui/commands/preview_view.h"

#include <algorithm>

#include "core/resources.h"
#include "platform/numbers.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"

namespace PreviewPane {

Placement PlaceInView(int pw, int ph, int w, int h) {
  Placement p{0, 0, pw, ph};
  if (pw > w || ph > h) {
    // The side that needs the smaller ratio fills the view; the other follows the picture's shape.
    if (double(w) / pw <= double(h) / ph) {
      p.width = w;
      p.height = std::clamp(platform::RealToInt32(double(ph) * w / pw), 1, h);
    } else {
      p.height = h;
      p.width = std::clamp(platform::RealToInt32(double(pw) * h / ph), 1, w);
    }
  }
  // Centred; an odd spare pixel goes to the right and the bottom.
  p.x = (w - p.width) / 2;
  p.y = (h - p.height) / 2;
  return p;
}

platform::PicturePtr ComposeViewPicture(const platform::PicturePtr& picture, const std::string& typeCode, int w,
                                        int h) {
  // The pattern stretched over a view of this size, made once and copied for every page.
  static platform::PicturePtr background;
  static platform::PicturePtr backgroundPattern;
  platform::PicturePtr pattern = SnapquilModule::dataBackgroundPatternG();
  if (!background || background->Width() != w || background->Height() != h || backgroundPattern != pattern) {
    background = platform::Picture::New(w, h, 24);
    if (pattern) background->Graphics()->DrawPicture(pattern, 0, 0, w, h, 0, 0, pattern->Width(), pattern->Height());
    backgroundPattern = pattern;
  }
  auto view = background->Clone();
  if (!picture) return view;
  auto g = view->Graphics();

  const bool transparent = typeCode == "PNGf" || typeCode == "TIFF";
  const Placement at = PlaceInView(picture->Width(), picture->Height(), w, h);
  platform::PicturePtr shown = picture;
  if (at.width != picture->Width() || at.height != picture->Height()) {
    // A new picture: the shown one keeps its full size. Its mask is scaled with it.
    shown = plugins::ScaleMBS(picture, at.width, at.height, false, 0);
    if (!shown) return view;
    if (!transparent) shown->SetMask(nullptr);
  } else if (!transparent && picture->HasMask()) {
    shown = plugins::CloneMBS(picture);
    shown->SetMask(nullptr);
  }
  g->DrawPicture(shown, at.x, at.y);
  return view;
}

}  // namespace PreviewPane
