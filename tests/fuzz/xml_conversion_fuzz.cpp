// XML property lists from the network: the device-information conversion and the plist reader.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "sync/device_message.h"
#include "sync/xml_plist.h"

using namespace SnapquilModule;

namespace {
void Convert(const std::string& xml) {
  try {
    ParseXmlPlist(xml);
  } catch (const platform::RuntimeException&) {
  }
  try {
    CheckSnapquilSyncDataToBplist(xml);
  } catch (const platform::RuntimeException&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  Convert(in);
  // The same bytes as the inside of a device-information document, so the reading by key is
  // reached without the fuzzer having to find the document's frame first.
  Convert("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>4</key><dict>" + in +
          "</dict></dict></plist>");
  return 0;
}
