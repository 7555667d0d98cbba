#pragma once
// The message of one clip (one text or one picture), framed: root {"1": {title, oid, items:
// [{string|imageData, createdBy, oid}], creationDate}} in 16 objects.
#include <cstdint>
#include <memory>
#include <string>

class DataClass;

namespace SnapquilModule {

// The frame of the clip's message with a new identifier and the current date; empty on failure.
std::string CreateSnapquilRecieveData(const std::shared_ptr<DataClass>& clip);
// The same message from loose fields: type 0 text, 1 picture; value the text or picture bytes;
// date the 8 encoded date bytes; oid the 36-character identifier. Empty on failure.
std::string CreateSnapquilRecieveBplistData(int32_t type, const std::string& value, const std::string& date,
                                            const std::string& oid, const std::string& title);

// The text as messages carry it: every line break made the platform's line ending.
std::string MessageText(const std::string& text);

}  // namespace SnapquilModule
