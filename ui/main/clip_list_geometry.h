#pragma once
// The clip list's fixed geometry: where a row's button is, where a picture's thumbnail goes in
// its row, and the scroll indicator's size and place.
#include "platform/picture.h"

namespace clip_list {

// Presses from this x on are left to the list (the column of row buttons).
inline constexpr int kButtonColumnX = 196;
// The row button is drawn here in its cell; a click counts on it in x 200..223, y 22..45.
inline constexpr int kButtonX = 199, kButtonY = 21;
inline bool InButtonSquare(int x, int y) { return x >= 200 && x <= 223 && y >= 22 && y <= 45; }
// The group badge.
inline constexpr int kBadgeX = 12, kBadgeY = 46;
// The indicator's top while it is out of sight.
inline constexpr int kIndicatorHidden = 10000;

// A picture's thumbnail in a cell of width by height: the picture (width pw, height ph) is
// narrowed to the box's width when wider (never widened), and a picture taller than the box shows
// its middle band. The thumbnail's pixel (x, y) is the scaled picture's pixel (x, y + sourceTop)
// of a picture scaledWidth by scaledHeight.
struct Thumb {
  int x = 0, y = 0;           // where it is drawn in the cell
  int width = 0, height = 0;  // drawn size
  int scaledWidth = 0, scaledHeight = 0;
  int sourceTop = 0;
};
Thumb ThumbFor(int cellWidth, int cellHeight, int pw, int ph);

// The indicator for a list whose visible part is `visible` high, with rows of rowHeight, count
// rows and the first visible row at position. Out of sight (shown false) while all rows fit.
struct Indicator {
  bool shown = false;
  int height = 0;
  int offset = 0;  // its top below the list's top
};
Indicator IndicatorFor(int visible, int rowHeight, int count, int position);
// The indicator's picture: a dark bar with rounded ends that lets the list show through.
platform::PicturePtr IndicatorPicture(int width, int height);

}  // namespace clip_list
