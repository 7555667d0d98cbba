// The picture view in a window of its own: fit, zoom steps, bars, wheel, pointer mapping, the
// channel view and what the display image holds.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/pic_cc.h"
#include "platform/numbers.h"
#include "platform/window.h"
#include "tests/imaging/imaging_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using imagingtest::MakePicture;
using imagingtest::PixelAt;
using platform::Color;
using platform::PicturePtr;

PicturePtr Solid(int w, int h, Color c) { return MakePicture(w, h, std::vector<Color>(std::size_t(w) * h, c)); }

// The checkerboard's colour at a canvas point: #CCCCCC squares at (32i, 32j) and (32i+16, 32j+16).
Color Board(int x, int y) { return ((x / 16) % 2) == ((y / 16) % 2) ? 0xCCCCCC : 0xDDDDDD; }

// A view of 415 by 415 (a 400 by 400 canvas) on a shown window.
class View : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<platform::Window>();
    win->SetBounds(40, 40, 415, 415);
    pcc = &win->Add<PicCC>("pcc", 0, 0, 415, 415);
    windowtest::ShowAndWait(*win);
  }
  std::unique_ptr<platform::Window> win;
  PicCC* pcc = nullptr;
};

TEST_F(View, AFreshViewPaintsGreyWithBothBarsAtZero) {
  EXPECT_EQ(pcc->CanvasWidth(), 400);
  EXPECT_EQ(pcc->CanvasHeight(), 400);
  auto target = Solid(20, 20, 0x123456);
  pcc->DrawPicture(*target->Graphics());
  EXPECT_EQ(PixelAt(target, 10, 10), 0xAAAAAAu);
  EXPECT_EQ(pcc->vb->Maximum(), 0);
  EXPECT_EQ(pcc->hb->Maximum(), 0);
  EXPECT_EQ(pcc->mDic, nullptr);
  EXPECT_EQ(pcc->mRatioList.size(), 14u);
}

