// The region editor on a window of its own (not shown): fitting, hit zones, drags, painting and
// the result pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/dialogs/trim_cc.h"
#include "platform/window.h"
#include "tests/plugins_pictures/fixtures.h"

using platform::Color;
using platform::PicturePtr;
using platform::RGB;

namespace {

class Editor : public ::testing::Test {
 protected:
  void Make(int w, int h) {
    win = std::make_unique<platform::Window>();
    win->SetBounds(40, 40, w, h);
    tcc = &win->Add<TrimCC>("tcc", 0, 0, w, h);
    tcc->pcv()->SetWidth(w);
    tcc->pcv()->SetHeight(h);
    tcc->OnUpdated = [this] { ++updates; };
  }
  void SetUp() override { Make(320, 320); }
  void Margins(int m) {
    tcc->SetmTLeft(m);
    tcc->SetmTTop(m);
    tcc->SetmTRight(m);
    tcc->SetmTBottom(m);
  }
  std::unique_ptr<platform::Window> win;
  TrimCC* tcc = nullptr;
  int updates = 0;
};

TEST_F(Editor, FitsTheTurnedPictureAndKnowsItsSizeAtOnce) {
  struct Case {
    int w, h;
    double ratio;
    int dw, dh;
  };
  const std::vector<Case> cases = {{300, 299, 1, 300, 299}, {300, 300, 1, 300, 300},
                                   {600, 300, 0.5, 300, 150}, {300, 600, 0.5, 150, 300},
                                   {301, 600, 0.5, 151, 300}, {1, 5000, 0.06, 1, 300},
                                   {302, 700, 300.0 / 700, 129, 300}};  // 129.4 wide shown as 129
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    updates = 0;
    tcc->SetPicture(picopstest::Noise(c.w, c.h, 1), 0);
    EXPECT_EQ(updates, 2);
    EXPECT_DOUBLE_EQ(tcc->mRr, c.ratio);
    EXPECT_EQ(tcc->mDsp->Width(), c.dw);
    EXPECT_EQ(tcc->mDsp->Height(), c.dh);
    // The result rectangle is the whole picture, never past it, before any paint.
    EXPECT_EQ(tcc->mDstW, c.w);
    EXPECT_EQ(tcc->mDstH, c.h);
  }
}

