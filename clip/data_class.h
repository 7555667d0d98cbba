#pragma once
// The clip item: one text or picture clip (or a group of them) as the store keeps it.
// For now only the fields the sync messages read and write; the clip store completes the class
// (constructor, completion step) here.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace platform {
class Picture;
}

// A clip's value: nothing, a text, or a picture.
using DataValue = std::variant<std::monostate, std::string, std::shared_ptr<platform::Picture>>;

class DataClass {
 public:
  std::string mTitle;         // the clip's title
  std::string mStrPic;        // a picture clip's encoded file bytes (PNG, JPEG, TIFF, GIF, BMP, PSD)
  DataValue mData;            // the clip's value
  std::string mRaw;           // the clip's whole sync frame, header included
  std::string mFileType;      // four-character type code, "TEXT" for a text clip
  int32_t mDataType = 0;      // 0 text, 1 picture
  std::string mCreationDate;  // as the property-list reader gives it
  int32_t mItemCount = 0;     // items of the raw message; 2 or more marks a group
};
