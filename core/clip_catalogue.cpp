#include "core/clip_catalogue.h"

#include <algorithm>

#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "platform/desktop.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace ClipDataModule {

std::string gTargetClipdataFileName;
int32_t gTargetClipdataCount = 0;
std::string gTargetClipdataName;
std::vector<std::shared_ptr<ClipDataFileClass>> gClipDataFile;

namespace {

bool FileNameInUse(const std::string& name) {
  return std::any_of(gClipDataFile.begin(), gClipDataFile.end(),
                     [&](const auto& e) { return e && e->mFileName == name; });
}

void UseDefaultEntry() {
  auto entry = std::make_shared<ClipDataFileClass>();
  gClipDataFile.push_back(entry);
  gTargetClipdataFileName = entry->mFileName;
  gTargetClipdataName = entry->mDataName;
}

}  // namespace

bool IsClipFileName(const std::string& name) {
  if (name == kDefaultClipFileName) return true;
  const std::string prefix = "Clipdata";
  if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string ClipFileNameOf(int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Clipdata" + digits;
}

void ResetState() {
  gTargetClipdataFileName.clear();
  gTargetClipdataCount = 0;
  gTargetClipdataName.clear();
  gClipDataFile.clear();
}

void SnapquilClipdataFileRead() {
  platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(kCatalogueFileName);
  if (!file) throw platform::NilObjectException("no data folder");
  if (!file->Exists()) {
    UseDefaultEntry();
    SnapquilClipdataFileWrite();
  }
  auto in = platform::TextInputStream::Open(file);
  if (!in) return;
  gTargetClipdataFileName = in->ReadLine();
  gTargetClipdataName = in->ReadLine();
  gClipDataFile.clear();
  do {
    auto entry = std::make_shared<ClipDataFileClass>();
    entry->mFileName = in->ReadLine();
    entry->mDataName = in->ReadLine();
    entry->mCount = SnapquilModule::LineToInt32(in->ReadLine());
    for (int i = 0; i < 5; ++i) in->ReadLine();
    // Only names of our own form become paths; a name listed twice would share one file.
    if (!IsClipFileName(entry->mFileName) || FileNameInUse(entry->mFileName)) {
      if (!entry->mFileName.empty() || !entry->mDataName.empty())
        platform::DebugLog("SnapquilClipdataFileRead: entry dropped");
      continue;
    }
    platform::FolderItemPtr clips = SnapquilModule::GetSnapquilFile(entry->mFileName);
    if (!clips) continue;
    if (!clips->Exists()) entry->SaveClipdataFile();
    gClipDataFile.push_back(entry);
  } while (!in->EndOfFile());
  in->Close();
  if (gClipDataFile.empty()) UseDefaultEntry();
  if (!IsClipFileName(gTargetClipdataFileName)) {
    // The current list must be one of ours too; fall back to the first list.
    gTargetClipdataFileName = gClipDataFile.front()->mFileName;
    gTargetClipdataName = gClipDataFile.front()->mDataName;
  }
}

bool SnapquilClipdataFileWrite() {
  // Built whole and put in place at once; no events run while it is written.
  return platform::CatchAndLog("SnapquilClipdataFileWrite", [] {
    platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(kCatalogueFileName);
    auto out = platform::TextOutputStream::Create(file);
    if (!out) throw platform::IOException("catalogue cannot be created");
    out->WriteLine(platform::StripControlCharacters(gTargetClipdataFileName));
    out->WriteLine(platform::StripControlCharacters(gTargetClipdataName));
    for (const auto& e : gClipDataFile) {
      if (!e) continue;
      out->WriteLine(platform::StripControlCharacters(e->mFileName));
      out->WriteLine(platform::StripControlCharacters(e->mDataName));
      out->WriteLine(std::to_string(e->mCount));
      for (int i = 0; i < 5; ++i) out->WriteLine("");
    }
    out->Close();
  });
}

void ClipdataFileChg(const std::string& dataName) {
  for (const auto& e : gClipDataFile) {
    if (!e || !platform::TextEquals(e->mDataName, dataName)) continue;
    // Clips taken since the last write belong to the list being left.
    if (!SnapquilModule::SnapquilDataWrite()) {
      platform::Beep();
      return;
    }
    gTargetClipdataName = dataName;
    gTargetClipdataFileName = e->mFileName;
    SnapquilClipdataFileWrite();
    if (SnapquilModule::ClipListRows* list = SnapquilModule::OpenClipList()) SnapquilModule::DeleteAllClipRows(*list);
    SnapquilModule::SnapquilDataRead();
    return;
  }
  platform::Beep();
}

void ClipdataFileNew(const std::string& dataName) {
  gClipDataFile.push_back(std::make_shared<ClipDataFileClass>(dataName));
  SnapquilClipdataFileWrite();
}

void SetClipdataFileDataCount(const std::string& dataName, int32_t count) {
  std::vector<std::shared_ptr<ClipDataFileClass>> entries = gClipDataFile;
  for (const auto& e : entries) {
    platform::Yield();
    if (e && platform::TextEquals(e->mDataName, dataName) && e->mCount != count) {
      e->mCount = count;
      SnapquilClipdataFileWrite();
    }
  }
}

void SetClipdataFileDataCountOfFile(const std::string& fileName, int32_t count) {
  for (const auto& e : gClipDataFile) {
    if (!e || e->mFileName != fileName) continue;
    if (e->mCount != count) {
      e->mCount = count;
      SnapquilClipdataFileWrite();
    }
    return;
  }
}

}  // namespace ClipDataModule

ClipDataFileClass::ClipDataFileClass()
    : mFileName(ClipDataModule::kDefaultClipFileName), mDataName(ClipDataModule::kClipboard()) {}

ClipDataFileClass::ClipDataFileClass(const std::string& dataName) : mDataName(dataName) {
  for (int n = 2;; ++n) {
    std::string candidate = ClipDataModule::ClipFileNameOf(n);
    platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(candidate);
    if (!file) throw platform::NilObjectException("no data folder");
    platform::Yield();
    // A listed list whose file went missing keeps its name: two lists never share a file.
    if (!file->Exists() && !ClipDataModule::FileNameInUse(candidate)) {
      mFileName = candidate;
      break;
    }
  }
  SaveClipdataFile();
}

bool ClipDataFileClass::SaveClipdataFile() const {
  if (!ClipDataModule::IsClipFileName(mFileName)) return false;
  platform::FolderItemPtr file = SnapquilModule::GetSnapquilFile(mFileName);
  if (!file) return false;
  return platform::CatchAndLog("SaveClipdataFile", [&] {
    auto out = platform::BinaryStream::Create(file);
    if (!out) throw platform::IOException("clip file cannot be created");
    out->WriteInt32(1);
    out->WriteInt32(0);
    out->Close();
  });
}
