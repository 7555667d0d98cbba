#pragma once
// Thumbnails of picture clips for the clip list, made once per clip from its own picture and mask
// and kept until the clip's picture or bytes change or the clip is gone. Nothing is written to
// disk and nothing is decoded for a paint: a clip that holds only its picture's bytes gets its
// thumbnail made from them on a worker (a plain JPEG decoded only as large as the thumbnail needs),
// and the list is painted again once it is ready; one whose bytes came with a reduced picture large
// enough gets it from that one at once.
#include <memory>

#include "platform/picture.h"
#include "ui/main/clip_list_geometry.h"

class DataClass;

namespace clip_list {

struct Thumbnail {
  Thumb place;
  platform::PicturePtr picture;  // place.width by place.height, the picture's mask cut the same way
};

// The clip's thumbnail for a cell of that size. For a clip that holds only its bytes: nullptr
// while the thumbnail is being made, and nullptr with noPicture set when the bytes give no picture.
// A clip without bytes or picture throws NilObjectException.
std::shared_ptr<const Thumbnail> ThumbnailFor(const std::shared_ptr<DataClass>& clip, int cellWidth,
                                              int cellHeight, bool* noPicture = nullptr);
// Thumbnails asked for and not made yet.
int ThumbnailsPending();
// Makes the thumbnail without looking at the cache. The picture may be a reduced copy of one of
// fullWidth by fullHeight pixels: the thumbnail is then placed as that one's.
std::shared_ptr<const Thumbnail> MakeThumbnail(const platform::PicturePtr& picture, int cellWidth, int cellHeight,
                                               int fullWidth = 0, int fullHeight = 0);
// Empties the cache.
void ForgetThumbnails();

}  // namespace clip_list
