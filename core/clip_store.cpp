#include "core/clip_store.h"

#include <algorithm>
#include <array>
#include <chrono>


#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/timer.h"

namespace SnapquilModule {

std::string gDamagedClipFileName;

namespace {

// Changes of the stored clips so far, and how many of them the current list's file holds.
uint64_t gChanges = 0;
uint64_t gSavedChanges = 0;
// True while SnapquilDataRead fills the store: the store is then no list's whole content.
bool gReading = false;
int gSaveDelay = kDataSaveDelay;
std::unique_ptr<platform::Timer> gSaveTimer;  // single; armed only while a change waits
// How long the last writes of the current list's file took (milliseconds), and the size of the
// file the last read found.
std::array<double, 8> gWriteTimes{};
std::size_t gWritesTimed = 0;
uint64_t gReadBytes = 0;
// Until a write has been timed, the store's file is taken to go at this many bytes a millisecond.
constexpr double kAssumedBytesPerMillisecond = 100e3;

// The write must be over within the delay of the change that armed it: it starts early by twice
// the longest of the last writes (a store that grew, a disk busy with others), with a margin for
// an event loop busy at that moment; the timer itself may fire up to 5 % late.
int SavePeriod() {
  double write = static_cast<double>(gReadBytes) / kAssumedBytesPerMillisecond;
  if (gWritesTimed > 0) write = *std::max_element(gWriteTimes.begin(), gWriteTimes.end());
  double margin = std::min(150.0, gSaveDelay / 10.0);
  double start = (gSaveDelay - 2 * write - margin) / 1.05;
  return start > 0 ? static_cast<int>(start) : 0;
}

void ArmSaveTimer() {
  if (!gSaveTimer || gSaveTimer->Mode() != platform::Timer::ModeOff) return;
  gSaveTimer->SetPeriod(SavePeriod());
  gSaveTimer->SetMode(platform::Timer::ModeSingle);
}

// The store is whole between any two steps of the cooperative threads. An add that has given way
// in its duplicate scan may have taken an older equal clip out and not yet put the new one at the
// top; that insertion is a change of its own, written by the next save.
void SaveTimerAction() {
  if (gReading) {
    ArmSaveTimer();  // the store is half read: write once the read is over
  } else if (SnapquilDataUnsaved()) {
    SnapquilDataWrite();
  }
}

// Keeps a damaged file under a name no clip file has, beside the others.
void KeepAside(const platform::FolderItemPtr& file) {
  gDamagedClipFileName = KeepFileAside(file);
  if (gDamagedClipFileName.empty()) platform::DebugLog("SnapquilDataRead: damaged file could not be kept aside");
}

// Reads the records; false when the file is damaged (the clips read before the damage are kept).
bool ReadRecords(platform::BinaryStream& in) {
  gData.clear();
  if (in.Length() < 8) return false;
  int32_t version = in.ReadInt32();
  int32_t count = in.ReadInt32();
  ClipDataModule::gTargetClipdataCount = count;
  if (version != 0 && version != 1) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (in.EndOfFile()) return false;  // fewer records than the count says
    try {
      gData.push_back(std::make_shared<DataClass>(in, version));
    } catch (const std::exception&) {
      return false;
    }
  }
  return in.EndOfFile();
}

// The welcome clips take the road of every forced add: each goes to the top and becomes the
// pending clip; one without value (an icon that did not load) is not added.
void AddWelcomeClip(DataValue value) {
  DataAddList(std::make_shared<DataClass>(std::move(value), "", "", "", "", ""), true);
}

void AddWelcomeClips() {
  const std::string cr = "\r";
  AddWelcomeClip(std::string("QuickTime") + cr + "https://snapquilvaxil.example.org/en/media-player/");
  AddWelcomeClip(std::string("Bonjour for Windows") + cr + "https://snapquilvaxil.example.org/en/dns-sd-for-windows/");
  AddWelcomeClip(std::string("Ravelo Utilities") + cr + "https://ravelo-utilities.example.org/");
  AddWelcomeClip(std::string("Snapquil") + cr + "https://snapquilvaxil.example.org/en/snapquil/");
  platform::PicturePtr icon = icnSnapquilVaxil128();
  AddWelcomeClip(icon ? DataValue(icon) : DataValue());
  AddWelcomeClip(kDefaultTextDataVaxil());
}

}  // namespace

