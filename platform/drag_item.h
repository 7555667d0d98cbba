#pragma once
// What a drop brings: its items in the order the source gave them (files first, then a text, then
// a picture). NextItem steps to the next item; the accessors describe the current one.
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/picture_codecs.h"

namespace platform {

struct DropItem {
  enum Kind { File, Text, Picture };
  Kind kind = Text;
  std::string path;  // File: the local path
  std::string text;  // Text
  PicturePtr picture;         // Picture: whole, from a drag of this process
  std::string pictureBytes;   // Picture: the file bytes another program offered, decoded when asked
};

class DragItem {
 public:
  std::vector<DropItem> Items;
  // Where the drop landed, in the coordinates of the control (or window) that took it.
  int DropLeft = 0, DropTop = 0;

  bool NextItem() {
    if (mIndex + 1 >= static_cast<int>(Items.size())) return false;
    ++mIndex;
    return true;
  }
  bool FolderItemAvailable() const { return Current() && Current()->kind == DropItem::File; }
  std::string FolderItemPath() const { return FolderItemAvailable() ? Current()->path : std::string(); }
  bool TextAvailable() const { return Current() && Current()->kind == DropItem::Text; }
  std::string Text() const { return TextAvailable() ? Current()->text : std::string(); }
  bool PictureAvailable() const { return Current() && Current()->kind == DropItem::Picture; }
  // The picture; offered bytes are decoded at each call, under the codecs' limits (nil when they
  // give none).
  PicturePtr Picture() const {
    if (!PictureAvailable()) return nullptr;
    return Current()->picture ? Current()->picture : DecodePicture(Current()->pictureBytes);
  }
  // The file bytes another program offered for the picture; empty for a drag of this process.
  std::string PictureBytes() const { return PictureAvailable() ? Current()->pictureBytes : std::string(); }

 private:
  const DropItem* Current() const {
    return mIndex < static_cast<int>(Items.size()) ? &Items[static_cast<size_t>(mIndex)] : nullptr;
  }
  int mIndex = 0;
};

}  // namespace platform
