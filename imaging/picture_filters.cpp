// The picture operations that run at once: colour matrices, three-tap convolutions and despeckle.
#include "imaging/processing_module.h"
#include "platform/exceptions.h"
#include "plugins/gm_image.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"

namespace ProcessingModule {

namespace {

using Rows = double[3][4];  // [output channel][red, green, blue, offset]

// Fills the plugin's matrix from the row table. Each output channel is the weighted sum of the
// source's red, green and blue plus the offset in column 3, so the row {-1, 0, 0, 255} turns red
// 200 into 55.
PicturePtr RunMatrix(const PicturePtr& picture, const Rows& rows) {
  plugins::PictureMatrix3DMBS m;
  // Matrix(x, y): x the input channel, y the output channel; the offset of output y is Matrix(y, 3).
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) m.Matrix(x, y) = rows[y][x];
    m.Matrix(y, 3) = rows[y][3];
  }
  m.SourcePicture = platform::Need(picture);
  m.Run();
  return m.DestinationPicture;
}

// Uses the same three taps across and down, so a filter acts alike in both directions. Both
// callers pass taps that sum to 1, which keeps flat areas at their brightness; over the values
// 100, 100, 200 the blur taps give 25 + 50 + 50 = 125 in the middle and the sharpen taps -25 + 150
// - 50 = 75.
PicturePtr RunConvolution(const PicturePtr& picture, double t0, double t1, double t2) {
  plugins::PictureConvolutionMBS c;
  c.HorizontalTap(0) = t0;
  c.HorizontalTap(1) = t1;
  c.HorizontalTap(2) = t2;
  c.VerticalTap(0) = t0;
  c.VerticalTap(1) = t1;
  c.VerticalTap(2) = t2;
  c.TapCount = 3;
  c.SourcePicture = platform::Need(picture);
  c.Run(7);
  return c.DestinationPicture;
}

}  // namespace

PicturePtr DoTransSepia(const PicturePtr& picture) {
  // The luminance 0.3 R + 0.59 G + 0.11 B scaled by the sepia colour (242, 173, 95) over 255.
  const double tone[3] = {242, 173, 95};
  Rows rows{};
  // The three weights sum to 1 before the tint, so white comes out as (242, 173, 95), and black
  // stays black because the offsets are left at zero.
  for (int y = 0; y < 3; ++y) {
    rows[y][0] = 0.3 * tone[y] / 255;
    rows[y][1] = 0.59 * tone[y] / 255;
    rows[y][2] = 0.11 * tone[y] / 255;
  }
  return RunMatrix(picture, rows);
}

PicturePtr DoTransInvert(const PicturePtr& picture) {
  const Rows rows = {{-1, 0, 0, 255}, {0, -1, 0, 255}, {0, 0, -1, 255}};
  return RunMatrix(picture, rows);
}

PicturePtr DoTransComponent(const PicturePtr& picture) {
  const Rows rows = {{0.5, -0.42, -0.08, 0}, {0.3, 0.59, 0.11, 128}, {-0.17, -0.33, 0.5, 128}};
  return RunMatrix(picture, rows);
}

PicturePtr DoTransIdentiity(const PicturePtr& picture) {
  const Rows rows = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  return RunMatrix(picture, rows);
}

PicturePtr DoTransBlur(const PicturePtr& picture) { return RunConvolution(picture, 0.25, 0.5, 0.25); }

PicturePtr DoTransSharpen(const PicturePtr& picture) { return RunConvolution(picture, -0.25, 1.5, -0.25); }

PicturePtr DoTransDespeckle(const PicturePtr& picture) {
  platform::Need(picture);
  plugins::GMGeometryMBS geometry(picture->Width(), picture->Height(), 0, 0, false, false);
  plugins::GMColorRGBMBS white("White");
  plugins::GMImageMBS image(geometry, white);
  image.modifyImage();
  image.type(plugins::kGMTrueColorType);
  image.SetPicture(plugins::CloneMBS(picture), 0, 0);
  image.despeckle();
  // The size is read back after the filter has run, so the copy covers the geometry the image then
  // has.
  const plugins::GMGeometryMBS size = image.size();
  return image.CopyPicture(0, 0, size.width(), size.height());
}

}  // namespace ProcessingModule
