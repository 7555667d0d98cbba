#include "platform/png_decoder.h"

#include <QImage>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/picture_qt.h"

namespace platform {

namespace {

// The reader's state. Everything that must outlive an error jump lives here, in one object the
// jump leaves as it was.
struct Reading {
  std::int64_t maxPixels = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  PicturePtr picture;
  std::vector<png_bytep> rows;
  bool alpha = false, ended = false;
  ~Reading() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

Reading& Of(png_structp png) { return *static_cast<Reading*>(png_get_progressive_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

// The header is read: the transforms to 32-bit B, G, R, A rows, and the picture they go into.
void OnHeader(png_structp png, png_infop info) {
  Reading& r = Of(png);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
  if (w < 1 || h < 1 || std::int64_t(w) * h > r.maxPixels || std::int64_t(w) * h > kMaxPictureArea)
    png_error(png, "picture too large");
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  r.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (colourType == PNG_COLOR_TYPE_PALETTE && trns) {
    // A palette whose transparency leaves every entry opaque gives an opaque picture.
    png_bytep levels = nullptr;
    int count = 0;
    png_get_tRNS(png, info, &levels, &count, nullptr);
    r.alpha = false;
    for (int i = 0; i < count && levels; ++i) r.alpha = r.alpha || levels[i] < 255;
  }
  png_set_expand(png);  // palette to colours, grey below 8 bits to 8, transparency to alpha
  if (depth == 16) png_set_scale_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != png_size_t(w) * 4) png_error(png, "unexpected row size");
  // Every pixel is written by the rows (by the passes of an interlaced file together): the
  // picture's memory is not filled first. No object of this frame may be alive at an error jump.
  bool made = false;
  try {
    r.picture = Picture::New(1, 1, 32);
    r.picture->data().image = QImage(int(w), int(h), QImage::Format_RGB32);
    made = !r.picture->data().image.isNull();
  } catch (const std::exception&) {
  }
  if (!made) png_error(png, "no memory for the picture");
  QImage& image = r.picture->data().image;
  r.rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = image.scanLine(int(y));
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  Reading& r = Of(png);
  if (row && number < r.rows.size()) png_progressive_combine_row(png, r.rows[number], row);
}

void OnEnd(png_structp png, png_infop) { Of(png).ended = true; }

// Feeds the bytes to the reader, which calls back as it goes; false on any error. The reader fed
// this way stops inflating the image data once the picture is whole, however much more the
// stream would give.
bool Feed(Reading& r, std::string_view bytes) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_progressive_read_fn(r.png, &r, OnHeader, OnRow, OnEnd);
  png_set_user_limits(r.png, kMaxPictureSide, kMaxPictureSide);
  // Every chunk but the header, palette, transparency, image data and end is passed over unread.
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_process_data(r.png, r.info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data())), bytes.size());
  return r.ended && r.picture;
}

}  // namespace

PicturePtr DecodePng(std::string_view bytes, std::int64_t maxPixels) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return nullptr;
  auto r = std::make_unique<Reading>();
  r->maxPixels = maxPixels;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!r->png) return nullptr;
  r->info = png_create_info_struct(r->png);
  if (!r->info || !Feed(*r, bytes)) return nullptr;
  const int w = r->picture->Width(), h = r->picture->Height();
  if (!r->alpha) {
    for (int y = 0; y < h; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(r->rows[std::size_t(y)]);
      for (int x = 0; x < w; ++x) row[x] |= 0xFF000000;
    }
    return std::move(r->picture);
  }
  PicturePtr mask;
  try {
    mask = Picture::New(w, h, 32);
  } catch (const std::exception&) {
    return nullptr;
  }
  QImage& m = mask->data().image;
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(r->rows[std::size_t(y)]);
    QRgb* levels = reinterpret_cast<QRgb*>(m.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int level = 255 - qAlpha(row[x]);
      levels[x] = qRgb(level, level, level);
      row[x] |= 0xFF000000;
    }
  }
  r->picture->SetMask(mask);
  return std::move(r->picture);
}

}  // namespace platform
