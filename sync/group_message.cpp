/*
 * Joins several clips into one group message and wraps the result in a new clip.
 * CreateSnapquilBindData first flattens its input, opening clips that are already groups into
 * their items, and then gives BuildGroup plain views of the values. BuildGroup hands out object
 * numbers as it writes, sharing the repeated keys and integers between items. CreateSnapquilData
 * serves a clip that is to be encoded again, alone or as a group.
 */
#include "sync/group_message.h"

#include <string_view>

#include "clip/bplist.h"
#include "clip/data_class.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/identifiers.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {
namespace {

struct Item {
  int32_t kind;  // 0 text, 1 picture
  std::string_view value;
};

std::string BuildGroup(std::vector<Item> items, const std::string& title) {
  if (items.size() > kMaxGroupItems) {
    platform::DebugLog("CreateSnapquilBindData: " + std::to_string(items.size()) + " items, only " +
                       std::to_string(kMaxGroupItems) + " kept");
    // Items past the limit are cut from the end, so the first ones keep their order.
    items.resize(kMaxGroupItems);
  }
  std::size_t n = items.size();
  // 3n + 16 is the highest object count: ten before the items, three for each item (dictionary,
  // value, identifier), up to five shared keys and integers, and the date.
  std::size_t size = 8 + 160 + 2 * title.size() + n * 80 + kFrameTailRoom(3 * n + 16);
  for (const Item& it : items) size += it.value.size() * (it.kind == 0 ? 2 : 1) + 5;
  std::vector<uint32_t> offsets{0};
  std::string body;
  body.reserve(size);
  body.assign(8, '\0');
  // The date's number is known after the items.
  const std::size_t dateRef = AppendClipMessageStart(body, offsets, title, "", 0);
  auto record = [&] { offsets.push_back(static_cast<uint32_t>(body.size() - 8)); };
  record();
  body += BplistMarker(0xA0, static_cast<uint32_t>(n));
  const std::size_t refs = body.size();
  // One reference byte for each item, filled in when its dictionary gets a number. Each number
  // must therefore stay within 255; with all five shared objects written, the date is number 15 +
  // 3n, which reaches 255 at 80 items.
  body.append(n, '\0');
  record();

  // Objects 0 to 8 come from the shared start and 9 is the array. For two texts, the first item
  // takes 10 to 15 (dictionary, "string", "createdBy", value, integer, identifier), the second
  // just 16 to 18, and the date becomes 19.
  int next = 10;
  // -1 means not written yet; the first item that needs one of these objects writes it, and later
  // items refer to its number.
  int stringKey = -1, imageKey = -1, createdByKey = -1, two = -1, one = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const Item& it = items[i];
    bool text = it.kind == 0;
    int dict = next++;
    // Uses a position, not a pointer, so it still holds if the buffer has moved while growing.
    body[refs + i] = static_cast<char>(dict);
    int& kindKey = text ? stringKey : imageKey;
    bool newKindKey = kindKey < 0;
    if (newKindKey) kindKey = next++;
    bool newCreatedBy = createdByKey < 0;
    if (newCreatedBy) createdByKey = next++;
    // Numbers are given in the same order in which the objects are written below; changing one
    // order without the other would make the references point at the wrong objects.
    int value = next++;
    int& integer = text ? two : one;
    bool newInteger = integer < 0;
    if (newInteger) integer = next++;
    int id = next++;
    body += '\xD3';
    // Three keys, then their three values. The 4 is the "oid" key from the shared start, while
    // each item gets an identifier of its own.
    for (int ref : {kindKey, createdByKey, 4, value, integer, id}) body += static_cast<char>(ref);
    record();
    if (newKindKey) {
      body += text ? "\x56" "string" : "\x59" "imageData";
      record();
    }
    if (newCreatedBy) {
      body += "\x59" "createdBy";
      record();
    }
    body = text ? CreateSnapquilStringData(std::move(body), MessageText(it.value))
                : CreateSnapquilPictureData(std::move(body), it.value);
    record();
    if (newInteger) {
      body += text ? "\x10\x02" : "\x10\x01";
      record();
    }
    body = CreateSnapquilStringData(std::move(body), CreateSnapquilOID());
    record();
  }
  // The offset recorded after the last item belongs to the date, so next is its number and
  // replaces the placeholder byte.
  body[dateRef] = static_cast<char>(next);
  body += '\x33';
  body += SQLDateToBplistDate("");
  uint32_t tablePos = static_cast<uint32_t>(body.size() - 8);
  return FinishSnapquilFrame(std::move(body), tablePos, offsets);
}

}  // namespace

