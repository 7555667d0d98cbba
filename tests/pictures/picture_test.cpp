/*
 * Pins down how pictures, their masks, drawing, colours and file recognition behave, mostly by
 * drawing into small pictures and reading single pixels back. A mask is a picture of its own in
 * which black is opaque and white transparent, and a picture without one is opaque; many expected
 * values follow from that. Surfaces and Graphics taken from a picture work on its pixels directly,
 * whereas clones and images handed to Qt must keep theirs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "plugins/picture_plugins.h"
#include "tests/pictures/picture_fixtures.h"

using platform::Color;
using platform::Picture;
using platform::PicturePtr;
using platform::RGB;

namespace {

// Gives an unmasked picture in one colour. Graphics paints with the ForeColor it holds at the time
// of the call, so the colour is set first.
PicturePtr Filled(int w, int h, Color c) {
  auto p = Picture::New(w, h, 24);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

}  // namespace

TEST(Picture, NewPicturesMasksAndSizes) {
  auto p = Picture::New(5, 4, 24);
  EXPECT_EQ(p->Width(), 5);
  EXPECT_EQ(p->Height(), 4);
  EXPECT_EQ(p->Depth(), 24);
  // (4, 3) is the last pixel of a 5 by 4 picture; new pictures start white.
  EXPECT_EQ(p->RGBSurface()->Pixel(4, 3), RGB(255, 255, 255));
  // Without an argument Mask() only looks; Mask(true) creates a mask if there is none.
  EXPECT_FALSE(p->Mask());
  auto m = p->Mask(true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m, p->Mask(true));  // made once
  EXPECT_EQ(m->Width(), 5);
  EXPECT_EQ(m->RGBSurface()->Pixel(2, 2), 0u);  // a new mask is opaque
  // A zero side, a negative side, a side that is too long and too large an area each throw, and no
  // picture is made.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 1}, {1, -1}, {40000, 1}, {30000, 30000}})
    EXPECT_THROW(Picture::New(w, h), platform::OutOfBoundsException) << w << "x" << h;
}

TEST(Picture, SurfaceReadsAndWritesInsideOnly) {
  auto p = Picture::New(3, 2);
  auto s = p->RGBSurface();
  s->SetPixel(1, 1, RGB(1, 2, 3));
  // Writes outside are dropped without an error, and reads outside give 0. The rest of the picture
  // is white, so a position that wrapped into the next row would read as white and not 0.
  s->SetPixel(-1, 0, RGB(9, 9, 9));
  s->SetPixel(3, 0, RGB(9, 9, 9));
  EXPECT_EQ(s->Pixel(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(s->Pixel(3, 0), 0u);
  EXPECT_EQ(s->Pixel(0, -1), 0u);
  // An image handed to Qt keeps its pixels when the picture is written to afterwards.
  QImage handed = platform::ToQImage(*p);
  s->SetPixel(1, 1, RGB(200, 0, 0));
  // Qt keeps alpha in the top byte, so it is masked off before comparing with a 24-bit colour.
  EXPECT_EQ(handed.pixel(1, 1) & 0xFFFFFF, RGB(1, 2, 3));
}

// Copies must be independent in both directions, for the pixels and for the mask, whichever side
// is written first.
TEST(Picture, CloneIsIndependent) {
  auto p = Filled(4, 4, RGB(10, 20, 30));
  // One transparent pixel tells this mask apart from a missing or fresh one.
  p->Mask(true)->RGBSurface()->SetPixel(0, 0, RGB(255, 255, 255));
  auto c = plugins::CloneMBS(p);
  ASSERT_TRUE(c->HasMask());
  EXPECT_EQ(plugins::CompareMBS(p, c, 0), 0);
  c->RGBSurface()->SetPixel(2, 2, RGB(0, 0, 0));
  c->Mask()->RGBSurface();  // reading does not change anything
  // Mask(false) fetches the existing mask without making one, so a clone that had lost its mask
  // would show here.
  c->Mask(false)->RGBSurface()->SetPixel(1, 1, RGB(255, 255, 255));
  EXPECT_EQ(p->RGBSurface()->Pixel(2, 2), RGB(10, 20, 30));
  // The original's mask is still black, that is opaque, at the pixel changed in the clone.
  EXPECT_EQ(p->Mask(false)->RGBSurface()->Pixel(1, 1), 0u);
  // Drawing into either side, after the copy, leaves the other as it was.
  auto d = plugins::CloneMBS(p);
  auto g = d->Graphics();
  g->ForeColor = RGB(1, 1, 1);
  g->FillRect(0, 0, 4, 4);
  EXPECT_EQ(p->RGBSurface()->Pixel(3, 3), RGB(10, 20, 30));
  // This clone is taken before the original is painted over. Its old colours and its transparent
  // corner must outlast both fills, and the clone d must keep its own colour.
  auto e = plugins::CloneMBS(p);
  p->Graphics()->FillRect(0, 0, 4, 4);  // black
  p->Mask(false)->Graphics()->FillRect(0, 0, 4, 4);
  EXPECT_EQ(e->RGBSurface()->Pixel(3, 3), RGB(10, 20, 30));
  EXPECT_EQ(e->Mask(false)->RGBSurface()->Pixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(d->RGBSurface()->Pixel(3, 3), RGB(1, 1, 1));
  EXPECT_THROW(plugins::CloneMBS(nullptr), platform::NilObjectException);
}

TEST(Picture, CompareBySizeColoursAndOpacity) {
  auto base = Filled(6, 3, RGB(50, 60, 70));
  auto same = Filled(6, 3, RGB(50, 60, 70));
  auto otherPixel = Filled(6, 3, RGB(50, 60, 70));
  // The smallest possible change, one step of blue in the last pixel, must count as a difference.
  otherPixel->RGBSurface()->SetPixel(5, 2, RGB(50, 60, 71));
  // 3 by 6 has the same 18 pixels in the same colour as 6 by 3, so only a check of the sides can
  // tell them apart.
  auto otherSize = Filled(3, 6, RGB(50, 60, 70));
  auto opaqueMask = Filled(6, 3, RGB(50, 60, 70));
  opaqueMask->Mask(true);  // all black: the same as no mask
  auto seeThrough = Filled(6, 3, RGB(50, 60, 70));
  seeThrough->Mask(true)->RGBSurface()->SetPixel(0, 0, RGB(128, 128, 128));
  EXPECT_EQ(plugins::CompareMBS(base, same, 0), 0);
  EXPECT_EQ(plugins::CompareMBS(base, opaqueMask, 0), 0);
  EXPECT_NE(plugins::CompareMBS(base, otherPixel, 0), 0);
  EXPECT_NE(plugins::CompareMBS(base, otherSize, 0), 0);
  EXPECT_NE(plugins::CompareMBS(base, seeThrough, 0), 0);
  EXPECT_THROW(plugins::CompareMBS(base, nullptr, 0), platform::NilObjectException);
}

TEST(Graphics, DrawPictureThroughMaskAndScaled) {
  // A black picture whose mask is grey 119 covers white at (255 - 119) / 255.
  auto canvas = Filled(8, 8, RGB(255, 255, 255));
  auto black = Filled(4, 4, RGB(0, 0, 0));
  auto mg = black->Mask(true)->Graphics();
  mg->ForeColor = RGB(119, 119, 119);
  mg->FillRect(0, 0, 4, 4);
  mg->ForeColor = RGB(255, 255, 255);
  // Painted after the grey fill, so one corner of the mask becomes white; it lands on (2, 2) of
  // the canvas.
  mg->FillRect(0, 0, 1, 1);
  canvas->Graphics()->DrawPicture(black, 2, 2);
  auto s = canvas->RGBSurface();
  // White shows through at 119 / 255 and black adds nothing, which leaves 255 x 119 / 255 = 119.
  // One step either way allows for rounding.
  int level = platform::ColorRed(s->Pixel(3, 3));
  EXPECT_NEAR(level, 119, 1);
  EXPECT_EQ(s->Pixel(2, 2), RGB(255, 255, 255));  // white mask: transparent
  EXPECT_EQ(s->Pixel(1, 1), RGB(255, 255, 255));  // outside the drawn picture

  // 2 by 2 source doubled, without smoothing; drawing past the edge is clipped.
  auto src = Picture::New(2, 2);
  auto ss = src->RGBSurface();
  // Four different colours, so a swapped axis or a shifted sample would show. Doubled, source (1,
  // 0) fills x 2 to 3 and y 0 to 1.
  ss->SetPixel(0, 0, RGB(255, 0, 0));
  ss->SetPixel(1, 0, RGB(0, 255, 0));
  ss->SetPixel(0, 1, RGB(0, 0, 255));
  ss->SetPixel(1, 1, RGB(0, 0, 0));
  auto dst = Picture::New(4, 4);
  dst->Graphics()->DrawPicture(src, 0, 0, 4, 4);
  auto ds = dst->RGBSurface();
  EXPECT_EQ(ds->Pixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(ds->Pixel(2, 0), RGB(0, 255, 0));
  EXPECT_EQ(ds->Pixel(0, 3), RGB(0, 0, 255));
  EXPECT_EQ(ds->Pixel(3, 3), RGB(0, 0, 0));
  // A source rectangle at scale 1, partly outside the source: the rest keeps its content.
  auto cut = Filled(3, 3, RGB(9, 9, 9));
  // The first four numbers are the target, the last four the source. With the source starting at
  // (-1, -1), target (1, 1) takes source (0, 0), red, and (2, 2) takes (1, 1), black.
  cut->Graphics()->DrawPicture(src, 0, 0, 3, 3, -1, -1, 3, 3);
  EXPECT_EQ(cut->RGBSurface()->Pixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(cut->RGBSurface()->Pixel(2, 2), RGB(0, 0, 0));
  // Drawing a picture into itself reads the pixels from before the draw.
  src->Graphics()->DrawPicture(src, 1, 0);
  // The red of (0, 0) has moved one to the right. ss was fetched before the draw and still shows
  // the result.
  EXPECT_EQ(ss->Pixel(1, 0), RGB(255, 0, 0));

  // Rows whose mask is black and white only, and one with grey, at their own size both ways:
  // black takes the colour, white keeps the canvas, grey 119 covers at (255 - 119) / 255.
  auto shot = Filled(3, 3, RGB(200, 10, 10));
  auto sm = shot->Mask(true)->RGBSurface();
  // Row 0 stays wholly opaque, row 1 gets a hole in the middle, and row 2 gets one grey pixel at
  // its end, giving rows with and without partial cover.
  for (int x = 0; x < 3; ++x) sm->SetPixel(x, 1, x == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  sm->SetPixel(2, 2, RGB(119, 119, 119));
  // The long form at equal sizes must give the same pixels as the short form.
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    auto back = Filled(5, 5, RGB(0, 0, 250));
    if (scaled) {
      back->Graphics()->DrawPicture(shot, 1, 1, 3, 3, 0, 0, 3, 3);
    } else {
      back->Graphics()->DrawPicture(shot, 1, 1);
    }
    auto bs = back->RGBSurface();
    EXPECT_EQ(bs->Pixel(2, 1), RGB(200, 10, 10));
    EXPECT_EQ(bs->Pixel(2, 2), RGB(0, 0, 250));
    EXPECT_EQ(bs->Pixel(3, 2), RGB(200, 10, 10));
    EXPECT_EQ(bs->Pixel(1, 3), RGB(200, 10, 10));
    // Cover is 255 - 119 = 136. Red is 200 x 136 / 255 = 106; blue mixes both sides, (10 x 136 +
    // 250 x 119) / 255 = 122.
    EXPECT_NEAR(platform::ColorRed(bs->Pixel(3, 3)), 200 * 136 / 255, 1);
    EXPECT_NEAR(platform::ColorBlue(bs->Pixel(3, 3)), (10 * 136 + 250 * 119) / 255, 1);
    EXPECT_EQ(bs->Pixel(0, 0), RGB(0, 0, 250));
  }
  // The opacity alone, in the pen's colour: the same picture's opacity on white, and an unmasked
  // picture's rectangle.
  for (bool masked : {true, false}) {
    SCOPED_TRACE(masked);
    auto back = Filled(5, 5, RGB(255, 255, 255));
    auto g = back->Graphics();
    g->ForeColor = RGB(0, 0, 0);
    // The picture's own colours must not appear: shot is reddish, yet only the pen's black is laid
    // down, weighted by the mask. Without a mask the full 3 by 3 square is covered.
    g->DrawOpacity(masked ? shot : Filled(3, 3, RGB(9, 9, 9)), 1, 1);
    auto bs = back->RGBSurface();
    EXPECT_EQ(bs->Pixel(2, 1), RGB(0, 0, 0));
    EXPECT_EQ(bs->Pixel(2, 2), masked ? RGB(255, 255, 255) : RGB(0, 0, 0));
    EXPECT_EQ(bs->Pixel(1, 3), RGB(0, 0, 0));
    EXPECT_NEAR(platform::ColorRed(bs->Pixel(3, 3)), masked ? 119 : 0, 1);
    EXPECT_EQ(bs->Pixel(4, 4), RGB(255, 255, 255));
  }
  // A masked picture drawn into itself reads its pixels from before the draw, too.
  shot->RGBSurface()->SetPixel(0, 0, RGB(1, 2, 3));
  shot->Graphics()->DrawPicture(shot, 1, 0);
  EXPECT_EQ(shot->RGBSurface()->Pixel(1, 0), RGB(1, 2, 3));
  // An in-place copy from left to right would carry (1, 2, 3) on into this pixel; the old
  // neighbour's colour shows that the source was read first.
  EXPECT_EQ(shot->RGBSurface()->Pixel(2, 0), RGB(200, 10, 10));
  EXPECT_THROW(dst->Graphics()->DrawPicture(nullptr, 0, 0), platform::NilObjectException);
}

TEST(Graphics, ShapesAndText) {
  auto p = Filled(20, 20, RGB(255, 255, 255));
  auto g = p->Graphics();
  EXPECT_EQ(g->Width(), 20);
  g->ForeColor = RGB(255, 0, 0);
  // A 10 wide frame from 2 covers 2 to 11, so (11, 11) is its corner, (12, 12) lies outside and
  // (6, 6) is untouched inside.
  g->DrawRect(2, 2, 10, 10);
  g->ForeColor = RGB(0, 0, 255);
  g->DrawLine(0, 19, 19, 19);
  g->ForeColor = RGB(0, 128, 0);
  g->FillOval(14, 0, 6, 6);
  auto s = p->RGBSurface();
  EXPECT_EQ(s->Pixel(2, 5), RGB(255, 0, 0));    // left edge of the frame
  EXPECT_EQ(s->Pixel(11, 11), RGB(255, 0, 0));  // the frame lies inside the rectangle
  EXPECT_EQ(s->Pixel(12, 12), RGB(255, 255, 255));
  EXPECT_EQ(s->Pixel(6, 6), RGB(255, 255, 255));
  EXPECT_EQ(s->Pixel(10, 19), RGB(0, 0, 255));
  EXPECT_EQ(s->Pixel(17, 3), RGB(0, 128, 0));

  auto t = Filled(80, 30, RGB(255, 255, 255));
  auto tg = t->Graphics();
  tg->TextSize = 16;
  tg->ForeColor = RGB(0, 0, 0);
  EXPECT_GT(tg->StringWidth("Snap"), 0);
  EXPECT_GT(tg->TextHeight(), tg->TextAscent() * 0.5);
  tg->DrawString("Snap", 2, 20);
  auto ts = t->RGBSurface();
  // Counts each pixel that is not pure white, smoothed edges included. The low threshold keeps the
  // test independent of the font's exact shapes.
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) dark += ts->Pixel(x, y) != RGB(255, 255, 255);
  EXPECT_GT(dark, 10);
}

// Splitting a colour into hue, saturation and value and joining it again must give the same 8-bit
// colour, also for greys and black, which have no hue of their own.
TEST(Colors, HueSaturationValue) {
  for (Color c : {RGB(255, 0, 0), RGB(12, 200, 99), RGB(128, 128, 128), RGB(0, 0, 0), RGB(250, 240, 5)}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(platform::HSV(platform::ColorHue(c), platform::ColorSaturation(c), platform::ColorValue(c)), c);
  }
  // Hue runs from 0 to 1 for the full circle, so blue at 240 of 360 degrees is 2/3.
  EXPECT_NEAR(platform::ColorHue(RGB(0, 0, 255)), 2.0 / 3, 1e-9);
  // A value beyond 1 is held to 1: full brightness, hue and saturation kept.
  EXPECT_EQ(platform::HSV(0, 0.5, 2.0), RGB(255, 128, 128));
  EXPECT_EQ(platform::HSV(0, 0, 1.5), RGB(255, 255, 255));
}

// The name says nothing: a PNG called .txt counts as a picture, words called .png do not. The pipe
// and the link can be made only where no such name exists yet, so the folder has to start without
// them.
TEST(IsPictureFile, ByContentsNotName) {
  std::string dir = testsupport::ScratchDir("pictures-isfile");
  auto pic = Filled(3, 3, RGB(1, 2, 3));
  picturetest::WriteFile(dir + "/named.txt", platform::EncodePicture(*pic, platform::PictureFormat::PNG));
  picturetest::WriteFile(dir + "/named.png", "just words\n");
  picturetest::WriteFile(dir + "/doc.psd", platform::EncodePicture(*pic, platform::PictureFormat::PSD));
  picturetest::WriteFile(dir + "/empty.jpg", "");
  std::filesystem::create_directory(dir + "/folder.png");
  // Opening a pipe for reading normally waits for a writer, and there is none here. The code under
  // test must give its answer without waiting, or the test would hang.
  ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir + "/named.txt", dir + "/link");
  struct Case {
    const char* name;
    bool picture;
  };
  for (auto [name, picture] : std::vector<Case>{{"named.txt", true}, {"named.png", false},
                                                 {"doc.psd", true}, {"empty.jpg", false},
                                                 {"folder.png", false}, {"pipe.png", false},
                                                 {"link", true}, {"missing.png", false}}) {
    // The path form, the FolderItem form and the actual opening must agree for each entry,
    // including the missing file, which gives false and no exception.
    EXPECT_EQ(plugins::IsPictureFileMBS(dir + "/" + name), picture) << name;
    EXPECT_EQ(plugins::IsPictureFileMBS(std::make_shared<platform::FolderItem>(dir + "/" + name)), picture) << name;
    EXPECT_EQ(platform::OpenPictureFile(dir + "/" + name) != nullptr, picture) << name;
  }
  // A null item is simply not a picture, unlike CloneMBS and CompareMBS, which throw on null.
  EXPECT_FALSE(plugins::IsPictureFileMBS(platform::FolderItemPtr()));
}
