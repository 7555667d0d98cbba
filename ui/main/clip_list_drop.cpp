// Drops on the clip list: files, the files directly inside dropped folders, texts and pictures
// become clips, added with force (also while "Clip (always)" is off) and, with "Auto send", sent.
#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/folder_import.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "plugins/picture_plugins.h"
#include "sync/picture_types.h"
#include "sync/send_path.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;

// A file's name as a title: one line of printable text.
std::string PlainName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  return out;
}

struct DropJobs {
  std::string date;
  std::vector<std::shared_ptr<DataAddThread>> adds;
  std::vector<std::shared_ptr<SendDataThread>> sends;

  void Add(DataValue value, std::string bytes, const std::string& title, const std::string& type) {
    auto clip = std::make_shared<DataClass>(std::move(value), std::move(bytes), "", title, date, type);
    adds.push_back(std::make_shared<DataAddThread>(clip, true));
    if (gAutoSend) sends.push_back(std::make_shared<SendDataThread>(clip));
  }
};

// One file entry of a drop: a plain file within folder import's size limit becomes a clip; any
// other entry gives none. A failing entry is logged and left out.
void DropFile(DropJobs& jobs, const platform::FolderItemPtr& item) {
  platform::CatchAndLog("ListD_DropObject", [&] {
    if (!item || !item->Exists() || !item->Visible() || item->Directory()) return;
    if (!item->IsRegularFile()) {
      platform::DebugLog("ListD_DropObject: not a plain file, left out");
      return;
    }
    if (item->Length() > kImportFileLimit) {
      platform::DebugLog("ListD_DropObject: file too large, left out");
      return;
    }
    const std::string title = RemoveFileNameExtension(PlainName(ToUTF8(item->Name())));
    if (plugins::IsPictureFileMBS(item)) {
      std::string bytes;
      if (auto in = platform::BinaryStream::Open(item)) bytes = in->ReadAll();
      platform::PicturePtr picture = platform::DecodePicture(bytes);
      if (!picture) {
        platform::DebugLog("ListD_DropObject: a picture file that does not open, left out");
        return;
      }
      jobs.Add(picture, std::move(bytes), title, "");
    } else if (auto in = platform::TextInputStream::Open(item)) {
      jobs.Add(ToUTF8(in->ReadAll()), "", title, "TEXT");
    }
  });
}

}  // namespace

void SyncWin::ListD_Open() {
  ListD->AcceptFileDrop();
  ListD->AcceptTextDrop();
  ListD->AcceptPictureDrop();
}

void SyncWin::ListD_DropObject(platform::DragItem& obj) {
  DropJobs jobs;
  jobs.date = platform::Date().SQLDate();
  do {
    if (obj.FolderItemAvailable()) {
      platform::FolderItemPtr file = platform::FolderItem::FromPath(obj.FolderItemPath());
      std::vector<platform::FolderItemPtr> entries;
      if (file && file->Directory()) {
        platform::CatchAndLog("ListD_DropObject", [&] {
          const int count = file->Count();
          for (int i = 1; i <= count; ++i) entries.push_back(file->Item(i));
        });
      } else {
        entries.push_back(file);
      }
      for (const auto& entry : entries) DropFile(jobs, entry);
    } else if (obj.TextAvailable()) {
      platform::CatchAndLog("ListD_DropObject", [&] { jobs.Add(ToUTF8(obj.Text()), "", "", "TEXT"); });
    } else if (obj.PictureAvailable()) {
      platform::CatchAndLog("ListD_DropObject", [&] {
        if (platform::PicturePtr picture = obj.Picture()) jobs.Add(picture, "", "", "");
      });
    }
  } while (obj.NextItem());
  // All adds first, in the order of the drop, then the sends.
  for (auto& job : jobs.adds) {
    job->Start();
    platform::Yield();
  }
  for (auto& job : jobs.sends) {
    job->Start();
    platform::Yield();
  }
}
