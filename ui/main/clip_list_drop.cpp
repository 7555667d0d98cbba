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
#include "plugins/run_aside.h"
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
  std::vector<std::shared_ptr<SendDataThread>> sends;

  // Clip by clip: each add job starts as soon as its clip is made, in the order of the drop.
  void Add(DataValue value, std::string bytes, const std::string& title, const std::string& type) {
    auto clip = std::make_shared<DataClass>(std::move(value), std::move(bytes), "", title, date, type);
    std::make_shared<DataAddThread>(clip, true)->Start();
    platform::Yield();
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
      platform::PicturePtr picture = OpenPictureBytes(bytes);
      if (!picture) {
        platform::DebugLog("ListD_DropObject: " + NoPictureReason(bytes) + ", left out");
        return;
      }
      jobs.Add(picture, std::move(bytes), title, "");
    } else if (auto in = platform::TextInputStream::Open(item)) {
      jobs.Add(ToUTF8(in->ReadAll()), "", title, "TEXT");
    }
  });
}

// A dropped picture's PNG bytes, encoded on a worker while the drop's job waits.
std::string PngBytesAside(const platform::PicturePtr& picture) {
  auto bytes = std::make_shared<std::string>();
  plugins::RunAside([bytes, picture] { *bytes = plugins::PictureToPNGStringMBS(picture, 0); });
  return *bytes;
}

// What a drop brought, taken from the drag item while the drop lasts.
struct Dropped {
  platform::DropItem::Kind kind;
  std::string path, text;
  std::string bytes;  // a picture's file bytes as another program offered them
  platform::PicturePtr picture;
};

// Reads the dropped files and folders and makes the clips, in a job of its own: the files are read
// and their pictures decoded while the event loop goes on.
void AddDropped(const std::vector<Dropped>& dropped, const std::string& date) {
  DropJobs jobs;
  jobs.date = date;
  for (const Dropped& d : dropped) {
    if (d.kind == platform::DropItem::File) {
      platform::FolderItemPtr file = platform::FolderItem::FromPath(d.path);
      if (file && file->Directory()) {
        std::vector<platform::FolderItemPtr> entries;
        platform::CatchAndLog("ListD_DropObject", [&] {
          const int count = file->Count();
          for (int i = 1; i <= count; ++i) {
            entries.push_back(file->Item(i));
            platform::Yield();
          }
        });
        for (const auto& entry : entries) DropFile(jobs, entry);
      } else {
        DropFile(jobs, file);
      }
    } else if (d.kind == platform::DropItem::Text) {
      platform::CatchAndLog("ListD_DropObject", [&] { jobs.Add(d.text, "", "", "TEXT"); });
    } else {
      platform::CatchAndLog("ListD_DropObject", [&] {
        platform::PicturePtr picture = d.picture ? d.picture : OpenPictureBytes(d.bytes);
        if (!picture) {
          platform::DebugLog("ListD_DropObject: " + NoPictureReason(d.bytes) + ", left out");
          return;
        }
        jobs.Add(picture, PngBytesAside(picture), "", "");
      });
    }
    platform::Yield();
  }
  // All adds first, in the order of the drop, then the sends.
  for (auto& job : jobs.sends) {
    job->Start();
    platform::Yield();
  }
}

}  // namespace

void SyncWin::ListD_Open() {
  ListD->AcceptFileDrop();
  ListD->AcceptTextDrop();
  ListD->AcceptPictureDrop();
}

void SyncWin::ListD_DropObject(platform::DragItem& obj) {
  std::vector<Dropped> dropped;
  do {
    if (obj.FolderItemAvailable()) {
      dropped.push_back({platform::DropItem::File, obj.FolderItemPath(), "", "", nullptr});
    } else if (obj.TextAvailable()) {
      std::string text;
      if (platform::CatchAndLog("ListD_DropObject", [&] { text = ToUTF8(obj.Text()); }))
        dropped.push_back({platform::DropItem::Text, "", std::move(text), "", nullptr});
    } else if (obj.PictureAvailable()) {
      // Bytes another program offered are decoded by the job, aside.
      std::string bytes = obj.PictureBytes();
      platform::PicturePtr picture = bytes.empty() ? obj.Picture() : nullptr;
      if (picture || !bytes.empty()) dropped.push_back({platform::DropItem::Picture, "", "", std::move(bytes), picture});
    }
  } while (obj.NextItem());
  const std::string date = platform::Date().SQLDate();
  std::make_shared<platform::FunctionThread>([dropped = std::move(dropped), date] { AddDropped(dropped, date); },
                                             "ListD_DropObject")
      ->Start();
}
