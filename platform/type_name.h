#pragma once
// The plain class name of an object (no namespaces), for log lines of dispatch points.
#include <string>
#include <typeinfo>

namespace platform {

std::string ClassName(const std::type_info& type);

}  // namespace platform