// A 300 x 200 picture shown at its size, margins 50: the rectangle runs from (60, 110) to (260, 210).
TEST_F(Editor, PressesFindTheirZone) {
  tcc->SetPicture(picopstest::Noise(300, 200, 2), 0);
  Margins(50);
  ASSERT_DOUBLE_EQ(tcc->mfl, 60);
  ASSERT_DOUBLE_EQ(tcc->mft, 110);
  struct Case {
    int x, y, zone;
  };
  const std::vector<Case> cases = {{55, 105, 1}, {265, 105, 2}, {55, 215, 3}, {265, 215, 4},
                                   {55, 160, 5}, {265, 160, 6}, {160, 105, 7}, {160, 215, 8},
                                   {100, 150, 9}, {160, 150, 9}, {60, 150, 0},  {50, 105, 0},
                                   {55, 130, 0}, {30, 30, 0},  {260, 150, 0}, {100, 105, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(tcc->pcv_MouseDown(c.x, c.y), c.zone != 0) << c.x << "," << c.y;
    EXPECT_EQ(tcc->mDnum, c.zone) << c.x << "," << c.y;
  }
}

TEST_F(Editor, DragsStopAtTheBoundsAndMovesKeepTheSize) {
  tcc->SetPicture(picopstest::Noise(300, 200, 3), 0);
  Margins(50);
  // Left side far right leaves one displayed pixel, far left gives margin 0.
  ASSERT_TRUE(tcc->pcv_MouseDown(55, 160));
  tcc->pcv_MouseDrag(2000, 160);
  EXPECT_EQ(tcc->mTLeft(), 300 - 50 - 1);
  tcc->pcv_MouseDrag(-2000, 160);
  EXPECT_EQ(tcc->mTLeft(), 0);
  updates = 0;
  tcc->pcv_MouseDrag(-2000, 160);  // the same place again
  EXPECT_EQ(updates, 0);
  tcc->SetmTLeft(-5);
  EXPECT_EQ(tcc->mTLeft(), 0);
  tcc->SetmTLeft(50);

  // A move stops at the border with its size, and comes back at once.
  ASSERT_TRUE(tcc->pcv_MouseDown(100, 150));
  tcc->pcv_MouseDrag(2100, 3150);
  EXPECT_EQ(tcc->mTLeft(), 100);
  EXPECT_EQ(tcc->mTRight(), 0);
  EXPECT_EQ(tcc->mTTop(), 100);
  EXPECT_EQ(tcc->mTBottom(), 0);
  tcc->pcv_MouseDrag(2090, 3145);
  EXPECT_EQ(tcc->mTLeft(), 90);
  EXPECT_EQ(tcc->mTRight(), 10);
  EXPECT_EQ(tcc->mTTop(), 95);
  EXPECT_EQ(tcc->mTBottom(), 5);

  // A corner drag changes two margins and raises updated twice.
  ASSERT_TRUE(tcc->pcv_MouseDown(int(tcc->mfl) - 5, int(tcc->mft) - 5));
  EXPECT_EQ(tcc->mDnum, 1);
  updates = 0;
  tcc->pcv_MouseDrag(int(tcc->mfl) - 5 + 7, int(tcc->mft) - 5 + 3);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(tcc->mTLeft(), 97);
  EXPECT_EQ(tcc->mTTop(), 98);
  EXPECT_FALSE(tcc->pcv_MouseDown(5, 5));
}

TEST_F(Editor, TrimsTheRectangleAtFullSize) {
  Make(480, 320);
  PicturePtr src = picopstest::Noise(1200, 800, 4);
  tcc->SetPicture(src, 0);
  EXPECT_EQ(tcc->GetPicture(), tcc->mOrg);  // nothing to trim: the stored copy
  EXPECT_EQ(tcc->mDsp->Width(), 450);
  // The top-left handle dragged by (+60, +40).
  ASSERT_TRUE(tcc->pcv_MouseDown(int(tcc->mfl) - 5, int(tcc->mft) - 5));
  tcc->pcv_MouseDrag(int(tcc->mfl) - 5 + 60, int(tcc->mft) - 5 + 40);
  EXPECT_EQ(tcc->mDstL, 160);
  EXPECT_EQ(tcc->mDstT, 106);
  EXPECT_EQ(tcc->mDstW, 1040);
  EXPECT_EQ(tcc->mDstH, 693);
  PicturePtr out = tcc->GetPicture();
  ASSERT_TRUE(out);
  ASSERT_EQ(out->Width(), 1040);
  ASSERT_EQ(out->Height(), 693);
  auto a = out->RGBSurface(), b = src->RGBSurface();
  long differing = 0;
  for (int y = 0; y < 693; ++y)
    for (int x = 0; x < 1040; ++x) differing += a->Pixel(x, y) != b->Pixel(x + 160, y + 106);
  EXPECT_EQ(differing, 0);
  // Margins that leave nothing give no picture.
  tcc->SetmTLeft(1000);
  EXPECT_EQ(tcc->GetPicture(), nullptr);

  // Turned a quarter with no margins, where the turned picture is shown a fraction narrower than
  // the ratio gives (333.3 pixels as 333): every pixel of the turn is in the result.
  Margins(0);
  tcc->SetPicture(picopstest::Noise(324, 360, 5), 90);
  ASSERT_EQ(tcc->mDst->Width(), 360);
  EXPECT_EQ(tcc->mDsp->Width(), 333);
  out = tcc->GetPicture();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 360);
  EXPECT_EQ(out->Height(), 324);
  EXPECT_TRUE(out->SamePixels(*tcc->mDst));
}

