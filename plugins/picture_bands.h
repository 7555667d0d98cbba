#pragma once
// Large pictures drawn in bands of rows, side by side on workers while the caller waits: each
// band is drawn by the same drawing operations as the whole picture would be, clipped to its rows,
// so the pixels are the ones a single pass makes.
#include <functional>

#include "platform/picture.h"

namespace plugins {

// A new picture and a mask, both width by height (a picture size the platform allows, else
// OutOfBoundsException): the picture filled with fill and the mask with maskFill, then draw(band,
// maskBand, top) called once per band of rows, with two pictures over the band's rows of the
// picture and of the mask (their row 0 is row top of the whole). Drawing into them draws into the
// whole. draw runs on a worker for all but small pictures: it must draw only into its two band
// pictures and read only pictures that nobody writes until this returns (the caller waits), and
// it must not give way to cooperative threads. The first failure of a band is thrown once every
// band has ended.
void DrawInBands(int width, int height, platform::Color fill, platform::Color maskFill,
                 const std::function<void(const platform::PicturePtr& band, const platform::PicturePtr& maskBand,
                                          int top)>& draw,
                 platform::PicturePtr& picture, platform::PicturePtr& mask);

// The same for one picture, without a mask: draw(band, top).
platform::PicturePtr DrawInBands(int width, int height, platform::Color fill,
                                 const std::function<void(const platform::PicturePtr& band, int top)>& draw);

}  // namespace plugins
