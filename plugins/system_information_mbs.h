#pragma once
// This computer's identity on the link.
#include <string>
#include <vector>

namespace plugins {

class SystemInformationMBS {
 public:
  // The host name; "" when none is set.
  static std::string ComputerName();
  // An identifier of this machine for this program, shaped 8-4-4-4-12 in upper-case hex. It is a
  // SHA-256 hash of "SnapquilVaxil:" and the machine id (/etc/machine-id, else
  // /var/lib/dbus/machine-id), never the machine id itself; "" when there is no machine id.
  static std::string MacUUID();
  // The MAC address of a stable network interface as upper-case hex bytes joined by ":", the same
  // on every run; "" when there is none. The environment variable SNAPQUIL_MAC_ADDRESS, when it
  // holds such an address (any letter case), overrides it: two copies of the program on one host
  // (in two network namespaces, or in tests) can so be told apart. It changes the pairing name and
  // id, so a copy started with another value no longer finds its partner. Unset (the default),
  // the interface's address is used; a value that is no address is ignored with a log line.
  static std::string MACAddressString();
};

// The rule behind MACAddressString, over a folder laid out like /sys/class/net: interfaces of type
// Ethernet with a non-zero unicast address, not loopback, bridges, tun/tap or names of virtual
// kinds (veth, docker, virbr, vnet, ifb, dummy, wg, ...). Among those, ones backed by a device
// come first, then ones whose address is permanent, then by name.
std::string ChooseMACAddress(const std::string& netFolder);
// Machine id text (32 hex digits, trimmed) to the identifier of MacUUID; "" when it is no id.
std::string MachineIdToUUID(const std::string& machineId);
// "aa:BB:..." (six bytes) to upper case; "" when the text is no MAC address.
std::string NormalizeMACAddress(const std::string& text);

}  // namespace plugins
