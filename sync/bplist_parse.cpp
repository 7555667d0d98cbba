/*
 * Finds the property list inside received data and parses it, giving nil when there is none. The
 * view form reads the caller's bytes in place, while the rvalue form moves the string into the
 * tree.
 */
#include "clip/bplist.h"
#include "platform/log.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {

std::shared_ptr<BplistClass> GetSnapquilBplist(const std::string& data) {
  return GetSnapquilBplist(std::string_view(data));
}

std::shared_ptr<BplistClass> GetSnapquilBplist(std::string_view data) {
  std::shared_ptr<BplistClass> tree;
  platform::CatchAndLog("AnalizeSnapquilBplist", [&] {
    std::string_view list = PickupBplistView(data);
    if (!list.empty()) tree = std::make_shared<BplistClass>(BplistClass::Borrowed{list});
  });
  return tree;
}

std::shared_ptr<BplistClass> GetSnapquilBplist(std::string&& data) {
  std::shared_ptr<BplistClass> tree;
  platform::CatchAndLog("AnalizeSnapquilBplist", [&] {
    std::string_view list = PickupBplistView(data);
    if (list.empty()) return;
    // Taken before the move: a position stays valid in the moved string, a pointer might not.
    const auto from = static_cast<std::size_t>(list.data() - data.data());
    tree = std::make_shared<BplistClass>(std::move(data), from, list.size());
  });
  return tree;
}

}  // namespace SnapquilModule
