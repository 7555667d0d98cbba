#include "clip/bplist.h"
#include "platform/log.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {

std::shared_ptr<BplistClass> GetSnapquilBplist(const std::string& data) {
  std::shared_ptr<BplistClass> tree;
  platform::CatchAndLog("AnalizeSnapquilBplist", [&] {
    std::string list = PickupBplistString(data);
    if (!list.empty()) tree = std::make_shared<BplistClass>(std::move(list));
  });
  return tree;
}

}  // namespace SnapquilModule