std::string CreateSnapquilBindDataRaw(const std::vector<int32_t>& kinds, const std::vector<std::string>& values,
                                      const std::string& date, const std::string& oid, const std::string& title) {
  // A single value becomes an ordinary clip message carrying the given date and oid. With more
  // values neither is used: BuildGroup makes new identifiers and takes the current time.
  if (values.size() == 1) {
    if (kinds.empty()) throw platform::OutOfBoundsException();
    return CreateSnapquilRecieveBplistData(kinds[0] == 0 ? 0 : 1, values[0], date, oid, title);
  }
  // Extra kinds are ignored, but a value without a kind is refused.
  if (kinds.size() < values.size()) throw platform::OutOfBoundsException();
  std::vector<Item> items;
  items.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) items.push_back({kinds[i] == 0 ? 0 : 1, values[i]});
  return BuildGroup(std::move(items), title);
}

std::shared_ptr<DataClass> CreateSnapquilBindData(const std::vector<std::shared_ptr<DataClass>>& clips,
                                                  const std::string& title) {
  // Each item as kind and value; texts and bytes taken from opened groups are kept here.
  std::vector<std::string> opened;
  opened.reserve(clips.size() * 4);
  struct Source {
    int32_t kind;
    // An index, because opened may grow and move its strings, which would leave an earlier view
    // dangling.
    std::size_t openedIndex;  // into opened, or npos for a given single clip
    std::shared_ptr<DataClass> clip;  // a given single clip, else nil
  };
  std::vector<Source> sources;
  for (const auto& clip : clips) {
    DataClass& c = *platform::Need(clip);
    std::shared_ptr<BplistClass> tree = GetSnapquilBplist(c.mRaw.View());
    int32_t count = tree ? tree->CountItems("items") : 0;
    // No readable message, or fewer than two items in it, makes the clip a single source whose
    // value is read from the clip itself.
    if (count < 2) {
      sources.push_back({c.mDataType == 0 ? 0 : 1, std::string::npos, clip});
      platform::Yield();
      continue;
    }
    // Items are numbered from 1. Picture bytes win over a text in the same entry, and an entry
    // with neither is left out.
    for (int32_t j = 1; j <= count; ++j) {
      auto entry = tree->NthItem("items", j);
      if (!entry) continue;
      std::string image = entry->GetKeyValue("imageData");
      if (!image.empty()) {
        opened.push_back(std::move(image));
        sources.push_back({1, opened.size() - 1, nullptr});
      } else if (std::string text = entry->GetKeyValue("string"); !text.empty()) {
        opened.push_back(std::move(text));
        sources.push_back({0, opened.size() - 1, nullptr});
      }
      platform::Yield();
    }
    platform::Yield();
  }
  // From here on the items are views of the clips' values: nothing yields until the body is
  // complete, so no other thread changes them meanwhile.
  if (sources.empty()) return nullptr;

  auto valueOf = [&](const Source& s) -> std::string_view {
    if (s.clip == nullptr) return opened[s.openedIndex];
    if (s.kind == 1) return s.clip->mStrPic;
    return s.clip->TextView();
  };
  std::vector<Item> items;
  items.reserve(sources.size());
  for (const Source& s : sources) items.push_back({s.kind, valueOf(s)});

  std::string frame = BuildGroup(items, title);
  // The group clip takes the first item's value; completing it sets kind, type code and count.
  const Source& first = sources.front();
  DataValue value;
  std::string strPic;
  if (first.kind == 0) {
    value = std::string(valueOf(first));
  } else {
    strPic = std::string(valueOf(first));
    // Only a picture that came as a single clip has a value to pass on; one taken from an opened
    // group leaves it empty.
    if (first.clip) value = first.clip->Value();
  }
  return std::make_shared<DataClass>(std::move(value), std::move(strPic), std::move(frame), title, "", "");
}

std::shared_ptr<DataClass> CreateSnapquilData(const std::shared_ptr<DataClass>& clip, const std::string& title) {
  DataClass& c = *platform::Need(clip);
  // A single clip is changed in place and the same pointer returned, with an empty title leaving
  // its own title. A group is opened and built anew as another clip, which can be nil if no item
  // is usable.
  if (c.mItemCount < 2) {
    if (!title.empty()) c.mTitle = title;
    c.mRaw = CreateSnapquilRecieveData(clip);
    // The bytes and a text still in the old message are taken from the new one.
    c.ShareWithRaw();
    return clip;
  }
  return CreateSnapquilBindData({clip}, title);
}

}  // namespace SnapquilModule
