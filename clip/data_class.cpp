#include "clip/data_class.h"

#include <optional>

#include "clip/bplist.h"
#include "clip/picture_cache.h"
#include "core/core_state.h"
#include "core/text_constants.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "plugins/jpeg_transformation.h"
#include "plugins/picture_plugins.h"
#include "sync/clip_message.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"

namespace {

std::optional<platform::PictureFormat> FormatOfCode(const std::string& code) {
  if (code == "GIFf") return platform::PictureFormat::GIF;
  if (code == "8BPS") return platform::PictureFormat::PSD;
  if (code == "BMPf") return platform::PictureFormat::BMP;
  return std::nullopt;
}

void SetPicture(DataValue& value, std::shared_ptr<platform::Picture> picture) {
  if (picture) value = std::move(picture);
}

}  // namespace

DataClass::DataClass(DataValue value, ClipBytes strPic, ClipBytes raw, std::string title,
                     std::string creationDate, std::string fileType)
    : mTitle(std::move(title)),
      mStrPic(std::move(strPic)),
      mRaw(std::move(raw)),
      mFileType(std::move(fileType)),
      mCreationDate(std::move(creationDate)) {
  // A nil picture is no value.
  if (auto* p = std::get_if<std::shared_ptr<platform::Picture>>(&value); !p || *p) mData = std::move(value);
  CheckData();
}

std::shared_ptr<DataClass> DataClass::OfPictureBytes(ClipBytes strPic, std::string title, std::string fileType,
                                                     std::shared_ptr<platform::Picture> reduced) {
  auto clip = std::make_shared<DataClass>();
  clip->mStrPic = std::move(strPic);
  clip->mTitle = std::move(title);
  clip->mFileType = std::move(fileType);
  clip->mDeferDecode = true;
  clip->CheckData();
  clip->mDeferDecode = false;
  if (reduced) {
    clip->mReduced = std::move(reduced);
    clip->mReducedOf = clip->mStrPic;
  }
  return clip;
}

std::shared_ptr<platform::Picture> DataClass::ReducedPicture() const {
  const bool same = mReduced && mReducedOf.data() == mStrPic.data() && mReducedOf.size() == mStrPic.size();
  return same ? mReduced : nullptr;
}

DataClass::DataClass(const std::shared_ptr<DataClass>& clip) {
  try {
    DataClass& c = *platform::Need(clip);
    CopyValueOf(c);
    mDataType = c.mDataType;
    mFileType = c.mFileType;
    mRaw = c.mRaw;
    mStrPic = c.mStrPic;
    mTitle = c.mTitle;
    CheckData();
  } catch (const std::exception&) {
    // A copy keeps what it got before the failure.
  }
}

DataClass::~DataClass() { clip_pictures::Forget(*this); }

void DataClass::CopyValueOf(const DataClass& c) {
  // A copy shares the value object; a picture not held is not decoded for it: the copy decodes it
  // from the same bytes when it is used.
  mData = c.mData;
  mPictureDeferred = c.mPictureDeferred;
  mPictureDecodes = c.mPictureDecodes;
  // A text still in the message: the copy's message is the same buffer, and the text a part of it.
  mText = c.mText;
  mTextDeferred = c.mTextDeferred;
}

std::shared_ptr<platform::Picture> DataClass::DecodePictureBytes(std::string_view bytes, std::string fileType) {
  if (bytes.empty()) return nullptr;
  // A plain JPEG (one scan of every component) is decoded straight into the picture's memory.
  if (auto picture = plugins::DecodedPlainJPEG(bytes)) return picture;
  if (auto picture = SnapquilModule::StringToPictureRAV(bytes, "", "")) return picture;
  if (fileType.empty()) fileType = SnapquilModule::CheckFileType(bytes);
  if (fileType == "PNGf") {
    if (auto png = plugins::PNGStringToPNGPictureMBS(bytes, 0, false)) return png->Pict;
  } else if (fileType == "TIFF") {
    if (auto tiff = plugins::TIFFStringToTiffPictureMBS(bytes)) return tiff->Pict;
  } else if (fileType == "JPEG") {
    plugins::JPEGImporterMBS importer;
    importer.Data = bytes;
    importer.AllowDamaged = true;
    if (importer.Import()) return importer.Picture;
  } else if (auto format = FormatOfCode(fileType)) {
    // Decoded from memory: outside bytes never go through a file of a guessable name.
    return platform::DecodePicture(bytes, *format);
  } else {
    return platform::DecodePicture(bytes);
  }
  return nullptr;
}

