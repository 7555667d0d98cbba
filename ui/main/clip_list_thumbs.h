#pragma once
// Thumbnails of picture clips for the clip list, made once per clip from its own picture and mask
// and kept until the clip's picture or bytes change or the clip is gone. Nothing is written to
// disk and nothing is decoded again for a paint.
#include <memory>

#include "platform/picture.h"
#include "ui/main/clip_list_geometry.h"

class DataClass;

namespace clip_list {

struct Thumbnail {
  Thumb place;
  platform::PicturePtr picture;  // place.width by place.height, the picture's mask cut the same way
};

// The clip's thumbnail for a cell of that size. A clip without a picture throws
// NilObjectException.
std::shared_ptr<const Thumbnail> ThumbnailFor(const std::shared_ptr<DataClass>& clip, int cellWidth,
                                              int cellHeight);
// Makes the thumbnail without looking at the cache.
std::shared_ptr<const Thumbnail> MakeThumbnail(const platform::PicturePtr& picture, int cellWidth, int cellHeight);
// Empties the cache.
void ForgetThumbnails();

}  // namespace clip_list
