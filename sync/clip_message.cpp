/*
 * Writes the message of one clip straight into its frame buffer, with object numbers fixed in
 * advance. AppendClipMessageStart writes objects 0 to 8, which group messages share, and Build
 * adds the item array, the item and the date as 9 to 15. An object's number is its place in the
 * writing order, so adding, dropping or moving one means changing the reference bytes too.
 */
#include "sync/clip_message.h"

#include <functional>
#include <vector>

#include "clip/data_class.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "sync/bplist_encoding.h"
#include "sync/identifiers.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {
namespace {

std::string Build(int32_t type, std::string_view value, const std::string& date, const std::string& oid,
                  const std::string& title) {
  // Begins with an extra 0 ahead of the objects, so object k has its offset at index k + 1; the
  // root's is 8.
  std::vector<uint32_t> offsets{0};
  std::string body;
  // One buffer for the whole frame: 8 header bytes, the body (UTF-16 at most doubles a text), the
  // offset table and trailer.
  body.reserve(8 + 160 + 2 * title.size() + value.size() * (type == 0 ? 2 : 1) + kFrameTailRoom(16));
  body.assign(8, '\0');
  AppendClipMessageStart(body, offsets, title, oid, 0x0F);
  // Offsets count from "bplist00", hence the 8 header bytes taken off.
  auto record = [&] { offsets.push_back(static_cast<uint32_t>(body.size() - 8)); };
  record();
  body += "\xA1\x0A";
  record();
  // Three key references, then three values: 0B, 0C and 04 go with 0D, 0E and 08. The item thus
  // reuses the clip's "oid" key and identifier instead of writing them twice.
  body += "\xD3\x0B\x0C\x04\x0D\x0E\x08";
  record();
  body += type == 0 ? "\x56" "string" : "\x59" "imageData";
  record();
  // The literal is split because the c of "createdBy" is a hex digit and would be read as part of
  // the escape.
  body += "\x59" "createdBy";
  record();
  if (type == 0) {
    body = CreateSnapquilStringData(std::move(body), MessageText(value));
    record();
    body += "\x10\x02";
  } else {
    body = CreateSnapquilPictureData(std::move(body), value);
    record();
    body += "\x10\x01";
  }
  record();
  body += '\x33';
  // A date that is not exactly 8 bytes long is replaced by the current time.
  body += date.size() == 8 ? date : SQLDateToBplistDate("");
  uint32_t tablePos = static_cast<uint32_t>(body.size() - 8);
  return FinishSnapquilFrame(std::move(body), tablePos, offsets);
}

std::string Guarded(const std::function<std::string()>& f) {
  std::string out;
  // A failed build gives an empty string, not a partly written frame.
  if (!platform::CatchAndLog("CreateSnapquilSendData", [&] { out = f(); })) return {};
  return out;
}

}  // namespace

// Expects body to hold the 8 header bytes and offsets its leading 0. The caller's next object is
// number 9.
std::size_t AppendClipMessageStart(std::string& body, std::vector<uint32_t>& offsets, const std::string& title,
                                   const std::string& oid, uint8_t dateRef) {
  body += "bplist00";
  auto record = [&] { offsets.push_back(static_cast<uint32_t>(body.size() - 8)); };
  record();
  body += "\xD1\x01\x02";  // root {"1": clip}
  record();
  body += "\x51" "1";
  record();
  // Keys 3 to 6, then values 7, 8, 9 and the date: 9 is the array the caller must write next.
  body += "\xD4\x03\x04\x05\x06\x07\x08\x09";
  const std::size_t datePos = body.size();
  body += static_cast<char>(dateRef);
  record();
  body += "\x55" "title";
  record();
  body += "\x53" "oid";
  record();
  body += "\x55" "items";
  record();
  body += "\x5C" "creationDate";
  record();
  body = CreateSnapquilStringData(std::move(body), title);
  record();
  // The identifier's count is measured: 5F 10 24 for the usual 36 characters.
  body = CreateSnapquilStringData(std::move(body), oid.empty() ? CreateSnapquilOID() : oid);
  return datePos;
}


std::string MessageText(std::string_view text) {
  return platform::ReplaceLineEndings(text, platform::EndOfLineText());
}

std::string CreateSnapquilRecieveData(const std::shared_ptr<DataClass>& clip) {
  return Guarded([&] {
    const DataClass& c = *platform::Need(clip);
    // A text read from a file is read where its message keeps it.
    if (c.mDataType == 0) return Build(0, c.TextView(), {}, {}, c.mTitle);
    return Build(1, c.mStrPic, {}, {}, c.mTitle);
  });
}

std::string CreateSnapquilRecieveBplistData(int32_t type, const std::string& value, const std::string& date,
                                            const std::string& oid, const std::string& title) {
  return Guarded([&] { return Build(type == 0 ? 0 : 1, value, date, oid, title); });
}

}  // namespace SnapquilModule
