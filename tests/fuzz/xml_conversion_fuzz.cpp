// XML property lists from the network: the device-information conversion and the plist reader.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "sync/device_message.h"
#include "sync/xml_plist.h"

using namespace SnapquilModule;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  try {
    ParseXmlPlist(in);
  } catch (const platform::RuntimeException&) {
  }
  try {
    CheckSnapquilSyncDataToBplist(in);
  } catch (const platform::RuntimeException&) {
  }
  return 0;
}