std::shared_ptr<platform::Picture> DataClass::DecodePictureBytesAside(const ClipBytes& bytes,
                                                                     const std::string& fileType) {
  if (!platform::CurrentThreadIsFiber()) return DecodePictureBytes(bytes, fileType);
  // The worker shares the bytes' buffer (no one changes it) and keeps it while it decodes.
  return clip_pictures::DecodeAside([bytes, fileType] { return DecodePictureBytes(bytes, fileType); });
}

void DataClass::Decode() {
  mData = std::monostate{};
  if (mFileType.empty()) mFileType = SnapquilModule::CheckFileType(mStrPic);
  SetPicture(mData, DecodePictureBytesAside(mStrPic, mFileType));
}

void DataClass::HoldPicture() {
  if (std::holds_alternative<std::shared_ptr<platform::Picture>>(mData) && !mStrPic.empty()) {
    mPictureDecodes = true;
    clip_pictures::Hold(*this);
  }
}

bool DataClass::LetPictureGo() {
  auto* picture = std::get_if<std::shared_ptr<platform::Picture>>(&mData);
  if (!picture || !*picture) return true;
  if (mStrPic.empty()) return false;
  mData = std::monostate{};
  mPictureDeferred = true;
  mPictureDecodes = true;
  return true;
}

void DataClass::CheckData(std::shared_ptr<BplistClass> tree) {
  // 1. Picture bytes without value: decode (a stored clip waits for the first use).
  if (std::holds_alternative<std::monostate>(mData) && !mStrPic.empty()) {
    if (mDeferDecode || mPictureDeferred) {
      mPictureDeferred = true;
      if (mFileType.empty()) mFileType = SnapquilModule::CheckFileType(mStrPic);
    } else {
      Decode();
    }
  }
  // 2. Kind.
  if (HoldsText()) {
    mDataType = 0;
    mFileType = "TEXT";
  } else {
    mDataType = 1;
    if (auto* picture = std::get_if<std::shared_ptr<platform::Picture>>(&mData); picture && mStrPic.empty()) {
      mFileType = "PNGf";
      mStrPic = plugins::PictureToPNGStringMBS(*picture, 0);
    }
  }
  // 3. Type code from the bytes.
  if (mFileType.empty()) mFileType = SnapquilModule::CheckFileType(mStrPic);
  // 4. The message.
  if (mRaw.empty()) {
    std::shared_ptr<DataClass> self(std::shared_ptr<DataClass>(), this);  // not owning
    mRaw = SnapquilModule::CreateSnapquilRecieveData(self);
  }
  // 5.-7. Item count.
  if (!tree) tree = SnapquilModule::GetSnapquilBplist(mRaw.View());
  if (tree) mItemCount = tree->CountItems("items");
  if (mItemCount < 1) mItemCount = 1;
  ShareWithRaw(tree.get());
  HoldPicture();
}

