/*
 * Turns a runtime type into a readable name by demangling it and cutting everything up to its last
 * top-level "::".
 */
#include "platform/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::string ClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop the namespaces, but not a "::" inside template arguments.
  std::size_t cut = std::string::npos;
  // For "a::Box<b::C>" the cut is 3; the inner "::" stands at depth 1 and is skipped, giving
  // "Box<b::C>".
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
  }
  return cut == std::string::npos ? name : name.substr(cut);
}

}  // namespace platform
