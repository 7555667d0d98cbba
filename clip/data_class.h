#pragma once
// The clip item: one text or picture clip (or a group of them). A clip always carries its own
// message: mRaw is the framed property list that the link sends as it stands. The constructors end
// by completing the clip (CheckData): value kind, type code, raw message and item count.
//
// A picture clip's picture is what its bytes (mStrPic) decode to: its makers give the bytes and the
// picture decoded from them, or one of the two. The decoded picture is held within the budget of
// clip/picture_cache.h and let go when others are used more recently; Value() and GetPicture()
// decode it again from the bytes.
//
// The message carries the clip's text or picture bytes once more. Each is held once: picture bytes
// that the message carries as they stand are a part of the message (mStrPic and mRaw share one
// buffer, see clip/clip_bytes.h), and a text read from a clip file stays where its message carries
// it until its value is asked for (TextView, HoldsText).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "clip/clip_bytes.h"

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
  ClipBytes mStrPic;          // a picture clip's encoded file bytes (PNG, JPEG, TIFF, GIF, BMP, PSD)
  DataValue mData;            // the clip's value (see Value() and TextView() for clips read from a file)
  ClipBytes mRaw;             // the clip's whole sync frame, header included
  std::string mFileType;      // four-character type code, "TEXT" for a text clip
  int32_t mDataType = 0;      // 0 text, 1 picture (also a clip without value)
  std::shared_ptr<platform::Picture> mListPic;  // list thumbnail slot; nothing sets it
  std::string mCreationDate;  // as the property-list reader gives it
  int32_t mItemCount = 0;     // items of the raw message; 2 or more marks a group
  int32_t mUndoID = 0;        // given by SetUndo

  // A bare clip: every field empty, not completed. For builders that fill the fields themselves.
  DataClass() = default;
  // Sets value, picture bytes, raw message, title, creation date and type code, then completes.
  DataClass(DataValue value, ClipBytes strPic, ClipBytes raw, std::string title, std::string creationDate,
            std::string fileType);
  // The copy a duplicate is made of: the same value object, kind, type code, raw message, picture
  // bytes and title; no creation date, no undo number. Failures are dropped: the copy keeps what
  // was set before.
  explicit DataClass(const std::shared_ptr<DataClass>& clip);
  // Reads one record (version 0 or 1) from the stream and leaves it after the record; any other
  // version reads nothing and leaves the clip bare. Stream failures pass to the caller.
  DataClass(platform::BinaryStream& stream, int32_t version);
  // A picture clip of its bytes alone, completed as the constructor completes one, whose picture is
  // decoded from the bytes at its first use, as for a clip read from a file. reduced, when given,
  // is the bytes' picture at a smaller scale as their decoder gives it (see ReducedPicture).
  static std::shared_ptr<DataClass> OfPictureBytes(ClipBytes strPic, std::string title, std::string fileType,
                                                   std::shared_ptr<platform::Picture> reduced = nullptr);

  ~DataClass();
  DataClass(const DataClass&) = delete;
  DataClass& operator=(const DataClass&) = delete;

  // Completes the clip; tree is the parsed raw message when the caller has it.
  void CheckData(std::shared_ptr<BplistClass> tree = nullptr);
  // After mRaw was given another message: the picture bytes, and a text still in the old message,
  // are taken from the new one where it carries them unchanged, so the old one is not kept for
  // them. tree is the parsed mRaw when the caller has it.
  void ShareWithRaw(const BplistClass* tree = nullptr);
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
  // A text clip read from a file keeps its text only where its message carries it, until its value
  // is asked for (Value() then takes it out). TextView gives the text either way without a copy
  // (empty for a picture or a clip without value); HoldsText is true for a text clip either way.
  // Code that only reads a clip's text reads it through these, never through mData.
  std::string_view TextView() const {
    if (const auto* text = std::get_if<std::string>(&mData)) return *text;
    if (mTextDeferred && std::holds_alternative<std::monostate>(mData)) return mText.View();
    return {};
  }
  bool HoldsText() const {
    return std::holds_alternative<std::string>(mData) ||
           (mTextDeferred && std::holds_alternative<std::monostate>(mData));
  }

  // The picture of the bytes at a smaller scale that came with them from the clip's maker, for the
  // list's thumbnail; nil for none, and once the clip's bytes are others.
  std::shared_ptr<platform::Picture> ReducedPicture() const;

  // Lets go of the held picture when the bytes give it again (for the budget of held pictures,
  // which knows when nothing else holds it); true when the clip then holds no picture.
  bool LetPictureGo();

  // Picture bytes to a picture as completing a clip decodes them (the decoders in turn, then the
  // one of the type code; empty code: the one the bytes announce). Touches no program state, so it
  // may run on a worker; nullptr when nothing decodes them.
  static std::shared_ptr<platform::Picture> DecodePictureBytes(std::string_view bytes, std::string fileType);
  // The same, on a worker when called from a cooperative thread (which waits while the event loop
  // goes on; the worker reads the bytes' buffer, which no one changes), in place otherwise.
  static std::shared_ptr<platform::Picture> DecodePictureBytesAside(const ClipBytes& bytes,
                                                                    const std::string& fileType);

 private:
  static std::string ReadString(platform::BinaryStream& stream);
  static void WriteString(platform::BinaryStream& stream, std::string_view text);
  void ReadRecord0(platform::BinaryStream& stream);
  void ReadRecord1(platform::BinaryStream& stream);
  void Decode();
  void HoldPicture();
  void CopyValueOf(const DataClass& c);
  // Keeps the text as the part of mRaw it is (a view of mRaw's bytes); false when it is not one.
  bool DeferText(std::string_view text);
  // A text clip read from a file: its text, a part of mRaw (or of the message mRaw held when it was
  // read); mData is empty meanwhile.
  ClipBytes mText;
  bool mTextDeferred = false;
  // A picture record leaves decoding to the first use of the value.
  bool mDeferDecode = false;
  bool mPictureDeferred = false;
  bool mPictureDecodes = false;
  // The reduced picture and the bytes it was made for.
  std::shared_ptr<platform::Picture> mReduced;
  ClipBytes mReducedOf;
};
