#pragma once
// The group message: several texts and pictures under one title, framed. Same root and keys as
// the single-clip message; each item has its own identifier, and the keys and integers the items
// have in common are written once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DataClass;

namespace SnapquilModule {

// One-byte object references allow 256 objects: 80 items of both kinds.
constexpr std::size_t kMaxGroupItems = 80;

// A new group clip of the given clips' items (groups among them opened up) under the title; the
// given clips are not changed. Nil when no item is left.
std::shared_ptr<DataClass> CreateSnapquilBindData(const std::vector<std::shared_ptr<DataClass>>& clips,
                                                  const std::string& title);
// The group frame of parallel kinds (0 text, else picture) and values. With exactly one value, the
// single-clip frame carrying the given date and identifier; otherwise the given ones are not used.
// Items beyond the limit are left out (logged).
std::string CreateSnapquilBindDataRaw(const std::vector<int32_t>& kinds, const std::vector<std::string>& values,
                                      const std::string& date, const std::string& oid, const std::string& title);
// Rebuilds a clip's message after its title or text was edited: a single clip in place (a new
// title only when not empty), a group as a new group clip.
std::shared_ptr<DataClass> CreateSnapquilData(const std::shared_ptr<DataClass>& clip, const std::string& title);

}  // namespace SnapquilModule
