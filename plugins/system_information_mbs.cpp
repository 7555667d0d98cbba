/*
 * Derives a host name, a hashed machine identifier and a stable MAC address from system calls and
 * files. Small helpers trim and validate each raw value and answer with an empty string when it is
 * unusable, which the callers take as the signal to try the next source or skip the interface.
 * MACAddressString prefers a valid environment value and otherwise lets ChooseMACAddress filter
 * and rank the interfaces.
 */
#include "plugins/system_information_mbs.h"

#include <QCryptographicHash>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/log.h"

namespace plugins {

namespace {
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  // getline removes only the newline; the rest of the trailing blanks must go too, since callers
  // compare the line exactly, as with "1" for the type.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Prefixes match, so docker0 counts as virtual, while lo must match whole, or lowpan0 would pass
// for loopback.
bool VirtualName(const std::string& n) {
  static const char* kPrefixes[] = {"veth", "docker", "br-", "virbr", "vnet", "tun", "tap",
                                    "ifb", "dummy", "wg", "zt", "tailscale", "lxc", "lxd", "cni",
                                    "flannel", "cali", "vxlan", "vmnet", "vboxnet", "podman", "nlmon"};
  if (n == "lo") return true;
  for (const char* p : kPrefixes)
    if (StartsWith(n, p)) return true;
  return false;
}
}  // namespace

std::string NormalizeMACAddress(const std::string& text) {
  if (text.size() != 17) return {};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // With 17 characters, positions 2, 5, 8, 11 and 14 are the separators and the rest hex digits.
    // An address written with dashes is refused.
    if (i % 3 == 2) {
      if (c != ':') return {};
      out += ':';
      continue;
    }
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return {};
    out += c;
  }
  return out;
}

std::string SystemInformationMBS::ComputerName() {
  // Zero-filled, with the last byte kept out of the call, because gethostname need not terminate a
  // name it cuts short.
  char buf[HOST_NAME_MAX + 1] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string name(buf);
  if (name == "(none)") return {};  // the kernel's text for a host without a name
  return name;
}

std::string MachineIdToUUID(const std::string& machineId) {
  std::string id = machineId;
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  if (id.size() != 32 ||
      !std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return {};
  // The prefix and the letter case of id are part of the hashed input: changing either gives a
  // machine a new identifier.
  QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString("SnapquilVaxil:" + id),
                                               QCryptographicHash::Sha256);
  // Half of the 32-byte digest is kept: 16 bytes make the 32 hex digits cut up below.
  std::string hex = digest.left(16).toHex().toUpper().toStdString();
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::string SystemInformationMBS::MacUUID() {
  // The second path is tried when the first is unreadable and also when its text is no valid id.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string uuid = MachineIdToUUID(ReadFirstLine(path));
    if (!uuid.empty()) return uuid;
  }
  return {};
}

std::string ChooseMACAddress(const std::string& netFolder) {
  namespace fs = std::filesystem;
  // (no device, random address, name) sorts the preferred interface first.
  std::vector<std::tuple<bool, bool, std::string, std::string>> found;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception, and so an
  // empty result.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(netFolder, ec)) {
    std::string name = entry.path().filename().string();
    fs::path dir = entry.path();
    if (VirtualName(name)) continue;
    if (ReadFirstLine((dir / "type").string()) != "1") continue;  // Ethernet-like only
    if (fs::exists(dir / "bridge", ec) || fs::exists(dir / "tun_flags", ec)) continue;
    std::string mac = NormalizeMACAddress(ReadFirstLine((dir / "address").string()));
    if (mac.empty() || mac == "00:00:00:00:00:00" || mac == "FF:FF:FF:FF:FF:FF") continue;
    // A set low bit of the first byte is a group address, never an interface's own.
    if (std::stoi(mac.substr(0, 2), nullptr, 16) & 1) continue;
    bool noDevice = !fs::exists(dir / "device", ec);
    // An unreadable file gives an empty line, so the address then counts as permanent.
    bool random = ReadFirstLine((dir / "addr_assign_type").string()) == "1";
    found.emplace_back(noDevice, random, name, mac);
  }
  if (found.empty()) return {};
  // false sorts before true, and the name settles ties, so the choice does not depend on the order
  // in which the folder lists its entries.
  std::sort(found.begin(), found.end());
  return std::get<3>(found.front());
}

std::string SystemInformationMBS::MACAddressString() {
  // A variable set to nothing counts as unset and is passed over without the log line.
  if (const char* over = std::getenv("SNAPQUIL_MAC_ADDRESS"); over && *over) {
    std::string mac = NormalizeMACAddress(over);
    if (!mac.empty()) return mac;
    platform::DebugLog("SystemInformationMBS: SNAPQUIL_MAC_ADDRESS is no MAC address; ignored");
  }
  return ChooseMACAddress("/sys/class/net");
}

}  // namespace plugins