void SnapquilDataRead() {
  using ClipDataModule::gTargetClipdataFileName;
  if (gTargetClipdataFileName.empty()) gTargetClipdataFileName = ClipDataModule::kDefaultClipFileName;
  gDamagedClipFileName.clear();
  platform::FolderItemPtr file;
  if (ClipDataModule::IsClipFileName(gTargetClipdataFileName)) file = GetSnapquilFile(gTargetClipdataFileName);
  if (!file || !file->Exists()) file = GetSnapquilFile(kLegacyClipFileName);
  std::shared_ptr<platform::BinaryStream> in;
  if (file && file->Exists()) in = platform::BinaryStream::Open(file);
  if (in) gReadBytes = in->Length();
  // From here the file holds the store; a change made while the read lets events run is a change.
  gSavedChanges = gChanges;
  if (!in) {
    gData.clear();
    // A file that is there but cannot be read is no empty list: the next write must not replace it.
    if (file && file->Exists()) {
      platform::DebugLog("SnapquilDataRead: clip file " + file->Name() + " cannot be read");
      KeepAside(file);
    }
  } else {
    bool sound = false;
    {
      struct Reading {
        Reading() { gReading = true; }
        ~Reading() { gReading = false; }
      } reading;
      try {
        sound = ReadRecords(*in);
      } catch (const std::exception&) {
        sound = false;
      }
    }
    in->Close();
    // Clips taken over from the older single file belong in the current file.
    if (file->Name() == kLegacyClipFileName) SnapquilDataChanged();
    if (!sound) {
      SnapquilDataChanged();  // the readable part goes to the current file, the damage stays aside
      platform::DebugLog("SnapquilDataRead: damaged clip file " + file->Name() + ", " +
                         std::to_string(gData.size()) + " clips read");
      ClipDataModule::gTargetClipdataCount = static_cast<int32_t>(gData.size());
      in.reset();
      KeepAside(file);
    }
    if (ClipListRows* list = OpenClipList()) {
      for (std::size_t i = 0; i < gData.size(); ++i) {
        list->InsertRow(list->RowCount(), "");
        list->SetCell(list->RowCount() - 1, 1, "0");
      }
    }
  }
  if (gData.empty() && gTargetClipdataFileName == ClipDataModule::kDefaultClipFileName) AddWelcomeClips();
}

bool SnapquilDataWrite() {
  using ClipDataModule::gTargetClipdataFileName;
  if (gTargetClipdataFileName.empty()) gTargetClipdataFileName = ClipDataModule::kDefaultClipFileName;
  int32_t count = 0;
  const uint64_t changes = gChanges;
  const auto began = std::chrono::steady_clock::now();
  platform::FolderItemPtr legacy;
  bool written = platform::CatchAndLog("SnapquilDataWrite", [&] {
    // A half-read store would replace the list's file with its first clips.
    if (gReading) throw platform::IOException("the clip file is being read");
    legacy = GetSnapquilFile(kLegacyClipFileName);
    if (!legacy) throw platform::NilObjectException("no data folder");
    if (!ClipDataModule::IsClipFileName(gTargetClipdataFileName))
      throw platform::IOException("not a clip file name: " + gTargetClipdataFileName);
    platform::FolderItemPtr file = GetSnapquilFile(gTargetClipdataFileName);
    if (!file) throw platform::NilObjectException("no data folder");
    // The store is what is written; the list only mirrors it.
    if (ClipListRows* list = OpenClipList(); list && list->RowCount() != static_cast<int32_t>(gData.size()))
      platform::DebugLog("SnapquilDataWrite: list and store differ");
    auto out = platform::BinaryStream::Create(file);
    if (!out) throw platform::IOException("clip file cannot be created");
    count = static_cast<int32_t>(gData.size());
    out->WriteInt32(1);
    out->WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) platform::Need(gData[static_cast<std::size_t>(i)])->Write(*out);
    out->Close();
  });
  if (!written) return false;
  gWriteTimes[gWritesTimed++ % gWriteTimes.size()] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  gSavedChanges = changes;
  if (!SnapquilDataUnsaved() && gSaveTimer) gSaveTimer->SetMode(platform::Timer::ModeOff);
  ClipDataModule::gTargetClipdataCount = count;
  // The old single file goes only once its clips are safe in the current file.
  if (legacy->Exists() && !legacy->Delete()) platform::DebugLog("SnapquilDataWrite: clipdata not removed");
  ClipDataModule::SetClipdataFileDataCountOfFile(gTargetClipdataFileName, count);
  return true;
}

