/*
 * Builds the device-information frame from two texts, or from an XML list that holds them. The
 * seven objects are written in number order, 0 to 6, each offset recorded just before its object,
 * so the reference bytes hold only while this order is kept.
 */
#include "sync/device_message.h"

#include <cstdint>
#include <vector>

#include "platform/exceptions.h"
#include "sync/bplist_encoding.h"
#include "sync/sync_frame.h"
#include "sync/xml_plist.h"

namespace SnapquilModule {

std::string CreateSnapquilSyncData(const std::string& model, const std::string& name) {
  std::vector<uint32_t> offsets{0};
  std::string body(8, '\0');
  body += "bplist00";
  auto record = [&] { offsets.push_back(static_cast<uint32_t>(body.size() - 8)); };
  record();
  body += "\xD1\x01\x02";
  record();
  body += "\x51" "4";
  record();
  // Keys 3 and 4 go with values 5 and 6, the model and the name.
  body += "\xD2\x03\x04\x05\x06";
  record();
  // Fourteen characters, the longest count that still fits inside the marker byte.
  body += "\x5E" "localizedModel";
  record();
  body += "\x54" "name";
  record();
  body = CreateSnapquilStringData(std::move(body), model);
  record();
  body = CreateSnapquilStringData(std::move(body), name);
  uint32_t tablePos = static_cast<uint32_t>(body.size() - 8);
  return FinishSnapquilFrame(std::move(body), tablePos, offsets);
}

std::string CheckSnapquilSyncDataToBplist(const std::string& xml) {
  // Read by key name: the keys may come in any order, and an empty <string/> is an empty text.
  PlistValue root = ParseXmlPlist(xml);
  const PlistValue* info = root.Find("4");
  if (!info || info->kind != PlistValue::Dict) throw platform::RuntimeException("no device information");
  const PlistValue* model = info->Find("localizedModel");
  const PlistValue* name = info->Find("name");
  // Both keys must be present, but an empty text is accepted.
  if (!model || !name) throw platform::RuntimeException("no device information");
  return CreateSnapquilSyncData(model->text, name->text);
}

}  // namespace SnapquilModule
