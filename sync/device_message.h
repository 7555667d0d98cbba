#pragma once
// The device-information message: root {"4": {"localizedModel": model, "name": name}}.
#include <string>

namespace SnapquilModule {

// The frame of the message holding the two texts.
std::string CreateSnapquilSyncData(const std::string& model, const std::string& name);
// The same frame from an XML property list of device information (the data after its frame
// header). Throws platform::RuntimeException when the text holds no such list.
std::string CheckSnapquilSyncDataToBplist(const std::string& xml);

}  // namespace SnapquilModule
