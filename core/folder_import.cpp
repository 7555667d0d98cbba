/*
 * Turns the files of a folder into clips. The walk picks the visible plain files modified after a
 * given time, reads each as a picture or as text, and starts a forced add for each one that gave a
 * value. Send jobs are gathered on the way and started after the walk. The result is the newest
 * modification time met, usable as the starting time of a later walk.
 */
#include "core/folder_import.h"

#include <memory>
#include <vector>

#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "sync/send_path.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "plugins/picture_plugins.h"
#include "sync/picture_types.h"

namespace SnapquilModule {

// Nil for empty or undecodable bytes. On a cooperative thread the decode goes through DecodeAside,
// with its own copy of the bytes; elsewhere it runs in place.
platform::PicturePtr OpenPictureBytes(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  if (!platform::CurrentThreadIsFiber()) return platform::DecodePicture(bytes);
  return clip_pictures::DecodeAside([bytes] { return platform::DecodePicture(bytes); });
}

double DoImportFromFolder(const platform::FolderItemPtr& folder, double time) {
  platform::Need(folder);
  const std::string date = platform::Date().SQLDate();
  double result = time;
  std::vector<std::shared_ptr<SendDataThread>> sends;
  const int count = folder->Count();
  for (int i = 1; i <= count; ++i) {
    platform::Yield();
    platform::FolderItemPtr item = folder->Item(i);
    // Links are followed; what they lead to must be a plain file (never a pipe, device or socket).
    if (!item || !item->Exists() || !item->Visible() || item->Directory() || !item->IsRegularFile()) continue;
    const double t = item->ModificationDate().TotalSeconds();
    // Compared with the starting time, not the running maximum, so folder order does not matter:
    // from 100, files at 105 and then 103 are both taken and 105 is returned.
    if (!(t > time)) continue;
    // Raised before the size and decode checks, so a file left out there is not tried again by a
    // walk starting from the result.
    if (t > result) result = t;
    if (item->Length() > kImportFileLimit) {
      platform::DebugLog("DoImportFromFolder: file too large");
      continue;
    }
    DataValue value;
    std::string bytes;
    std::string fileType;
    const std::string title = RemoveFileNameExtension(ToUTF8(item->Name()));
    if (plugins::IsPictureFileMBS(item)) {
      if (auto in = platform::BinaryStream::Open(item)) bytes = in->ReadAll();
      if (auto picture = OpenPictureBytes(bytes)) {
        value = picture;
      } else {
        platform::DebugLog("DoImportFromFolder: " + NoPictureReason(bytes) + ", left out");
      }
    } else if (auto in = platform::TextInputStream::Open(item)) {
      fileType = "TEXT";
      value = ToUTF8(in->ReadAll());
    }
    // No value means that the file did not open or its picture did not decode.
    if (std::holds_alternative<std::monostate>(value)) continue;
    // Clip by clip: the picture goes with its clip to the store, which holds it within its budget.
    auto clip = std::make_shared<DataClass>(std::move(value), std::move(bytes), "", title, date, fileType);
    // Adds run in the order started, so the last file added ends up on top.
    std::make_shared<DataAddThread>(clip, true)->Start();
    if (gAutoSend) sends.push_back(std::make_shared<SendDataThread>(clip));
  }
  for (auto& job : sends) {
    job->Start();
    platform::Yield();
  }
  return result;
}

void StartImportFromFolder(const platform::FolderItemPtr& folder) {
  std::make_shared<platform::FunctionThread>([folder] { DoImportFromFolder(folder, 0); }, "DoImportFromFolder")
      ->Start();
}

}  // namespace SnapquilModule
