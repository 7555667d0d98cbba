#include "sync/pairing_message.h"

#include <cstdint>
#include <vector>

#include "clip/bplist.h"
#include "core/core_state.h"
#include "core/settings_file.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "plugins/system_information_mbs.h"
#include "sync/bplist_encoding.h"
#include "sync/receive_analysis.h"
#include "sync/sync_frame.h"
#include "sync/xml_plist.h"

namespace SnapquilModule {
namespace {

// Frame builder shared by both messages: keys written raw, values by the measured string encoder.
struct Body {
  std::vector<uint32_t> offsets{0};
  std::string bytes = std::string(8, '\0') + "bplist00";
  void Next() { offsets.push_back(static_cast<uint32_t>(bytes.size() - 8)); }
  void Raw(std::string_view b) {
    Next();
    bytes += b;
  }
  void Text(std::string_view t) {
    Next();
    bytes = CreateSnapquilStringData(std::move(bytes), t);
  }
  std::string Finish() {
    uint32_t tablePos = static_cast<uint32_t>(bytes.size() - 8);
    return FinishSnapquilFrame(std::move(bytes), tablePos, offsets);
  }
};

template <class F>
std::string Guarded(const char* name, F f) {
  std::string out;
  if (!platform::CatchAndLog(name, [&] { out = f(); })) return {};
  return out;
}

bool Listed(const std::vector<std::string>& list, const std::string& v) {
  for (const auto& s : list)
    if (s == v) return true;
  return false;
}

}  // namespace

std::string PairingId() {
  std::string mac;
  for (char c : plugins::SystemInformationMBS::MACAddressString())
    if (c != ':') mac += c;
  return platform::TextLower("766178696C" + mac);
}

std::string CleanPeerName(std::string_view text) {
  std::string s = platform::StripControlCharacters(text);
  if (s.size() <= kMaxPeerNameBytes) return s;
  std::size_t cut = kMaxPeerNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

std::string CreateSnapquilRegistData(const std::string& code) {
  return Guarded("CreateSnapquilRegistData", [&] {
    Body b;
    b.Raw("\xD3\x01\x02\x03\x04\x05\x06");
    b.Raw("\x5C" "registerCode");
    b.Raw("\x5D" "clientService");
    b.Raw("\x5A" "clientName");
    // Measured counts: 54 for the four-digit code and 5F 10 24 for the 36-character id, as fixed
    // bytes would give, but never a count that misdescribes what follows.
    b.Text(code);
    b.Text(gMyClientService);
    b.Text(gMyClientName);
    return b.Finish();
  });
}

std::string CreateSnapquilServerBplistData(const std::string& name, const std::string& service) {
  return Guarded("CreateSnapquilServerData", [&] {
    Body b;
    b.Raw("\xD2\x01\x02\x03\x04");
    b.Raw("\x5A" "serverName");
    b.Raw("\x5D" "serverService");
    b.Text(name);
    b.Text(service);
    return b.Finish();
  });
}

std::string CreateSnapquilServerData() { return CreateSnapquilServerBplistData(gMyClientName, gClientService); }

bool AnalizeSnapquilRegistData(const std::string& data) {
  std::string message = CheckSnapquilRecieveData(data);
  auto tree = GetSnapquilBplist(message);
  if (!tree) return false;
  std::string code = tree->GetKeyValue("registerCode");
  // A code is four digits; an empty pass code (none drawn) matches nothing.
  if (gPassCode.empty() || code.size() != 4 || code != gPassCode) return false;
  gClientName = CleanPeerName(tree->GetKeyValue("clientName"));
  gClientService = PairingId();
  if (!Listed(gRegClientName, gClientName) || !Listed(gRegClientService, gClientService)) {
    gRegClientName.push_back(gClientName);
    gRegClientService.push_back(gClientService);
  }
  // Saved at once, as the other side saves its answer: a crash must not lose one half of a pair.
  SnapquilInfoWrite();
  return true;
}

bool AnalizeSnapquilServerData(const std::string& data) {
  bool recorded = false;
  platform::CatchAndLog("AnalizeSnapquilServerData", [&] {
    std::string message = CheckSnapquilRecieveData(data);
    auto tree = GetSnapquilBplist(message);
    if (!tree) return;
    std::string name = CleanPeerName(tree->GetKeyValue("serverName"));
    std::string service = CleanPeerName(tree->GetKeyValue("serverService"));
    // A malformed answer leaves the current server as it was.
    if (name.empty() || service.empty()) return;
    gServerName = name;
    gServerService = service;
    if (!Listed(gRegServerName, gServerName) || !Listed(gRegServerService, gServerService)) {
      gRegServerName.push_back(gServerName);
      gRegServerService.push_back(gServerService);
    }
    SnapquilInfoWrite();
    recorded = true;
  });
  return recorded;
}

std::string CheckSnapquilServerDataToBplist(const std::string& xml) {
  // By key name, in any order.
  PlistValue root = ParseXmlPlist(xml);
  const PlistValue* name = root.Find("serverName");
  const PlistValue* service = root.Find("serverService");
  if (!name || !service) throw platform::RuntimeException("no pairing answer");
  return CreateSnapquilServerBplistData(name->text, service->text);
}

}  // namespace SnapquilModule
