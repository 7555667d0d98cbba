#include "sync/receive_analysis.h"

#include <vector>

#include "clip/bplist.h"
#include "clip/picture_cache.h"
#include "core/clip_paste.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/link_status.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "plugins/picture_plugins.h"
#include "sync/clip_message.h"
#include "sync/device_message.h"
#include "sync/group_message.h"
#include "sync/pairing_message.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {
namespace {

bool Has(const std::string& s, const char* text) { return s.find(text) != std::string::npos; }

platform::PicturePtr DecodeReceived(const std::string& bytes) {
  if (bytes.size() > kMaxReceivedPictureBytes) return nullptr;
  return StringToPictureRAV(bytes, "", "");
}

// The pictures of one message, each distinct byte string decoded once (off the event loop's
// thread while the analysis waits).
class MessagePictures {
 public:
  struct Entry {
    std::shared_ptr<const std::string> bytes;
    platform::PicturePtr picture;  // kept only until the first item has taken it
    int64_t pixels = 0;            // 0: the bytes hold no picture
  };
  Entry& Decode(std::string_view bytes) {
    for (Entry& e : mSeen)
      if (*e.bytes == bytes) return e;
    Entry e;
    // Bytes that no codec takes are neither copied nor handed to a worker.
    const bool tried = MayHoldPicture(bytes) && bytes.size() <= kMaxReceivedPictureBytes;
    e.bytes = std::make_shared<const std::string>(tried ? bytes : std::string_view());
    auto out = std::make_shared<platform::PicturePtr>();
    if (!e.bytes->empty()) clip_pictures::RunDecodeAside([out, b = e.bytes] { *out = DecodeReceived(*b); });
    e.picture = *out;
    if (e.picture) {
      e.pixels = int64_t(e.picture->Width()) * e.picture->Height();
    } else if (!platform::JpegScansWithinLimit(*e.bytes) || !platform::DecodeCostRefusal(*e.bytes).empty()) {
      platform::DebugLog("AnalizeSnapquilRecieveData: " + NoPictureReason(*e.bytes) + ", dropped");
    }
    mSeen.push_back(std::move(e));
    return mSeen.back();
  }

 private:
  std::vector<Entry> mSeen;
};

void LogCut(int32_t item, const std::string& why) {
  platform::DebugLog("AnalizeSnapquilRecieveData: message cut at item " + std::to_string(item) + ": " + why);
}

// True when the message's root dictionary has the device-information key "4".
bool IsDeviceInformation(const BplistClass& tree) {
  // The tree's one top node holds the root dictionary's entries.
  if (tree.mItem.size() < 2 || !tree.mItem[1]) return false;
  const BplistItemList& entries = tree.mItem[1]->mItem;
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i] && BplistModule::ValueText(entries[i]->mKey) == "4") return true;
  return false;
}

void WriteBack(const std::string& message) {
  if (!gTCPSync) return;
  if (gMode == 0) {
    if (gTCPSync->IsConnected()) {
      gTCPSync->Write(message);
      DoLedOnOff(true);
    }
  } else if (gMode == 1 && gRegistSyncListen) {
    gTCPSync->Write(message);
  }
}

}  // namespace

std::string CheckSnapquilRecieveDataToBplist(const std::string& xml) {
  try {
    XmlClipMessage m = ReadXmlClipMessage(xml);
    if (m.values.size() == 1) return CreateSnapquilRecieveBplistData(m.kinds[0], m.values[0], m.date, m.oid, m.title);
    return CreateSnapquilBindDataRaw(m.kinds, m.values, m.date, m.oid, m.title);
  } catch (const std::exception&) {
    return xml;
  }
}

std::string CheckSnapquilRecieveData(std::string data) {
  // A binary frame goes back as it came, without a copy.
  if (data.size() >= 16 && data.compare(8, 8, "bplist00") == 0) return data;
  std::string rest = data.size() > 8 ? data.substr(8) : std::string();
  if (Has(rest, "<key>1</key>") && Has(rest, "<key>creationDate</key>") && Has(rest, "<key>items</key>") &&
      Has(rest, "<key>createdBy</key>") && Has(rest, "<key>oid</key>"))
    return CheckSnapquilRecieveDataToBplist(rest);
  if (Has(rest, "<key>4</key>") && Has(rest, "<key>localizedModel</key>") && Has(rest, "<key>name</key>"))
    return CheckSnapquilSyncDataToBplist(rest);
  if (Has(rest, "<key>serverName</key>") && Has(rest, "<key>serverService</key>"))
    return CheckSnapquilServerDataToBplist(rest);
  return rest;
}

