#pragma once
// Which host is the paired partner. The sync protocol carries no proof of who speaks, so the link
// remembers the host that pairing reached and trusts a service of the pair's name only from it:
// in Sync mode the host of the sync service it connects to, in App mode the host whose presence
// service may connect. The host names are kept with the pairings in "PartnerPins.txt" beside
// "info.txt", so a restart trusts the same host. While no host is known for a pair (a pairing in
// App mode until its host is seen, or a start without that file) the first host that alone
// announces the pair's name and then sends a readable frame is remembered. Two hosts that announce
// the name at once are never trusted.
#include <string>
#include <vector>

namespace SnapquilModule {

// What is remembered of one partner: its host name, or (until that is known) the address it was
// reached at or came from.
struct PartnerPin {
  std::string host;
  std::string address;
  bool Empty() const { return host.empty() && address.empty(); }
};

// One service-table row of the pair's name: its host name target and its "address:port".
struct PartnerRow {
  std::string host;
  std::string ip;
};

struct PartnerChoice {
  enum Outcome { kNotSeen, kChosen, kRefused };
  Outcome outcome = kNotSeen;
  std::string host;              // the chosen host, as its rows name it
  std::vector<std::string> ips;  // the chosen host's "address:port" texts, in table order
  std::string reason;            // why the rows were refused
  std::string pinned;            // refused for this: the pinned host (or address) that `host` is not
};

// Host names compare as DNS names do: letter case and a final dot do not count.
bool SameHost(const std::string& a, const std::string& b);

// The decision on the rows that carry the pair's name. One host: chosen, when nothing is pinned or
// it is the pinned host (or, pinned by address, one of its rows has that address). Two or more
// hosts: refused, whatever is pinned.
PartnerChoice ChoosePartner(const std::vector<PartnerRow>& rows, const PartnerPin& pin);

inline constexpr const char* kPartnerPinsFileName = "PartnerPins.txt";

// The pin of a pair id (empty when none), and setting or dropping it. A change of the pinned host
// rewrites the file (atomically), with the hosts of the pairs still paired.
PartnerPin PinnedPartner(const std::string& service);
void PinPartner(const std::string& service, const PartnerPin& pin);
// Forgets the pins of this run and the refusals told (the file stays).
void ForgetPartners();
// Reads the pinned hosts at start, after the settings. A missing file (while paired) or a damaged
// one (kept aside) pins nothing, logged once.
void ReadPartnerPins();

// The rows of `name` in a table of the given kind label, and the decision on them with the
// pair's pin; a host that a pin by address chose becomes the pinned host.
PartnerChoice ChoosePartnerIn(const std::string& kind, const std::string& name);

// Shows "Connect error" and logs the refusal's reason, the log line once while the reason stays the
// same. A host refused for not being the pinned one is also told to the user, once a run for each
// such host, with what to do: pair again.
void ReportPartnerRefused(const std::string& routine, const PartnerChoice& refusal);

// Sync mode: the host of the sync service the socket connects to, as the link check chose it.
extern std::string gSyncHost;
// Sync mode: the host name of the pairing service the pairing panel connected to.
extern std::string gPairingHost;

// A frame that came over the sync connection from `address`: a readable one makes the sending
// host the pinned partner of the current pair.
void NotePartnerFrame(const std::string& address, const std::string& frame);

}  // namespace SnapquilModule
