/*
 * Decides which announced host may act as the paired partner, and remembers that host.
 * ChoosePartnerIn collects the table rows with the pair's name and ChoosePartner judges them
 * against the pin; a refusal can then be shown and logged through ReportPartnerRefused.
 * NotePartnerFrame sets or replaces a pin once a readable frame has come in. The pins live in
 * gPins, and PinPartner writes the file when a host changes. ReadPartnerPins clears the pins
 * before loading, and a later write builds the file from gPins alone, so it has to run before pins
 * are set.
 */
#include "link/partner_pin.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/partner_pins_file.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "sync/receive_analysis.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {

std::string gSyncHost;
std::string gPairingHost;

namespace {

// Keyed by the pair's service id. A pin may hold only an address; such a pin lasts for this run,
// as the file stores host names alone.
std::map<std::string, PartnerPin> gPins;
// The reason logged last. A successful choice clears it, so the same trouble is logged again when
// it returns after a good connection.
std::string gLastRefusal;
std::set<std::string> gToldElsewhere;  // host and pin of each refusal the user was told of

// \"Studio.Local.\" and \"studio.local\" both become \"studio.local\". The lambda takes unsigned
// char because tolower is undefined for negative values, which a plain char can hold for bytes
// above 127.
std::string HostKey(std::string host) {
  while (!host.empty() && host.back() == '.') host.pop_back();
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

std::string Shown(const std::string& host) { return host.empty() ? "(no host name)" : host; }

constexpr uint64_t kMaxPinsBytes = 256 * 1024;
constexpr const char* kLearnedAgain = "the partner's host is learned again from its first readable frame";

// A pair counts in either mode, as the current one or as a registered one. Pins of other pairs
// stay in memory but drop out of the file at the next write.
bool Paired(const std::string& service) {
  auto in = [&](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), service) != list.end();
  };
  return service == gServerService || service == gClientService || in(gRegServerService) || in(gRegClientService);
}

void WritePins() {
  platform::CatchAndLog("PartnerPins", [] {
    platform::FolderItemPtr file = GetSnapquilFile(kPartnerPinsFileName);
    auto out = platform::TextOutputStream::Create(file);
    if (!out) throw platform::IOException(std::string(kPartnerPinsFileName) + " cannot be created");
    std::map<std::string, std::string> hosts;
    for (const auto& [service, pin] : gPins)
      if (Paired(service)) hosts.emplace(service, pin.host);
    out->Write(PartnerPinsText(hosts));
    out->Close();
  });
}

// Why the file's pins cannot be taken; empty when they can.
std::string ReadPins(const platform::FolderItemPtr& file, std::map<std::string, PartnerPin>& pins) {
  std::string bytes;
  try {
    bytes = platform::ReadWholeFile(file->NativePath(), kMaxPinsBytes);
  } catch (const platform::FileTooLargeException& e) {
    return std::to_string(e.size) + " bytes";
  } catch (const platform::IOException&) {
    return "it cannot be read";
  }
  std::map<std::string, std::string> hosts;
  std::string why = ParsePartnerPins(bytes, hosts);
  // When parsing fails, hosts is still empty and pins receives nothing.
  for (const auto& [service, host] : hosts) pins.emplace(service, PartnerPin{host, {}});
  return why;
}

// The text with each mark replaced by its value, as one line of plain text (values are not searched
// for marks again).
std::string Filled(const std::string& text, const std::vector<std::pair<std::string, std::string>>& marks) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // Every mark is tried at the current position and the first that fits wins. Inserted text is
    // skipped, so a host that calls itself \"<PAIRED>\" appears just so and is not filled in.
    auto mark = std::find_if(marks.begin(), marks.end(),
                             [&](const auto& m) { return text.compare(i, m.first.size(), m.first) == 0; });
    if (mark == marks.end()) {
      out += text[i++];
      continue;
    }
    out += platform::StripControlCharacters(mark->second);
    i += mark->first.size();
  }
  return out;
}

}  // namespace

bool SameHost(const std::string& a, const std::string& b) { return HostKey(a) == HostKey(b); }

PartnerChoice ChoosePartner(const std::vector<PartnerRow>& rows, const PartnerPin& pin) {
  PartnerChoice choice;
  if (rows.empty()) return choice;
  const std::string& host = rows.front().host;
  // This test comes before the pin is looked at: if a second host announces the name, even the
  // pinned host is refused. Several rows of one host, such as one per address, pass.
  for (const PartnerRow& row : rows) {
    if (!SameHost(row.host, host)) {
      choice.outcome = PartnerChoice::kRefused;
      choice.reason = "two hosts announce the partner's service: " + Shown(host) + " and " + Shown(row.host);
      return choice;
    }
  }
  choice.host = host;
  for (const PartnerRow& row : rows) choice.ips.push_back(row.ip);
  bool trusted = true;
  // A pinned host outranks a pinned address. With the host known, a new address of the same host
  // is accepted.
  if (!pin.host.empty()) {
    trusted = SameHost(pin.host, host);
    if (!trusted) {
      choice.reason = "the partner's service is announced by " + Shown(host) + ", not by the paired host " + pin.host;
      choice.pinned = pin.host;
    }
  } else if (!pin.address.empty()) {
    // One row with the pinned address is enough, and all rows of that host then stay in the
    // choice.
    trusted = std::any_of(rows.begin(), rows.end(), [&](const PartnerRow& r) { return AddressPart(r.ip) == pin.address; });
    if (!trusted) {
      choice.reason = "the partner's service is announced by " + Shown(host) + ", not from the paired address " +
                      pin.address;
      choice.pinned = pin.address;
    }
  }
  if (!trusted) {
    choice.outcome = PartnerChoice::kRefused;
    // The refused host stays in the result for the report, but its addresses are removed so that a
    // caller has none to connect to.
    choice.ips.clear();
    return choice;
  }
  choice.outcome = PartnerChoice::kChosen;
  return choice;
}