TEST_F(View, FitChoosesTheFirstRatioThatFitsOrActualSize) {
  struct Case {
    int w, h;
    double ratio, left, top;
  };
  const Case cases[] = {
      {800, 600, 0.5, 0, -50},  {400, 400, 1, 0, 0},    {100, 50, 1, -150, -175},
      {6000, 100, 0.0625, -12.5, -196.875}, {8000, 100, 1, 0, -150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    pcc->SetPictureFit(Solid(c.w, c.h, 0x336699), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(pcc->Ratio(), c.ratio);
    EXPECT_DOUBLE_EQ(pcc->mLeft, c.left);
    EXPECT_DOUBLE_EQ(pcc->mTop, c.top);
    EXPECT_EQ(pcc->hb->Maximum(), std::max(0, int(c.w * c.ratio - 400)));
  }
  // The centred 100 by 50 picture lands at (150, 175) over the board.
  pcc->SetPictureFit(Solid(100, 50, 0xFF0000), nullptr, nullptr);
  EXPECT_EQ(PixelAt(pcc->mDic, 150, 175), 0xFF0000u);
  EXPECT_EQ(PixelAt(pcc->mDic, 249, 224), 0xFF0000u);
  for (auto [x, y] : {std::pair{149, 175}, {250, 224}, {0, 0}, {16, 0}, {16, 16}, {399, 399}})
    EXPECT_EQ(PixelAt(pcc->mDic, x, y), Board(x, y)) << x << "," << y;
}

TEST_F(View, BackgroundKindsGiveTheBoardAPlainColourOrNothing) {
  pcc->SetPicture(Solid(10, 10, 0x000000), nullptr, nullptr);
  const std::pair<int, Color> kinds[] = {{0, 0xDDDDDD}, {1, 0xCCCCCC}, {2, 0xFCFCD8}, {7, 0xFFFFFF}, {0, 0xDDDDDD}};
  for (auto [kind, at16] : kinds) {
    pcc->mBackType = kind;
    pcc->ResizePicture();
    EXPECT_EQ(PixelAt(pcc->mDic, 16, 0), at16) << kind;
  }
}

TEST_F(View, ZoomStepsAlongTheTable) {
  pcc->SetPicture(Solid(300, 200, 0x00FF00), nullptr, nullptr);
  struct Step {
    const char* action;
    double want;
  };
  const Step steps[] = {{"1", 1},          {"Zoom In", 1.2},   {"Zoom In", 1.5},  {"100%", 1},
                        {"Zoom Out", 0.667}, {"Zoom Out", 0.5}, {"33.3%", 0.333}, {"Zoom In", 0.5},
                        {"400%", 4},       {"Zoom In", 4},     {"6.25%", 0.0625}, {"Zoom Out", 0.0625},
                        {"0.7", 0.7},      {"Zoom In", 0.7},   {"Zoom Out", 0.7}, {"8.33%", 0.0833}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    if (std::isdigit(static_cast<unsigned char>(s.action[0])) && !std::string(s.action).ends_with("%"))
      pcc->SetRatio(std::stod(s.action));
    else
      EXPECT_TRUE(pcc->ZoomMenuAction(s.action));
    EXPECT_DOUBLE_EQ(pcc->Ratio(), s.want);
    EXPECT_DOUBLE_EQ(pcc->mWidth, 300 * s.want);  // the drawn size follows
  }
  EXPECT_FALSE(pcc->ZoomMenuAction("Up %"));
}

TEST_F(View, PointerMapsToPictureCoordinatesWithInclusiveBounds) {
  pcc->SetPicture(Solid(200, 100, 0x808080), nullptr, nullptr);
  const std::pair<int, double> centred[] = {{99, -1}, {100, 0}, {299, 199}, {300, 200}, {301, -1}};
  for (auto [x, want] : centred) EXPECT_DOUBLE_EQ(pcc->GetMousePosX(x), want) << x;
  pcc->SetPicture(Solid(1000, 100, 0x808080), nullptr, nullptr);
  pcc->SetRatio(2);
  pcc->hb->SetValue(50);
  EXPECT_DOUBLE_EQ(pcc->mLeft, 50);
  EXPECT_DOUBLE_EQ(pcc->GetMousePosX(0), 25);
  EXPECT_DOUBLE_EQ(pcc->GetMousePosX(10), 30);
  EXPECT_DOUBLE_EQ(pcc->GetMousePosX(400), 225);
  EXPECT_DOUBLE_EQ(pcc->GetMousePosY(99), -1);
  EXPECT_DOUBLE_EQ(pcc->GetMousePosY(100), 0);
  // Pointer moves report the picture pixel, the position rounded to the nearest whole number, and
  // its colour, never a read outside the picture.
  std::vector<std::pair<int, Color>> seen;
  pcc->SetPicture(MakePicture(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}), nullptr, nullptr);
  pcc->SetRatio(1);
  pcc->OnMousePosition = [&](int x, int y, Color c) { seen.push_back({x + 10 * y, c}); };
  pcc->MouseMove(200, 200);  // centred at 199: picture (1, 1)
  pcc->MouseMove(201, 200);  // the right edge: column 2, no pixel there
  pcc->MouseMove(10, 10);    // outside
  pcc->SetRatio(4);          // drawn at 196: canvas 201 is picture 1.25, pixel 1
  pcc->MouseMove(201, 197);  // and canvas 197 is 0.25, row 0
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<int, Color>{11, 0xAABBCC}));
  EXPECT_EQ(seen[1], (std::pair<int, Color>{12, 0}));
  EXPECT_EQ(seen[2], (std::pair<int, Color>{-11, 0}));
  EXPECT_EQ(seen[3], (std::pair<int, Color>{1, 0x445566}));
}

