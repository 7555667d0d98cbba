#pragma once
// The picture the preview pane shows for a picture: the background pattern stretched over the
// view, the picture centred on it, scaled down by the smaller of the two ratios when it is wider or
// taller than the view (never enlarged, never cut off).
#include <string>

#include "platform/picture.h"

namespace PreviewPane {

// Where a picture of pw by ph pixels lies in a view of w by h pixels.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};
Placement PlaceInView(int pw, int ph, int w, int h);

// The view picture (w by h, 24 bits deep) for a decoded picture of that type code. Only "PNGf"
// and "TIFF" pictures show their transparency, through the mask decoded with them; for other
// types the picture is drawn opaque. The picture itself is left as it is.
platform::PicturePtr ComposeViewPicture(const platform::PicturePtr& picture, const std::string& typeCode, int w,
                                        int h);

}  // namespace PreviewPane