void AnalizeSnapquilRecieveData(std::string data) {
  platform::CatchAndLog("AnalizeSnapquilRecieveData", [&] {
    std::string message = CheckSnapquilRecieveData(std::move(data));
    auto tree = GetSnapquilBplist(message);
    if (!tree) return;
    std::string title = tree->GetKeyValue("title");
    std::string date = tree->GetKeyValue("creationDate");
    // Picture bytes are viewed in the message until a picture is taken from them.
    BplistText bytes = tree->GetKeyText("items", 1, "imageData");
    std::string text;
    if (bytes.empty()) text = tree->GetKeyValue("items", 1, "string");

    std::shared_ptr<ClipPasteThread> paste;
    std::shared_ptr<DataAddThread> add;
    MessagePictures pictures;
    int64_t pixels = 0;  // of the pictures queued from this message
    if (!text.empty()) {
      paste = std::make_shared<ClipPasteThread>(text);
      add = std::make_shared<DataAddThread>(text, "", std::move(message), title, date, "");
    } else if (!bytes.empty()) {
      if (title.empty()) title = RemoveFileNameExtension(tree->GetKeyValue("items", 1, "string"));
      MessagePictures::Entry& first = pictures.Decode(bytes.View());
      if (first.picture) {
        paste = std::make_shared<ClipPasteThread>(first.bytes, first.pixels);
        pixels = first.pixels;
        add = std::make_shared<DataAddThread>(first.picture, *first.bytes, std::move(message), title, date, "");
        paste->mClip = add->mData;
        first.picture.reset();
      }
    } else if (IsDeviceInformation(*tree)) {
      // Only device information is answered; a clip message without content is dropped, so two
      // copies of the program never bounce one back and forth.
      WriteBack(message);
      return;
    }
    // The tree reads the message's bytes in place, and they now belong to the add job's clip: the
    // clip is held here until the last item is read, whatever the job does with it meanwhile.
    const std::shared_ptr<DataClass> messageOwner = add ? add->mData : nullptr;
    // A first item without content still lets the later items be pasted.
    bool full = paste && !QueuePasteJob(paste);
    if (full) LogCut(1, "the paste queue is full");
    if (add) add->Start();

    int32_t count = tree->CountItems("items");
    if (count > static_cast<int32_t>(kMaxReceivedItems)) {
      LogCut(static_cast<int32_t>(kMaxReceivedItems) + 1, "more than " + std::to_string(kMaxReceivedItems) + " items");
      count = static_cast<int32_t>(kMaxReceivedItems);
    }
    for (int32_t i = 2; i <= count && !full; ++i) {
      platform::Yield();
      auto item = tree->NthItem("items", i);
      if (!item) continue;
      std::shared_ptr<ClipPasteThread> job;
      BplistText itemBytes = item->GetKeyText("imageData");
      if (!itemBytes.empty()) {
        MessagePictures::Entry& e = pictures.Decode(itemBytes.View());
        e.picture.reset();
        if (e.pixels == 0) continue;
        if (pixels + e.pixels > kMaxReceivedPixels) {
          LogCut(i, "its pictures come to more than " + std::to_string(kMaxReceivedPixels) + " pixels");
          break;
        }
        pixels += e.pixels;
        job = std::make_shared<ClipPasteThread>(e.bytes, e.pixels);
      } else {
        std::string itemText = item->GetKeyValue("string");
        if (itemText.empty()) continue;
        job = std::make_shared<ClipPasteThread>(platform::EndOfLineText() + itemText);
      }
      if (!QueuePasteJob(job)) {
        LogCut(i, "the paste queue is full");
        full = true;
      }
    }
    if (!gCpt.empty() && gClipPasteTimer) gClipPasteTimer->SetMode(platform::Timer::ModeMultiple);
  });
}

}  // namespace SnapquilModule