TEST_F(View, WheelClampsToTheBarsAndScrollsTheDisplay) {
  // 500 high at ratio 1 on 400: the vertical bar runs 0 to 100.
  auto pic = MakePicture(300, 500, std::vector<Color>(300 * 500, 0x0000FF));
  pic->RGBSurface()->SetPixel(0, 100, 0xFF0000);
  pcc->SetPicture(pic, nullptr, nullptr);
  ASSERT_EQ(pcc->vb->Maximum(), 100);
  auto before = pcc->mDic;
  EXPECT_TRUE(pcc->MouseWheel(0, 0, 0, 0));
  EXPECT_EQ(pcc->mDic, before);  // no delta, no re-layout
  struct Case {
    int start, delta, want;
  };
  for (const Case& c : {Case{98, 5, 100}, Case{3, -5, 0}, Case{10, 40, 50}}) {
    pcc->vb->SetValue(c.start);
    EXPECT_TRUE(pcc->MouseWheel(0, 0, 0, c.delta));
    EXPECT_EQ(pcc->vb->Value(), c.want);
    EXPECT_DOUBLE_EQ(pcc->mTop, c.want);
  }
  // At 50 the red pixel of row 100 shows at canvas row 50 (left edge at 50: centred horizontally).
  EXPECT_EQ(PixelAt(pcc->mDic, 50, 50), 0xFF0000u);
  EXPECT_FALSE(pcc->mScrollSetting);
}

TEST_F(View, BarsStayWithChangeOrgPictureAndGoBackWithSetPicture) {
  pcc->SetPicture(Solid(1000, 1000, 0x101010), nullptr, nullptr);
  pcc->SetRatio(2);
  pcc->hb->SetValue(300);
  pcc->vb->SetValue(200);
  pcc->ChangeOrgPicture(Solid(1000, 1000, 0x202020));
  EXPECT_EQ(pcc->hb->Value(), 300);
  EXPECT_EQ(pcc->vb->Value(), 200);
  EXPECT_DOUBLE_EQ(pcc->Ratio(), 2);
  EXPECT_EQ(PixelAt(pcc->mDic, 0, 0), 0x202020u);
  // Zooming out keeps the offsets within the new maxima.
  pcc->SetRatio(0.5);
  EXPECT_EQ(pcc->hb->Maximum(), 100);
  EXPECT_LE(pcc->hb->Value(), 100);
  pcc->SetRatio(2);
  pcc->hb->SetValue(300);
  pcc->SetPicture(Solid(1000, 1000, 0x303030), nullptr, nullptr);
  EXPECT_EQ(pcc->hb->Value(), 0);
  EXPECT_EQ(pcc->vb->Value(), 0);
  EXPECT_DOUBLE_EQ(pcc->Ratio(), 2);
  // A nil picture shows the board alone, then reads as an 8 by 8 picture.
  pcc->SetPicture(nullptr, nullptr, nullptr);
  EXPECT_EQ(pcc->OrgWidth(), 8);
  EXPECT_EQ(PixelAt(pcc->mDic, 200, 200), Board(200, 200));
}