PartnerPin PinnedPartner(const std::string& service) {
  auto it = gPins.find(service);
  return it == gPins.end() ? PartnerPin{} : it->second;
}

void PinPartner(const std::string& service, const PartnerPin& pin) {
  if (service.empty()) return;
  // The old host is read before the map changes. A pin that differs only in its address is kept in
  // memory without writing the file.
  const std::string before = PinnedPartner(service).host;
  if (pin.Empty()) gPins.erase(service);
  else gPins[service] = pin;
  if (pin.host != before) WritePins();
}

void ReadPartnerPins() {
  gPins.clear();
  platform::FolderItemPtr file = GetSnapquilFile(kPartnerPinsFileName);
  if (!file) return;
  if (!file->Exists()) {
    if (!gServerService.empty() || !gClientService.empty())
      platform::DebugLog(std::string("PartnerPins: no host kept with the pairing; ") + kLearnedAgain);
    return;
  }
  // The file is read into a separate map and taken over only when all of it is good, so a damaged
  // file leaves no partial set of pins.
  std::map<std::string, PartnerPin> pins;
  const std::string why = ReadPins(file, pins);
  if (why.empty()) {
    gPins = std::move(pins);
    return;
  }
  const std::string aside = KeepFileAside(file);
  platform::DebugLog("PartnerPins: damaged " + std::string(kPartnerPinsFileName) + " (" + why + "), " +
                     (aside.empty() ? "not kept aside" : "kept as " + aside) + "; " + kLearnedAgain);
}

void ForgetPartners() {
  gPins.clear();
  gLastRefusal.clear();
  gToldElsewhere.clear();
  gSyncHost.clear();
  gPairingHost.clear();
}

PartnerChoice ChoosePartnerIn(const std::string& kind, const std::string& name) {
  std::vector<PartnerRow> rows;
  auto list = GetServiceList(kind);
  if (list && !name.empty()) {
    // Rows may go while the pass gives way.
    for (int32_t i = 0; i < list->ListCount(); ++i) {
      // Yield is called only after a row that does not match, so name, host and address of a
      // matching row are read together before the table can change.
      if (list->mName.at(i) == name) rows.push_back({list->mHost.at(i), list->mIP.at(i)});
      else platform::Yield();
    }
  }
  // The pin is looked up after the loop, because it may have changed while the loop gave way.
  PartnerPin pin = PinnedPartner(name);
  PartnerChoice choice = ChoosePartner(rows, pin);
  if (choice.outcome == PartnerChoice::kChosen) {
    // The address has now led to a host name. Storing both moves later decisions to the host and
    // puts it in the file.
    if (pin.host.empty() && !pin.address.empty()) PinPartner(name, {choice.host, pin.address});
    gLastRefusal.clear();
  }
  return choice;
}

void ReportPartnerRefused(const std::string& routine, const PartnerChoice& refusal) {
  SetStatus("Connect error");
  // The user sees only a link that never comes up: a host that is not the paired one is named
  // once, with the way out.
  if (!refusal.pinned.empty() && gToldElsewhere.insert(HostKey(refusal.host) + '\n' + refusal.pinned).second) {
    TellUser(Filled(kPartnerElsewhere(), {{"<XXXXX>", gMode == 0 ? gServerName : gClientName},
                                          {"<HOST>", Shown(refusal.host)},
                                          {"<PAIRED>", refusal.pinned}}),
             kPartnerElsewhereHelp());
  }
  if (refusal.reason == gLastRefusal) return;
  gLastRefusal = refusal.reason;
  platform::DebugLog(routine + ": " + refusal.reason + "; no connection");
}

void NotePartnerFrame(const std::string& address, const std::string& frame) {
  PartnerPin seen{{}, address};
  std::string service;
  if (gMode == 0) {
    service = gServerService;
    // In Sync mode the host was fixed when the connection was chosen. In App mode it is looked up
    // below by service name and sender address, and stays empty if no row fits.
    seen.host = gSyncHost;
  } else if (gMode == 1) {
    service = gClientService;
    if (gListC) {
      for (int32_t i = 0; i < gListC->ListCount(); ++i) {
        if (gListC->mName.at(i) == service && AddressPart(gListC->mIP.at(i)) == address) {
          seen.host = gListC->mHost.at(i);
          break;
        }
      }
    }
  }
  if (service.empty() || address.empty()) return;
  PartnerPin pinned = PinnedPartner(service);
  // Only a host that a table row names replaces a pinned host.
  if (seen.host.empty() && !pinned.host.empty()) return;
  // An unchanged partner leaves here, so the frame is decoded only when the pin would change.
  if (SameHost(seen.host, pinned.host) && seen.address == pinned.address) return;
  if (!GetSnapquilBplist(CheckSnapquilRecieveData(frame))) return;
  PinPartner(service, seen);
  platform::DebugLog("TCPSync: the partner is " + Shown(seen.host) + " at " + address);
}

}  // namespace SnapquilModule