TEST_F(Editor, PaintsShadeHandlesAndThePictureInside) {
  auto flat = platform::Picture::New(300, 200);
  {
    auto g = flat->Graphics();
    g->ForeColor = RGB(200, 100, 50);
    g->FillRect(0, 0, 300, 200);
  }
  tcc->SetPicture(flat, 0);
  struct Case {
    int width;  // of the rectangle
    bool middles;
  };
  for (const Case& c : std::vector<Case>{{30, false}, {40, true}}) {
    SCOPED_TRACE(c.width);
    tcc->SetmTLeft(100);
    tcc->SetmTRight(300 - 100 - c.width);
    tcc->SetmTTop(0);
    tcc->SetmTBottom(0);
    auto canvas = platform::Picture::New(320, 320);
    tcc->DrawPic(*canvas->Graphics());
    auto s = canvas->RGBSurface();
    // Rectangle (110, 60) to (110 + width, 260).
    EXPECT_EQ(s->Pixel(115, 150), RGB(200, 100, 50));
    const Color shaded = s->Pixel(50, 150);
    EXPECT_NEAR(platform::ColorRed(shaded), 200 * 119 / 255.0, 1);
    EXPECT_NEAR(platform::ColorGreen(shaded), 100 * 119 / 255.0, 1);
    EXPECT_NEAR(platform::ColorBlue(shaded), 50 * 119 / 255.0, 1);
    EXPECT_EQ(s->Pixel(3, 3), RGB(255 * 119 / 255, 255 * 119 / 255, 255 * 119 / 255));  // the free border too
    EXPECT_EQ(s->Pixel(105, 55), RGB(255, 255, 0));
    EXPECT_EQ(s->Pixel(110 + c.width + 5, 265), RGB(255, 255, 0));
    EXPECT_EQ(s->Pixel(110 + (c.width - 10) / 2 + 5, 55) == RGB(255, 255, 0), c.middles);
  }
}

// Cells are flat and start at the picture's corner; outside the rectangle nothing changes.
TEST(Mosaic, FlatCellsOnlyInTheRectangle) {
  struct Case {
    int w, cell, left, top, width, height;
    std::vector<int> runs;  // the widths the cells of a row may have
  };
  const std::vector<Case> cases = {{100, 10, 0, 0, 100, 100, {10}},   {103, 10, 0, 0, 103, 100, {10, 11}},
                                   {100, 4, 0, 0, 50, 100, {4}},      {100, 1, -5, -5, 100, 100, {2}},
                                   {100, 0, 20, 30, 40, 20, {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " cell " << c.cell);
    PicturePtr src = picopstest::Noise(c.w, 100, 5);
    PicturePtr before = src->Clone();
    PicturePtr out = TrimCC::CreateMosaicPic(src, c.cell, c.left, c.top, c.width, c.height);
    ASSERT_TRUE(src->SamePixels(*before));
    auto s = out->RGBSurface(), o = src->RGBSurface();
    const int l = std::max(c.left, 0), t = std::max(c.top, 0);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside = x >= l && x < l + c.width && y >= t && y < t + c.height;
        if (!inside) {
          ASSERT_EQ(s->Pixel(x, y), o->Pixel(x, y)) << x << "," << y;
        }
      }
    // Runs of one colour along a row inside the rectangle, whole runs only (not cut by it).
    const int y = t;
    int start = l;
    for (int x = l + 1; x <= l + c.width; ++x) {
      if (x < l + c.width && s->Pixel(x, y) == s->Pixel(start, y)) continue;
      const bool cut = start == l || x == l + c.width;
      if (!cut || (l == 0 && c.width == c.w)) {
        EXPECT_NE(std::find(c.runs.begin(), c.runs.end(), x - start), c.runs.end()) << "run at " << start;
      }
      start = x;
    }
    // Down the columns too: with cells that divide the picture, every pixel is its cell's corner.
    if (c.w % std::max(2, c.cell) == 0 && c.left == 0 && c.width == c.w) {
      const int k = std::max(2, c.cell);
      for (int yy = 0; yy < 100; ++yy)
        for (int x = 0; x < c.w; ++x) ASSERT_EQ(s->Pixel(x, yy), s->Pixel(x - x % k, yy - yy % k)) << x << "," << yy;
    }
  }
}

}  // namespace