TEST_F(View, ChannelViewKeepsTransparency) {
  auto pic = MakePicture(2, 1, {0xC86432, 0x204080});
  auto mask = MakePicture(2, 1, {0xFFFFFF, 0x000000});  // left pixel transparent
  pcc->SetPicture(pic, nullptr, mask);
  struct Case {
    bool r, g, b, grey;
    Color want;  // the opaque pixel (0x20, 0x40, 0x80)
  };
  const Case cases[] = {
      {false, false, false, false, 0x000000},
      {true, false, false, true, 0x202020},
      {true, true, false, true, platform::RGB(int(0x20 * 0.30 + 0x40 * 0.59), int(0x20 * 0.30 + 0x40 * 0.59),
                                              int(0x20 * 0.30 + 0x40 * 0.59))},
      {true, false, true, false, 0x200080},
      {true, true, true, false, 0x204080},
  };
  for (const Case& c : cases) {
    pcc->ChangeColor(c.r, c.g, c.b, c.grey);
    EXPECT_EQ(PixelAt(pcc->mPic, 1, 0), c.want);
    ASSERT_TRUE(pcc->mPic->HasMask());
    EXPECT_EQ(PixelAt(pcc->mPic->Mask(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pcc->mPic->Mask(), 1, 0), 0x000000u);
    // On the display the transparent pixel shows the board.
    EXPECT_EQ(PixelAt(pcc->mDic, 199, 199), Board(199, 199));
  }
  EXPECT_EQ(PixelAt(pic, 1, 0), 0x204080u);  // the source is never changed
}

TEST_F(View, PickUpCopiesASquareAtScaleOne) {
  std::vector<Color> colours;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) colours.push_back(platform::RGB(x * 10, y * 10, 7));
  pcc->SetPicture(MakePicture(20, 20, colours), nullptr, nullptr);
  auto cut = pcc->PickUpPicture(0, 0, 10);
  ASSERT_EQ(cut->Width(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const Color want = x >= 5 && y >= 5 ? platform::RGB((x - 5) * 10, (y - 5) * 10, 7) : 0xFFFFFF;
      ASSERT_EQ(PixelAt(cut, x, y), want) << x << "," << y;
    }
}

// On a large masked picture at any ratio, the display holds the visible part exactly as Qt draws
// the whole picture scaled over the board (the view composes and draws less than that), in the
// canvas of 400 by 400 and in one large enough to be drawn in bands of rows.
TEST_F(View, DisplayEqualsTheWholePictureDrawnScaled) {
  const int w = 1200, h = 900;
  std::vector<Color> colours, levels;
  QImage whole(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Color c = platform::RGB(x % 251, y % 241, (x + y) % 13 * 19);
      const bool clear = (x / 7 + y / 5) % 3 == 0;
      colours.push_back(c);
      levels.push_back(clear ? 0xFFFFFF : 0x000000);
      whole.setPixel(x, y, (clear ? 0u : 0xFF000000u) | c);
    }
  pcc->SetPicture(MakePicture(w, h, colours), nullptr, MakePicture(w, h, levels));
  for (int side : {415, 815}) {
    win->SetBounds(40, 40, side, side);
    pcc->SetWidth(side);
    pcc->SetHeight(side);
    const int cw = pcc->CanvasWidth(), ch = pcc->CanvasHeight();
    for (double ratio : {4.0, 2.0, 1.0, 0.667, 0.5, 0.25, 0.0625}) {
      SCOPED_TRACE(::testing::Message() << "canvas " << cw << "x" << ch << " ratio " << ratio);
      // The last display image held elsewhere: the view makes a new one.
      const PicturePtr held = ratio == 2.0 || ratio == 0.5 ? pcc->mDic : nullptr;
      pcc->SetRatio(ratio);
      if (held) {
        EXPECT_NE(pcc->mDic, held);
      }
      if (pcc->hb->Maximum() > 0) pcc->hb->SetValue(333 % pcc->hb->Maximum());
      if (pcc->vb->Maximum() > 0) pcc->vb->SetValue(777 % pcc->vb->Maximum());
      QImage want(cw, ch, QImage::Format_RGB32);
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) want.setPixel(x, y, 0xFF000000u | Board(x, y));
      {
        QPainter p(&want);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Positions and sizes become whole numbers by the platform's rounding.
        p.drawImage(QRect(platform::RealToInt32(-pcc->mLeft), platform::RealToInt32(-pcc->mTop),
                          platform::RealToInt32(pcc->mWidth), platform::RealToInt32(pcc->mHeight)),
                    whole, whole.rect());
      }
      ASSERT_EQ(pcc->mDic->Width(), cw);
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
          ASSERT_EQ(PixelAt(pcc->mDic, x, y), want.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    }
  }
}

}  // namespace