void SnapquilDataStore(bool keep) {
  if (keep || !gClipListRows) return;
  DeleteAllClipRows(*gClipListRows);
  for (std::size_t i = 0; i < gData.size(); ++i) {
    gClipListRows->InsertRow(gClipListRows->RowCount(), "");
    gClipListRows->SetCell(gClipListRows->RowCount() - 1, 1, "0");
  }
}

void StartDataSaving(int delayMilliseconds) {
  gSaveDelay = delayMilliseconds < 0 ? 0 : delayMilliseconds;
  if (!gSaveTimer) {
    gSaveTimer = std::make_unique<platform::Timer>(SaveTimerAction);
    gSaveTimer->SetName("DataSaveTimer");
  }
  if (SnapquilDataUnsaved()) ArmSaveTimer();
}

void StopDataSaving() { gSaveTimer.reset(); }

void SnapquilDataChanged() {
  ++gChanges;
  ArmSaveTimer();
}

bool SnapquilDataUnsaved() { return gChanges != gSavedChanges; }

ClipFileReadResult ReadClipFile(const std::string& fileName, std::vector<std::shared_ptr<DataClass>>& clips) {
  clips.clear();
  if (!ClipDataModule::IsClipFileName(fileName)) return kClipFileUnreadable;
  platform::FolderItemPtr file = GetSnapquilFile(fileName);
  if (!file) return kClipFileUnreadable;
  if (!file->Exists()) return kClipFileMissing;
  std::shared_ptr<platform::BinaryStream> in = platform::BinaryStream::Open(file);
  if (!in) return kClipFileUnreadable;
  std::vector<std::shared_ptr<DataClass>> read;
  try {
    if (in->Length() < 8) return kClipFileUnreadable;
    const int32_t version = in->ReadInt32();
    const int32_t count = in->ReadInt32();
    if ((version != 0 && version != 1) || count < 0) return kClipFileUnreadable;
    for (int32_t i = 0; i < count; ++i) {
      if (in->EndOfFile()) return kClipFileUnreadable;
      read.push_back(std::make_shared<DataClass>(*in, version));
    }
    if (!in->EndOfFile()) return kClipFileUnreadable;
  } catch (const std::exception&) {
    return kClipFileUnreadable;
  }
  in->Close();
  clips = std::move(read);
  return kClipFileRead;
}

bool WriteClipFile(const std::string& fileName, const std::vector<std::shared_ptr<DataClass>>& clips) {
  return platform::CatchAndLog("WriteClipFile", [&] {
    if (!ClipDataModule::IsClipFileName(fileName)) throw platform::IOException("not a clip file name: " + fileName);
    platform::FolderItemPtr file = GetSnapquilFile(fileName);
    if (!file) throw platform::NilObjectException("no data folder");
    auto out = platform::BinaryStream::Create(file);
    if (!out) throw platform::IOException("clip file cannot be created");
    out->WriteInt32(1);
    out->WriteInt32(static_cast<int32_t>(clips.size()));
    for (const auto& clip : clips) platform::Need(clip)->Write(*out);
    out->Close();
  });
}

void DeleteAllClipRows(ClipListRows& list) {
  for (int32_t row = list.RowCount(); row-- > 0;) list.RemoveRow(row);
}

}  // namespace SnapquilModule