void DataClass::ShareWithRaw(const BplistClass* tree) {
  if (mRaw.empty()) return;
  const bool picture = !mStrPic.empty() && !mRaw.Holds(mStrPic);
  const bool text = mTextDeferred && !mText.empty() && !mRaw.Holds(mText);
  if (!picture && !text) return;
  std::shared_ptr<BplistClass> parsed;
  if (!tree) {
    parsed = SnapquilModule::GetSnapquilBplist(mRaw.View());
    tree = parsed.get();
  }
  if (!tree) return;
  // Only bytes equal to what the clip holds are taken: nothing a reader sees changes. Part() is
  // empty for a tree that does not read mRaw's own bytes.
  if (picture) {
    const BplistText bytes = tree->GetKeyText("items", 1, "imageData");
    if (bytes.View() == mStrPic.View())
      if (ClipBytes part = mRaw.Part(bytes.View()); !part.empty()) mStrPic = std::move(part);
  }
  if (text) {
    const BplistText carried = tree->GetKeyText("string");
    if (carried.View() == mText.View())
      if (ClipBytes part = mRaw.Part(carried.View()); !part.empty()) mText = std::move(part);
  }
}

bool DataClass::DeferText(std::string_view text) {
  ClipBytes part = mRaw.Part(text);
  if (part.empty()) return false;
  mText = std::move(part);
  mTextDeferred = true;
  return true;
}

void DataClass::CheckBplist() {
  if (mRaw.empty() || !mCreationDate.empty()) return;
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(mRaw.View());
  if (!tree) return;
  mCreationDate = tree->GetKeyValue("creationDate");
  if (mTitle.empty()) mTitle = tree->GetKeyValue("title");
}

std::string DataClass::GetNthData(int32_t n, int32_t& type) const {
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(mRaw.View());
  if (!tree) return {};
  std::shared_ptr<BplistItemClass> node = tree->NthItem("items", n);
  if (!node) return {};
  std::string s = node->GetKeyValue("imageData");
  if (!s.empty()) {
    type = 1;
    return s;
  }
  s = node->GetKeyValue("string");
  if (!s.empty()) type = 0;
  return s;
}

int32_t DataClass::SetUndo() {
  SnapquilModule::gUndoNum = SnapquilModule::gUndoNum + 1;
  mUndoID = SnapquilModule::gUndoNum;
  auto copy = std::make_shared<DataClass>();
  copy->CopyValueOf(*this);
  copy->mStrPic = mStrPic;
  copy->mRaw = mRaw;
  copy->mTitle = mTitle;
  copy->mCreationDate = mCreationDate;
  copy->mFileType = mFileType;
  copy->CheckData();
  copy->mDataType = mDataType;
  copy->mItemCount = mItemCount;
  copy->mUndoID = mUndoID;
  SnapquilModule::gUndoDataClass = copy;
  SnapquilModule::gUndoMessage = SnapquilModule::kUndo();
  return mUndoID;
}

int32_t DataClass::SetUndoLeaving(const std::shared_ptr<DataClass>& clip) {
  DataClass& c = *platform::Need(clip);
  SnapquilModule::gUndoNum = SnapquilModule::gUndoNum + 1;
  c.mUndoID = SnapquilModule::gUndoNum;
  SnapquilModule::gUndoDataClass = clip;
  SnapquilModule::gUndoMessage = SnapquilModule::kUndo();
  return c.mUndoID;
}

const DataValue& DataClass::Value() {
  if (mTextDeferred) {
    // Asked for as the value: the text is taken out of the message.
    if (std::holds_alternative<std::monostate>(mData)) mData = mText.str();
    mText.clear();
    mTextDeferred = false;
  }
  if (mPictureDeferred) {
    if (mFileType.empty()) mFileType = SnapquilModule::CheckFileType(mStrPic);
    std::shared_ptr<platform::Picture> picture = DecodePictureBytesAside(mStrPic, mFileType);
    // Another caller may have decoded it while this one waited: the picture held stays.
    if (mPictureDeferred) {
      mPictureDeferred = false;
      mData = std::monostate{};
      SetPicture(mData, std::move(picture));
    }
  }
  HoldPicture();
  return mData;
}

std::shared_ptr<platform::Picture> DataClass::GetPicture() {
  const auto* p = std::get_if<std::shared_ptr<platform::Picture>>(&Value());
  return p ? *p : nullptr;
}
