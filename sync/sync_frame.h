#pragma once
// The sync frame: "\0HTP", the little-endian length of the property list, then the list with its
// offset table and trailer. Every message of the pairing and sync channels travels in one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"

class BplistClass;

namespace SnapquilModule {

// gHTP and gHTPTag, the frame tag, are part of the core state.

// The frame sent when there is no clip: the tag alone.
std::string KeepAliveFrame();

// body: "bplist00" and the objects; tablePos: where the offset table starts (the body's length);
// offsets: a spare element 0, then the offset of each object. Returns the whole frame.
std::string CreateSnapquilHeaderFooterData(std::string body, uint32_t tablePos,
                                           const std::vector<uint32_t>& offsets);

// The same for a body that already begins with 8 spare bytes for the header (the builders' form,
// which spares copying the body): the header is written over them and the rest appended.
std::string FinishSnapquilFrame(std::string framed, uint32_t tablePos, const std::vector<uint32_t>& offsets);
// Room the offset table and trailer take, for reserving a builder's buffer up front.
constexpr std::size_t kFrameTailRoom(std::size_t objects) { return objects * 4 + 32; }

// "bplist00" and the objects of the first property list in a frame or a bare list, without the
// offset table and trailer; empty when the data holds no property list.
std::string PickupBplistString(std::string_view data);
// The same bytes as a view of data.
std::string_view PickupBplistView(std::string_view data);

// The parsed tree of the first property list in the data, or nil when it holds none. The tree
// reads its data and ASCII texts from data itself: data must stay unchanged while the tree or any
// node taken from it is in use. A temporary is kept by the tree.
std::shared_ptr<BplistClass> GetSnapquilBplist(const std::string& data);
std::shared_ptr<BplistClass> GetSnapquilBplist(std::string&& data);
// The same over bytes the caller keeps (a clip's message): they must outlive the tree.
std::shared_ptr<BplistClass> GetSnapquilBplist(std::string_view data);
inline std::shared_ptr<BplistClass> GetSnapquilBplist(const char* data) {
  return GetSnapquilBplist(std::string_view(data));
}

// True when the list ends in a trailer whose offset table fills exactly the bytes between the
// table position and the trailer; gives that position.
bool BplistTrailerFits(std::string_view list, uint64_t* tablePos = nullptr);

}  // namespace SnapquilModule
