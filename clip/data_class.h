#pragma once
// The clip item: one text or picture clip (or a group of them). A clip always carries its own
// message: mRaw is the framed property list that the link sends as it stands. The constructors end
// by completing the clip (CheckData): value kind, type code, raw message and item count.
//
// A picture clip's picture is what its bytes (mStrPic) decode to: its makers give the bytes and the
// picture decoded from them, or one of the two. The decoded picture is held within the budget of
// clip/picture_cache.h and let go when others are used more recently; Value() and GetPicture()
// decode it again from the bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace platform {
class Picture;
class BinaryStream;
}  // namespace platform
class BplistClass;

// A clip's value: nothing, a text (the empty text is a text), or a picture (never a nil one).
using DataValue = std::variant<std::monostate, std::string, std::shared_ptr<platform::Picture>>;

class DataClass {
 public:
  std::string mTitle;         // the clip's title
  std::string mStrPic;        // a picture clip's encoded file bytes (PNG, JPEG, TIFF, GIF, BMP, PSD)
  DataValue mData;            // the clip's value (see Value() for clips read from a file)
  std::string mRaw;           // the clip's whole sync frame, header included
  std::string mFileType;      // four-character type code, "TEXT" for a text clip
  int32_t mDataType = 0;      // 0 text, 1 picture (also a clip without value)
  std::shared_ptr<platform::Picture> mListPic;  // list thumbnail slot; nothing sets it
  std::string mCreationDate;  // as the property-list reader gives it
  int32_t mItemCount = 0;     // items of the raw message; 2 or more marks a group
  int32_t mUndoID = 0;        // given by SetUndo

  // A bare clip: every field empty, not completed. For builders that fill the fields themselves.
  DataClass() = default;
  // Sets value, picture bytes, raw message, title, creation date and type code, then completes.
  DataClass(DataValue value, std::string strPic, std::string raw, std::string title, std::string creationDate,
            std::string fileType);
  // The copy a duplicate is made of: the same value object, kind, type code, raw message, picture
  // bytes and title; no creation date, no undo number. Failures are dropped: the copy keeps what
  // was set before.
  explicit DataClass(const std::shared_ptr<DataClass>& clip);
  // Reads one record (version 0 or 1) from the stream and leaves it after the record; any other
  // version reads nothing and leaves the clip bare. Stream failures pass to the caller.
  DataClass(platform::BinaryStream& stream, int32_t version);

  ~DataClass();
  DataClass(const DataClass&) = delete;
  DataClass& operator=(const DataClass&) = delete;

  // Completes the clip; tree is the parsed raw message when the caller has it.
  void CheckData(std::shared_ptr<BplistClass> tree = nullptr);
  // Writes the clip as a current (version 1) record.
  void Write(platform::BinaryStream& stream) const;
  // Fills an empty creation date, and an empty title, from the raw message.
  void CheckBplist();
  // Item n (from 1) of the raw message: picture bytes (type := 1) or text (type := 0); empty text
  // with type unchanged when the message or the item has neither.
  std::string GetNthData(int32_t n, int32_t& type) const;
  // Keeps a copy of the clip as the one undo copy and gives the clip the next undo number.
  int32_t SetUndo();
  // The same for a clip that leaves the store for its changed version and is not changed again:
  // the clip itself is kept as the undo copy (equal in every field to the copy SetUndo makes),
  // so its picture bytes and message are not held twice.
  static int32_t SetUndoLeaving(const std::shared_ptr<DataClass>& clip);

  // The value. A picture clip that does not hold its picture (read from a file, or let go within
  // the budget) decodes it here from its bytes: on a worker when called from a cooperative thread,
  // which waits while the event loop goes on. Code that wants a clip's picture reads it through
  // this, never through mData.
  const DataValue& Value();
  // The picture of the value, nil for a text or a clip without value.
  std::shared_ptr<platform::Picture> GetPicture();
  // True while the clip has picture bytes whose picture it does not hold (not decoded yet, or let
  // go); mData is then empty.
  bool PictureDeferred() const { return mPictureDeferred; }
  // True when the clip's bytes are known to give a picture (it held one decoded from them, or the
  // bytes were encoded from it).
  bool PictureDecodes() const { return mPictureDecodes; }
  // Lets go of the held picture when the bytes give it again (for the budget of held pictures,
  // which knows when nothing else holds it); true when the clip then holds no picture.
  bool LetPictureGo();

  // Picture bytes to a picture as completing a clip decodes them (the decoders in turn, then the
  // one of the type code; empty code: the one the bytes announce). Touches no program state, so it
  // may run on a worker; nullptr when nothing decodes them.
  static std::shared_ptr<platform::Picture> DecodePictureBytes(const std::string& bytes, std::string fileType);
  // The same, on a worker when called from a cooperative thread (which waits while the event loop
  // goes on), in place otherwise.
  static std::shared_ptr<platform::Picture> DecodePictureBytesAside(const std::string& bytes,
                                                                    const std::string& fileType);

 private:
  static std::string ReadString(platform::BinaryStream& stream);
  static void WriteString(platform::BinaryStream& stream, const std::string& text);
  void ReadRecord0(platform::BinaryStream& stream);
  void ReadRecord1(platform::BinaryStream& stream);
  void Decode();
  void HoldPicture();
  void CopyValueOf(const DataClass& c);
  // A picture record leaves decoding to the first use of the value.
  bool mDeferDecode = false;
  bool mPictureDeferred = false;
  bool mPictureDecodes = false;
};
