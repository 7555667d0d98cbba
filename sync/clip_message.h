#pragma once
// The message of one clip (one text or one picture), framed: root {"1": {title, oid, items:
// [{string|imageData, createdBy, oid}], creationDate}} in 16 objects.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DataClass;

namespace SnapquilModule {

// The frame of the clip's message with a new identifier and the current date; empty on failure.
std::string CreateSnapquilRecieveData(const std::shared_ptr<DataClass>& clip);
// The same message from loose fields: type 0 text, 1 picture; value the text or picture bytes;
// date the 8 encoded date bytes; oid the 36-character identifier. Empty on failure.
std::string CreateSnapquilRecieveBplistData(int32_t type, const std::string& value, const std::string& date,
                                            const std::string& oid, const std::string& title);

// The start that clip and group messages share, appended after the 8 frame-header bytes:
// "bplist00", the root {"1": clip}, the clip's four keys, its title and identifier (a new one when
// empty), each object's offset recorded. dateRef is the date's object number, or 0 for a
// placeholder byte that the caller fills in; the position of that byte is returned.
std::size_t AppendClipMessageStart(std::string& body, std::vector<uint32_t>& offsets, const std::string& title,
                                   const std::string& oid, uint8_t dateRef);

// The text as messages carry it: every line break made the platform's line ending.
std::string MessageText(std::string_view text);

}  // namespace SnapquilModule
