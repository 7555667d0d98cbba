#pragma once
// Messages received on the sync channel: normalising (XML property lists converted to the binary
// frame), and the analysis that turns a clip message into paste jobs and one clip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SnapquilModule {

// Items of one received message that are pasted or decoded: the group writer's own limit.
inline constexpr std::size_t kMaxReceivedItems = 80;
// Largest picture bytes of one received item that are decoded.
inline constexpr std::size_t kMaxReceivedPictureBytes = 32u << 20;
// Pixels that the picture items of one message may decode to, all together (a picture named by
// several items counts for each); the items beyond are not pasted.
inline constexpr int64_t kMaxReceivedPixels = int64_t(128) << 20;
// Longest identifier of an XML clip message kept as it came.
inline constexpr std::size_t kMaxReceivedOidBytes = 128;

// A binary frame as it came; an XML clip, device-information or pairing-answer message converted
// to its binary frame; anything else without its first 8 bytes.
std::string CheckSnapquilRecieveData(std::string data);
// The frame of the clip message that the XML text holds, read by key name; the text unchanged
// when it holds none.
std::string CheckSnapquilRecieveDataToBplist(const std::string& xml);
// Base64 with tabs, line breaks and spaces removed. Throws platform::UnsupportedFormatException
// for any other byte outside the alphabet.
std::string DecodeImageData(const std::string& text);
// One whole received frame: paste jobs for its items, one add job for the clip; a device-
// information message is written back. Failures are logged "AnalizeSnapquilRecieveData".
void AnalizeSnapquilRecieveData(std::string data);

// The values of an XML clip message, as the message builders take them.
struct XmlClipMessage {
  std::vector<int32_t> kinds;      // 0 text, 1 picture, one per item with content
  std::vector<std::string> values; // the text, or the picture's bytes
  std::string date;                // the encoded 8 date bytes
  std::string oid;                 // empty when a new identifier is to be made
  std::string title;
};
// Reads the XML text of a clip message by key name. Throws platform::RuntimeException (or a
// subclass) for a text that holds none.
XmlClipMessage ReadXmlClipMessage(const std::string& xml);

// The encoded 8 date bytes for an XML property-list date ("2012-06-01T12:00:00Z", UTC); the
// current moment when the text is no such date.
std::string XmlDateToBplistDate(const std::string& isoText);

}  // namespace SnapquilModule
