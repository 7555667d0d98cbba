#include "plugins/json_mbs.h"

namespace plugins {

std::shared_ptr<JSONMBS> JSONMBS::Parse(const std::string&, std::string*, int) { return nullptr; }
std::shared_ptr<JSONMBS> JSONMBS::Child(int index) const {
  return index >= 0 && index < ChildCount() ? mChildren[index] : nullptr;
}
std::shared_ptr<JSONMBS> JSONMBS::NextNode() const { return nullptr; }

}  // namespace plugins
