// A clip as one record of a clip file. Version 1 (written): data type, type code, raw message, and
// only when there is no raw message the title, the creation date and the value. Version 0 (read
// only): data type, type code, title, raw message, value. Integers are big-endian, as every
// integer of a clip file.
#include "clip/bplist.h"
#include "clip/data_class.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"

std::string DataClass::ReadString(platform::BinaryStream& stream) {
  uint32_t count = stream.ReadUInt32();
  if (static_cast<int32_t>(count) <= 0) return {};
  // A count beyond the end of the file is damage, not a reason to allocate.
  if (count > stream.Length() - stream.Position()) throw platform::IOException("record field past the end");
  return stream.Read(count);
}

void DataClass::WriteString(platform::BinaryStream& stream, std::string_view text) {
  stream.WriteUInt32(static_cast<uint32_t>(text.size()));
  if (!text.empty()) stream.Write(text);
}

void DataClass::Write(platform::BinaryStream& stream) const {
  // Counts are 32-bit: a field that does not fit would make the file unreadable.
  if (mRaw.size() > 0x7FFFFFFF || mStrPic.size() > 0x7FFFFFFF) throw platform::OutOfBoundsException("clip too large");
  stream.WriteInt32(mDataType);
  WriteString(stream, mFileType);
  WriteString(stream, mRaw);
  if (!mRaw.empty()) return;
  WriteString(stream, mTitle);
  WriteString(stream, mCreationDate);
  if (mDataType == 0) {
    WriteString(stream, TextView());
  } else if (mDataType == 1) {
    WriteString(stream, mStrPic);
  }
}

DataClass::DataClass(platform::BinaryStream& stream, int32_t version) {
  if (version == 0) {
    ReadRecord0(stream);
  } else if (version == 1) {
    ReadRecord1(stream);
  }
}

void DataClass::ReadRecord0(platform::BinaryStream& stream) {
  mDataType = stream.ReadInt32();
  mFileType = ReadString(stream);
  mTitle = ReadString(stream);
  mRaw = ReadString(stream);
  if (mDataType == 0) {
    mData = ReadString(stream);
  } else if (mDataType == 1) {
    mStrPic = ReadString(stream);
  }
  mDeferDecode = true;
  CheckData();
  mDeferDecode = false;
  CheckBplist();
}

void DataClass::ReadRecord1(platform::BinaryStream& stream) {
  mDataType = stream.ReadInt32();
  mFileType = ReadString(stream);
  std::string raw = ReadString(stream);
  // Messages of an old writer misspelt the title key.
  if (raw.size() >= 31 && raw.compare(26, 5, "tilte") == 0) raw.replace(raw.find("tilte"), 5, "title");
  mRaw = std::move(raw);
  std::shared_ptr<BplistClass> tree;
  if (!mRaw.empty()) {
    tree = SnapquilModule::GetSnapquilBplist(mRaw.View());
    if (tree) {
      mTitle = tree->GetKeyValue("title");
      mCreationDate = tree->GetKeyValue("creationDate");
      if (mDataType == 0) {
        // The text stays where the message carries it, when it stands there as it is.
        const BplistText text = tree->GetKeyText("string");
        if (!DeferText(text.View())) mData = text.Str();
      } else if (mDataType == 1) {
        if (mTitle.empty()) mTitle = SnapquilModule::RemoveFileNameExtension(tree->GetKeyValue("items", 1, "string"));
        // The picture bytes are the part of the message that carries them.
        const BplistText bytes = tree->GetKeyText("imageData");
        mStrPic = mRaw.Part(bytes.View());
        if (mStrPic.empty() && !bytes.empty()) mStrPic = bytes.Str();
      }
    }
  } else {
    mTitle = ReadString(stream);
    mCreationDate = ReadString(stream);
    if (mDataType == 0) {
      mData = ReadString(stream);
    } else if (mDataType == 1) {
      mStrPic = ReadString(stream);
    }
  }
  mDeferDecode = true;
  CheckData(tree);
  mDeferDecode = false;
}
