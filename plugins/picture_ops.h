#pragma once
// The plug-in pack's picture operations on our Picture: quarter turns, mirrors, grey, colour
// matrices, three-tap convolutions, scaling and cutting. Each returns a new picture and leaves its
// source unchanged. Channel values are computed in real numbers, rounded to the nearest whole value
// and clamped to 0..255. A nil source throws NilObjectException.
//
// Masks: a picture's transparency is its own separate mask (see platform/picture.h). The turns and
// mirrors move the source's mask with the pixels and the grey conversion keeps a copy of it, so a
// mask handed through the same operation on its own comes out the same; the colour matrix and the
// convolution give pictures without a mask (callers keep the mask apart and write it again).
#include <array>
#include <cstdint>

#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// Quarter turns. The names count counter-clockwise as seen on the screen: Rotate90MBS turns a
// quarter counter-clockwise, Rotate270MBS a quarter clockwise. Width and height swap.
PicturePtr Rotate90MBS(const PicturePtr& picture);
PicturePtr Rotate180MBS(const PicturePtr& picture);
PicturePtr Rotate270MBS(const PicturePtr& picture);

// Mirrors: HMirrorMBS left to right, VMirrorMBS top to bottom.
PicturePtr HMirrorMBS(const PicturePtr& picture);
PicturePtr VMirrorMBS(const PicturePtr& picture);

// Grey: mode 0 weighs red, green and blue 0.299, 0.587 and 0.114. Other modes throw
// UnsupportedFormatException.
PicturePtr GrayScaleMBS(const PicturePtr& picture, int mode = 0);

// The source's pixels from (x, y) on, width by height, 32 bits deep: composited through the
// source's mask over white, with no mask of its own; the part beyond the source is white. nullptr
// for a nil source, a negative x or y, a width or height below 1, or a size past the platform's
// decode pixel budget (checked before anything is allocated).
PicturePtr TrimMBS(const PicturePtr& picture, int x, int y, int width, int height);

// The picture scaled to exactly width by height (nearest pixel without anti-aliasing, smoothed
// with it); its mask scaled the same way. yieldTicks is accepted for the call's sake. nullptr when
// a side is below 1 or the size is past the platform's decode pixel budget (nothing allocated).
PicturePtr ScaleMBS(const PicturePtr& picture, int width, int height, bool antiAlias = false,
                    int yieldTicks = 0);

// ScaleMBS(TrimMBS(picture, x, y, width, height), toWidth, toHeight) without anti-aliasing, the
// same pixels, made from the source pixels the scaled picture shows (no cut of the whole part).
PicturePtr TrimScaledMBS(const PicturePtr& picture, int x, int y, int width, int height, int toWidth,
                         int toHeight);

// True when width by height is a picture size the operations above make: both sides at least 1,
// within the platform's side limit and within its decode pixel budget.
bool PictureSizeAllowedMBS(std::int64_t width, std::int64_t height);

// A colour matrix: output channel y (0 red, 1 green, 2 blue) is the sum over input channels x
// (0..2) of Matrix(x, y) times the input, plus the offset Matrix(y, 3). Entries with x = 3 are
// accepted and not used. All entries start at 0. Matrix outside 0..3 throws OutOfBoundsException.
class PictureMatrix3DMBS {
 public:
  double& Matrix(int x, int y);
  double Matrix(int x, int y) const;

  PicturePtr SourcePicture;
  PicturePtr DestinationPicture;  // set by Run: a new picture of the source's size, no mask

  // True when it ran; false (nothing set) without a source picture.
  bool Run();

 private:
  std::array<double, 16> mMatrix{};
};

// A separable convolution of three taps each way (tap 0 the left or upper neighbour, 1 the pixel
// itself, 2 the right or lower neighbour); pixels beyond the border repeat the edge. Channels is a
// bit set (1 red, 2 green, 4 blue; 7 all three); channels left out keep the source's values.
class PictureConvolutionMBS {
 public:
  double& HorizontalTap(int index);  // index 0..2, else OutOfBoundsException
  double& VerticalTap(int index);
  int TapCount = 3;  // only 3 is supported: Run fails for any other count

  PicturePtr SourcePicture;
  PicturePtr DestinationPicture;  // set by Run: a new picture of the source's size, no mask

  // True when it ran; false (nothing set) without a source or for an unsupported tap count.
  bool Run(int channels = 7);

 private:
  std::array<double, 3> mHorizontal{0, 1, 0};
  std::array<double, 3> mVertical{0, 1, 0};
};

}  // namespace plugins
