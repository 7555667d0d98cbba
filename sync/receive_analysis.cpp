#include "sync/receive_analysis.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "clip/bplist.h"
#include "core/clip_paste.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/link_status.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "plugins/picture_plugins.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/device_message.h"
#include "sync/group_message.h"
#include "sync/pairing_message.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"
#include "sync/xml_plist.h"

namespace SnapquilModule {
namespace {

bool Has(const std::string& s, const char* text) { return s.find(text) != std::string::npos; }

platform::PicturePtr DecodeReceived(const std::string& bytes) {
  if (bytes.size() > kMaxReceivedPictureBytes) return nullptr;
  return StringToPictureRAV(bytes, "", "");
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

std::string XmlDateToBplistDate(const std::string& iso) {
  int y, mo, d, h, mi, s;
  char z = 0;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 && z == 'Z' &&
      mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 61) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    double unixSeconds = static_cast<double>(timegm(&t));
    double seconds = platform::Date::FromUnixTime(unixSeconds).SecondsSince2001();
    uint64_t bits = std::bit_cast<uint64_t>(std::floor(seconds));
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
  }
  return SQLDateToBplistDate("");
}

std::string DecodeImageData(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/' || c == '=';
    if (!ok) throw platform::UnsupportedFormatException("DecodeImageData: not Base64");
    clean += c;
  }
  return platform::DecodeBase64(clean);
}

std::string CheckSnapquilRecieveDataToBplist(const std::string& xml) {
  try {
    // By key name, so key order and empty elements do not lose the message.
    PlistValue root = ParseXmlPlist(xml);
    const PlistValue* clip = root.Find("1");
    if (!clip || clip->kind != PlistValue::Dict) return xml;
    const PlistValue* items = clip->Find("items");
    if (!items || items->kind != PlistValue::Array) return xml;
    std::vector<int32_t> kinds;
    std::vector<std::string> values;
    for (const PlistValue& item : items->items) {
      if (kinds.size() >= kMaxGroupItems) break;
      if (const PlistValue* s = item.Find("string")) {
        kinds.push_back(0);
        values.push_back(s->text);
      } else if (const PlistValue* p = item.Find("imageData")) {
        kinds.push_back(1);
        values.push_back(DecodeImageData(p->text));
      }
      platform::Yield();
    }
    std::string date;
    if (const PlistValue* v = clip->Find("creationDate")) date = v->text;
    std::string oid, title;
    if (const PlistValue* v = clip->Find("oid")) oid = v->text;
    if (const PlistValue* v = clip->Find("title")) title = v->text;
    // An identifier that is not of the usual shape is replaced by a new one.
    if (oid.size() != 36 || !platform::IsValidUTF8(oid) || platform::TextLength(oid) != 36) oid.clear();
    std::string encodedDate = XmlDateToBplistDate(date);
    if (values.size() == 1) return CreateSnapquilRecieveBplistData(kinds[0], values[0], encodedDate, oid, title);
    return CreateSnapquilBindDataRaw(kinds, values, encodedDate, oid, title);
  } catch (const std::exception&) {
    return xml;
  }
}

std::string CheckSnapquilRecieveData(const std::string& data) {
  std::string rest = data.size() > 8 ? data.substr(8) : std::string();
  if (rest.compare(0, 8, "bplist00") == 0) return data;
  if (Has(rest, "<key>1</key>") && Has(rest, "<key>creationDate</key>") && Has(rest, "<key>items</key>") &&
      Has(rest, "<key>createdBy</key>") && Has(rest, "<key>oid</key>"))
    return CheckSnapquilRecieveDataToBplist(rest);
  if (Has(rest, "<key>4</key>") && Has(rest, "<key>localizedModel</key>") && Has(rest, "<key>name</key>"))
    return CheckSnapquilSyncDataToBplist(rest);
  if (Has(rest, "<key>serverName</key>") && Has(rest, "<key>serverService</key>"))
    return CheckSnapquilServerDataToBplist(rest);
  return rest;
}

void AnalizeSnapquilRecieveData(const std::string& data) {
  platform::CatchAndLog("AnalizeSnapquilRecieveData", [&] {
    std::string message = CheckSnapquilRecieveData(data);
    auto tree = GetSnapquilBplist(message);
    if (!tree) return;
    std::string title = tree->GetKeyValue("title");
    std::string date = tree->GetKeyValue("creationDate");
    std::string bytes = tree->GetKeyValue("items", 1, "imageData");
    std::string text;
    if (bytes.empty()) text = tree->GetKeyValue("items", 1, "string");

    std::shared_ptr<ClipPasteThread> paste;
    std::shared_ptr<DataAddThread> add;
    if (!text.empty()) {
      paste = std::make_shared<ClipPasteThread>(text);
      add = std::make_shared<DataAddThread>(text, "", message, title, date, "");
    } else if (!bytes.empty()) {
      if (title.empty()) title = RemoveFileNameExtension(tree->GetKeyValue("items", 1, "string"));
      if (platform::PicturePtr picture = DecodeReceived(bytes)) {
        paste = std::make_shared<ClipPasteThread>(plugins::CloneMBS(picture), bytes);
        add = std::make_shared<DataAddThread>(picture, bytes, message, title, date, "");
      }
    } else if (IsDeviceInformation(*tree)) {
      // Only device information is answered; a clip message without content is dropped, so two
      // copies of the program never bounce one back and forth.
      WriteBack(message);
      return;
    } else {
      return;
    }
    if (paste) gCpt.push_back(paste);
    if (add) add->Start();

    int32_t count = tree->CountItems("items");
    if (count > static_cast<int32_t>(kMaxReceivedItems)) count = static_cast<int32_t>(kMaxReceivedItems);
    for (int32_t i = 2; i <= count; ++i) {
      platform::Yield();
      auto item = tree->NthItem("items", i);
      if (!item) continue;
      std::string itemBytes = item->GetKeyValue("imageData");
      if (!itemBytes.empty()) {
        if (platform::PicturePtr picture = DecodeReceived(itemBytes))
          gCpt.push_back(std::make_shared<ClipPasteThread>(plugins::CloneMBS(picture), itemBytes));
        continue;
      }
      std::string itemText = item->GetKeyValue("string");
      if (!itemText.empty()) gCpt.push_back(std::make_shared<ClipPasteThread>(platform::EndOfLineText() + itemText));
    }
    if (!gCpt.empty() && gClipPasteTimer) gClipPasteTimer->SetMode(platform::Timer::ModeMultiple);
  });
}

}  // namespace SnapquilModule
