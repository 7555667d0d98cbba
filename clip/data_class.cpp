#include "clip/data_class.h"

#include <optional>

#include "clip/bplist.h"
#include "core/core_state.h"
#include "core/text_constants.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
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

DataClass::DataClass(DataValue value, std::string strPic, std::string raw, std::string title,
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

DataClass::DataClass(const std::shared_ptr<DataClass>& clip) {
  try {
    DataClass& c = *platform::Need(clip);
    mData = c.Value();  // decoded once, so both share the one picture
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

void DataClass::Decode() {
  mData = std::monostate{};
  SetPicture(mData, SnapquilModule::StringToPictureRAV(mStrPic, "", ""));
  if (mFileType.empty()) mFileType = SnapquilModule::CheckFileType(mStrPic);
  if (!std::holds_alternative<std::monostate>(mData)) return;
  if (mFileType == "PNGf") {
    if (auto png = plugins::PNGStringToPNGPictureMBS(mStrPic, 0, false)) SetPicture(mData, png->Pict);
  } else if (mFileType == "TIFF") {
    if (auto tiff = plugins::TIFFStringToTiffPictureMBS(mStrPic)) SetPicture(mData, tiff->Pict);
  } else if (mFileType == "JPEG") {
    plugins::JPEGImporterMBS importer;
    importer.Data = mStrPic;
    importer.AllowDamaged = true;
    if (importer.Import()) SetPicture(mData, importer.Picture);
  } else if (auto format = FormatOfCode(mFileType)) {
    // Decoded from memory: outside bytes never go through a file of a guessable name.
    SetPicture(mData, platform::DecodePicture(mStrPic, *format));
  } else {
    SetPicture(mData, platform::DecodePicture(mStrPic));
  }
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
  if (std::holds_alternative<std::string>(mData)) {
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
  if (!tree) tree = SnapquilModule::GetSnapquilBplist(mRaw);
  if (tree) mItemCount = tree->CountItems("items");
  if (mItemCount < 1) mItemCount = 1;
}

void DataClass::CheckBplist() {
  if (mRaw.empty() || !mCreationDate.empty()) return;
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(mRaw);
  if (!tree) return;
  mCreationDate = tree->GetKeyValue("creationDate");
  if (mTitle.empty()) mTitle = tree->GetKeyValue("title");
}

std::string DataClass::GetNthData(int32_t n, int32_t& type) const {
  std::shared_ptr<BplistClass> tree = SnapquilModule::GetSnapquilBplist(mRaw);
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
  copy->mData = Value();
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
  if (mPictureDeferred) {
    mPictureDeferred = false;
    Decode();
  }
  return mData;
}

std::shared_ptr<platform::Picture> DataClass::GetPicture() {
  const auto* p = std::get_if<std::shared_ptr<platform::Picture>>(&Value());
  return p ? *p : nullptr;
}
