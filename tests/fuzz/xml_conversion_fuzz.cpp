// XML property lists from the network: the plist reader, and the conversions of the clip and
// device-information messages that read them by key name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/exceptions.h"
#include "sync/clip_message.h"
#include "sync/device_message.h"
#include "sync/receive_analysis.h"
#include "sync/xml_plist.h"

using namespace SnapquilModule;

namespace {
void Convert(const std::string& xml) {
  try {
    ParseXmlPlist(xml);
  } catch (const platform::RuntimeException&) {
  }
  try {
    XmlClipMessage m = ReadXmlClipMessage(xml);
    if (m.kinds.size() != m.values.size() || m.date.size() != 8) std::abort();
    if (m.values.size() == 1) CreateSnapquilRecieveBplistData(m.kinds[0], m.values[0], m.date, m.oid, m.title);
  } catch (const platform::RuntimeException&) {
  }
  try {
    CheckSnapquilSyncDataToBplist(xml);
  } catch (const platform::RuntimeException&) {
  }
}

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  Convert(in);
  // The same bytes inside a device-information document, and as the items of a clip message, so
  // the reading by key is reached without the fuzzer having to find the document's frame first.
  Convert(kHead + ("<key>4</key><dict>" + in + "</dict></dict></plist>"));
  Convert(kHead + ("<key>1</key><dict><key>creationDate</key><date>2012-06-01T12:00:00Z</date>"
                   "<key>items</key><array>" + in + "</array><key>oid</key><string>x</string></dict></dict></plist>"));
  return 0;
}
