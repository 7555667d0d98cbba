#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture.h"
#include "plugins/picture_bands.h"
#include "tests/plugins_pictures/fixtures.h"

using picopstest::Noise;
using platform::PicturePtr;

namespace {

PicturePtr Filled(int w, int h, platform::Color c) {
  auto p = platform::Picture::New(w, h, 24);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

// A masked layer: black and white rectangles in its upper half (drawn pixel for pixel), grey
// levels below (composed by the painter).
PicturePtr Layer(int w, int h) {
  PicturePtr pic = Noise(w, h, 7, true);
  auto m = pic->Mask()->Graphics();
  m->ForeColor = 0x000000;
  m->FillRect(0, 0, w, h / 2);
  m->ForeColor = 0xFFFFFF;
  m->FillRect(w / 3, h / 8, w / 4, h / 4);
  return pic;
}

struct Draw {
  PicturePtr picture;
  int x, y;
  int width = 0, height = 0;  // drawn scaled to this size (not when 0)
};

// The layers on a picture and, as a black silhouette, on a mask (the scaled ones on the picture
// only); row top of the canvas at row 0.
void DrawLayers(const std::vector<Draw>& layers, const PicturePtr& pic, const PicturePtr& mask, int top) {
  for (const Draw& d : layers) {
    if (d.width > 0) {
      pic->Graphics()->DrawPicture(d.picture, d.x, d.y - top, d.width, d.height, 0, 0, d.picture->Width(),
                                   d.picture->Height());
      continue;
    }
    pic->Graphics()->DrawPicture(d.picture, d.x, d.y - top);
    auto g = mask->Graphics();
    g->ForeColor = 0x000000;
    g->DrawOpacity(d.picture, d.x, d.y - top);
  }
}

TEST(DrawInBands, BandsMakeThePixelsOfOnePass) {
  // Drawn at their size, and scaled down and up (masked and not) across the bands' edges.
  const std::vector<Draw> layers = {{Layer(640, 300), 13, 137},
                                    {Noise(300, 500, 3), -40, 250},
                                    {Layer(90, 60), 700, -20},
                                    {Layer(1300, 900), 31, -7, 517, 411},
                                    {Noise(70, 50, 4), 100, 50, 333, 457},
                                    {Layer(200, 150), 400, 120, 377, 301}};
  struct Case {
    int width, height;  // the larger ones are drawn in bands, the small one in one
    platform::Color fill, maskFill;
  };
  for (const Case& c : {Case{800, 600, 0xFFFFFF, 0xFFFFFF}, Case{1001, 777, 0x336699, 0x000000}, Case{120, 90, 0xFFFFFF, 0xFFFFFF}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    PicturePtr banded, bandedMask;
    plugins::DrawInBands(
        c.width, c.height, c.fill, c.maskFill,
        [&](const PicturePtr& band, const PicturePtr& maskBand, int top) {
          ASSERT_EQ(band->Width(), c.width);
          ASSERT_EQ(maskBand->Height(), band->Height());
          DrawLayers(layers, band, maskBand, top);
        },
        banded, bandedMask);
    PicturePtr whole = Filled(c.width, c.height, c.fill), wholeMask = Filled(c.width, c.height, c.maskFill);
    DrawLayers(layers, whole, wholeMask, 0);
    ASSERT_TRUE(banded && bandedMask);
    EXPECT_FALSE(banded->HasMask());
    EXPECT_TRUE(banded->SamePixels(*whole));
    EXPECT_TRUE(bandedMask->SamePixels(*wholeMask));
  }
}

TEST(DrawInBands, AFailingBandFailsTheWhole) {
  PicturePtr pic, mask;
  EXPECT_THROW(plugins::DrawInBands(
                   900, 900, 0xFFFFFF, 0xFFFFFF,
                   [](const PicturePtr&, const PicturePtr&, int top) {
                     if (top > 0) throw std::runtime_error("band");
                   },
                   pic, mask),
               std::runtime_error);
  EXPECT_EQ(pic, nullptr);
  EXPECT_THROW(plugins::DrawInBands(0, 10, 0, 0, [](const PicturePtr&, const PicturePtr&, int) {}, pic, mask),
               platform::OutOfBoundsException);
}

}  // namespace
