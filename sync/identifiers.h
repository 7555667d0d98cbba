#pragma once
// Identifiers of UUID shape (8-4-4-4-12 upper-case hexadecimal digits).
#include <string>
#include <string_view>

namespace SnapquilModule {

// A new clip identifier from 16 bytes of the system's random source; empty on failure.
std::string CreateSnapquilOID();
// This computer's service identifier made from its name laid over a fixed template.
std::string GetClientService(std::string_view name);

}  // namespace SnapquilModule
