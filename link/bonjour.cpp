/*
 * Announces the link's DNS-SD services, listens on the sockets behind two of them, and turns what
 * the browses report into rows of the service tables. An added service goes from ServiceBrowse
 * through StartLookup to ServiceResolve, which writes the row; a removal or an expired claim takes
 * the row out again. The registrations, listen flags, lookups and tables are globals shared with
 * the rest of the link, so the routines test them before use. Many failures end in ArmCheckTimer,
 * which leaves the next attempt to the link check instead of retrying on the spot.
 */
#include "link/bonjour.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>

#include "link/link_objects.h"
#include "ui/main/sync_win.h"
#include "link/link_status.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {


namespace {

// What differs between the three registrations. The last two members point at the globals
// themselves, so that Open can create the object and set the flag through them.
struct KindInfo {
  const char* openName;
  const char* type;
  std::shared_ptr<SnapquilRegister>* object;
  bool* flag;
};

KindInfo Info(RegistKind k) {
  switch (k) {
    case RegistKind::Key:
      return {"RegistKeyOpen", kTypeRegist, &registKey, &gRegistKey};
    case RegistKind::Sync:
      return {"RegistSyncOpen", kTypeSync, &registSync, &gRegistSync};
    case RegistKind::Comp:
    default:
      return {"RegistCompOpen", kTypeComp, &registComp, &gRegistComp};
  }
}

// Set at the first refused row and not reset here, so a crowded network doesn't fill the log with
// the same message.
bool gTableFullLogged = false;

// Names the link looks for in the tables: its own services and the ids of the devices it pairs with.
bool IsPartnerName(const std::string& name) {
  // Without this test an empty name would match any of the names below that isn't set yet.
  if (name.empty()) return false;
  if (name == gMyKeyService || name == gServerService || name == gClientService) return true;
  return std::find(gRegServerService.begin(), gRegServerService.end(), name) != gRegServerService.end() ||
         std::find(gRegClientService.begin(), gRegClientService.end(), name) != gRegClientService.end();
}

// The sync service is announced under gClientService and the comp service under gServerService.
// The result refers to the global, so it shows later changes to it.
const std::string& ServiceNameOf(RegistKind k) {
  switch (k) {
    case RegistKind::Key:
      return gMyKeyService;
    case RegistKind::Sync:
      return gClientService;
    case RegistKind::Comp:
    default:
      return gServerService;
  }
}

void Open(RegistKind kind) {
  KindInfo info = Info(kind);
  platform::CatchAndLog(info.openName, [&] {
    // The object is made on the first open and reused after a close, so its mKind stays right for
    // each later registration.
    if (!*info.object) *info.object = std::make_shared<SnapquilRegister>(kind);
    int32_t port = BonjourModule::MakeRegistPortNum();
    // The sync and presence names come from the peer: only a valid instance name is announced.
    const std::string& name = ServiceNameOf(kind);
    if (!plugins::IsValidServiceName(name)) {
      platform::DebugLog(std::string(info.openName) + ": not a valid service name");
      return;
    }
    // A true result means that the request was accepted. A later failure, such as a name
    // collision, arrives in ServiceRegistration, which clears the flag again.
    if ((*info.object)->Register(0, 0, name, info.type, "local.", "", port, "")) *info.flag = true;
  });
}

// Returns true once the socket listens. The Start routines do their follow-up work on that result
// alone, so no pass code appears for a port nobody can reach.
bool Start(const char* routine, const std::shared_ptr<platform::TCPSocket>& socket, const std::string& text,
           bool* listenFlag, RegistKind kind) {
  bool ok = false;
  platform::CatchAndLog(routine, [&] {
    SetStatus("Listenning...");
    platform::Need(socket);
    socket->Address = AddressPart(text);
    socket->Port = PortPart(text);
    if (!socket->Listen()) {
      // Nothing listens there: withdraw, so that the next check registers on a new port. The
      // socket's Error event shows the reason.
      if (kind == RegistKind::Key) RegistKeyClose(); else RegistSyncClose();
      ArmCheckTimer();
      return;
    }
    *listenFlag = true;
    ok = true;
  });
  return ok;
}

// Accepts a null socket, and leaves an idle one untouched.
void StopSocket(const std::shared_ptr<platform::TCPSocket>& socket) {
  // A socket that only listens is stopped too, so nothing is left accepting after a stop.
  if (socket && (socket->IsConnected() || socket->IsListening())) socket->Disconnect();
}

}  // namespace

// Called with errorCode 0 on success, where nothing is left to do. On failure the registration is
// withdrawn and its listening socket stopped, but a socket that already has a peer connected keeps
// running, because the connection doesn't depend on the announcement.
void SnapquilRegister::ServiceRegistration(int32_t, int32_t errorCode, const std::string&, const std::string&,
                                           const std::string&) {
  if (errorCode == 0) return;
  KindInfo info = Info(mKind);
  platform::DebugLog(std::string(info.openName) + ": registration failed (" + std::to_string(errorCode) + ")");
  switch (mKind) {
    case RegistKind::Key:
      RegistKeyClose();
      // Passes false because RegistKeyClose has just withdrawn the registration.
      if (gTCPKey && !gTCPKey->IsConnected()) RegistKeyStop(false);
      break;
    case RegistKind::Sync:
      RegistSyncClose();
      // RegistSyncClose has already called DoLedOnOff(false), so the socket and its listen flag
      // are what remains to be reset.
      if (gTCPSync && !gTCPSync->IsConnected()) {
        StopSocket(gTCPSync);
        gRegistSyncListen = false;
      }
      break;
    case RegistKind::Comp:
      RegistCompClose();
      break;
  }
  ArmCheckTimer();
}

void RegistKeyOpen() { Open(RegistKind::Key); }
void RegistSyncOpen() { Open(RegistKind::Sync); }
void RegistCompOpen() { Open(RegistKind::Comp); }

void RegistKeyStart(const std::string& addressAndPort) {
  if (!Start("RegistKeyStart", gTCPKey, addressAndPort, &gRegistKeyListen, RegistKind::Key)) return;
  platform::CatchAndLog("RegistKeyStart", [&] {
    gCount = 0;
    // MakePassCode reads the old gPassCode before this assignment replaces it, which is how the
    // new code is kept different from the last one.
    gPassCode = std::to_string(BonjourModule::MakePassCode());
    if (SyncWin* w = LinkWindow()) w->StartPassCodeAnimation();
  });
}

void RegistSyncStart(const std::string& addressAndPort) {
  if (!Start("RegistSyncStart", gTCPSync, addressAndPort, &gRegistSyncListen, RegistKind::Sync)) return;
  platform::CatchAndLog("RegistSyncStart", [] { StatusItemModule::SetStatusItemIcon(); });
}

// With withdraw false the service stays announced and gRegistKey stays set; just the socket, the
// listen flag and the displayed code are reset.
void RegistKeyStop(bool withdraw) {
  platform::CatchAndLog("RegistKeyStop", [&] {
    StopSocket(gTCPKey);
    if (withdraw) RegistKeyClose();
    gRegistKeyListen = false;
    if (SyncWin* w = LinkWindow()) w->HidePassCode();
  });
}

void RegistSyncStop(bool withdraw) {
  platform::CatchAndLog("RegistSyncStop", [&] {
    StopSocket(gTCPSync);
    if (withdraw) RegistSyncClose();
    gRegistSyncListen = false;
    // Repeated here because RegistSyncClose, which also does it, is skipped when withdraw is
    // false.
    DoLedOnOff(false);
    StatusItemModule::SetStatusItemIcon();
  });
}

// The flag is cleared even when no object exists yet, so closing before the first open is
// harmless.
void RegistKeyClose() {
  platform::CatchAndLog("RegistKeyClose", [] {
    if (registKey) registKey->Close();
    gRegistKey = false;
  });
}

void RegistSyncClose() {
  platform::CatchAndLog("RegistSyncClose", [] {
    if (registSync) registSync->Close();
    gRegistSync = false;
    DoLedOnOff(false);
  });
}

void RegistCompClose() {
  platform::CatchAndLog("RegistCompClose", [] {
    if (registComp) registComp->Close();
    gRegistComp = false;
  });
}

// Without a colon, find gives npos and the whole text is returned.
std::string AddressPart(const std::string& text) { return text.substr(0, text.find(':')); }

// Reads the field between the first and second colon, skipping leading blanks, taking one sign and
// stopping at the first non-digit. "host: 50123x:7" gives 50123; a text without a colon or without
// digits gives 0.
int32_t PortPart(const std::string& text) {
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) return 0;
  std::size_t end = text.find(':', colon + 1);
  std::string field = text.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
  std::size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = i < field.size() && field[i] == '-';
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
  int64_t value = 0;
  for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
    value = value * 10 + (field[i] - '0');
    // Clamping after each digit keeps the 64-bit value from overflowing however long the field is:
    // 99999999999 ends as 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// ---- browsing and resolving ----

void StartBrowse(const std::string& serviceType, const std::string& kind) {
  platform::CatchAndLog("StartBrowse", [&] {
    // One browse per type: a second one would only double every report.
    for (const auto& b : gBrowser)
      if (b && b->mType == serviceType && b->Running()) return;
    auto browser = std::make_shared<SnapquilBrowser>();
    // A browser is kept only if its browse started. One that has ended stays in gBrowser, but
    // fails the Running test above and so doesn't block a new browse of its type.
    if (browser->Browse(0, serviceType, "")) {
      browser->reason = kind;
      browser->mType = serviceType;
      gBrowser.push_back(browser);
    } else {
      ArmCheckTimer();
    }
  });
}

// Without the add flag the report is a removal or an error. Both end the lookups for that name and
// take its rows out of this kind's table.
void SnapquilBrowser::ServiceBrowse(int32_t flags, int32_t, int32_t errorCode, const std::string& serviceName,
                                    const std::string& serviceType, const std::string& domain) {
  if (flags & plugins::kDNSServiceFlagsAdd) {
    StartLookup(serviceName, serviceType, domain, reason);
    return;
  }
  // A browse that failed ends, so that the next activation may start the type again.
  if (errorCode != 0) Close();
  for (const auto& l : gLookup) {
    if (l && !l->done && l->name == serviceName && l->reason == reason) {
      // The entry is only marked here, since erasing it would upset the loop over gLookup;
      // ClearLookups erases it later.
      l->done = true;
      l->Close();
    }
  }
  auto list = GetServiceList(reason);
  if (list) {
    // Runs from the bottom up, so that removing a row doesn't shift the ones still to be visited.
    for (int32_t i = list->ListCount() - 1; i >= 0; --i) {
      // Rows may have gone while other handlers ran.
      if (i < list->ListCount() && list->mName.at(i) == serviceName && list->mFound.at(i) == reason)
        list->RemoveRow(i);
      platform::Yield();
    }
  }
  ArmCheckTimer();
}

void StartLookup(const std::string& serviceName, const std::string& serviceType, const std::string& domain,
                 const std::string& kind) {
  platform::CatchAndLog("StartLookup", [&] {
    // Finished lookups go first, to free their places before the limit is tested. With kMaxLookups
    // still running, the report is passed over and the timer armed.
    ClearLookups();
    if (gLookup.size() < kMaxLookups) {
      auto lookup = std::make_shared<SnapquilLookup>();
      if (lookup->Resolve(0, serviceName, serviceType, domain)) {
        lookup->reason = kind;
        lookup->name = serviceName;
        gLookup.push_back(lookup);
      }
    }
    ArmCheckTimer();
  });
}

void ClearLookups() {
  platform::CatchAndLog("Clear Lookups", [] {
    // The index is signed so that the loop ends at -1, also for an empty list. The size is tested
    // again on each pass because Yield may let other handlers shorten the list.
    for (int64_t i = static_cast<int64_t>(gLookup.size()) - 1; i >= 0; --i) {
      if (i < static_cast<int64_t>(gLookup.size()) && gLookup[i] && gLookup[i]->done)
        gLookup.erase(gLookup.begin() + i);
      platform::Yield();
    }
  });
}

// Returns null for an unknown kind, so callers test the result.
std::shared_ptr<BonjourListClass> GetServiceList(const std::string& kind) {
  std::shared_ptr<BonjourListClass> out;
  platform::CatchAndLog("GetServiceList", [&] {
    if (kind == kKindRegist) out = gListR;
    else if (kind == kKindSync) out = gListS;
    else if (kind == kKindComp) out = gListC;
  });
  return out;
}

namespace {

// Uses the steady clock, so that setting the system time neither hastens nor delays an expiry.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A host's claim to a name that has been withdrawn but whose rows still stand; due is on the NowMs
// scale.
struct PendingExpiry {
  std::string kind, name, host;
  int32_t port = 0;
  int64_t due = 0;
};
std::vector<PendingExpiry> gExpiries;
std::shared_ptr<platform::Timer> gExpiryTimer;

bool SameClaim(const PendingExpiry& e, const std::string& kind, const std::string& name, const std::string& host,
               int32_t port) {
  return e.kind == kind && e.name == name && e.host == host && e.port == port;
}

// Removes the rows of each claim whose grace time has run out, and keeps the timer going while
// others wait.
void ExpireDueClaims() {
  const int64_t now = NowMs();
  for (std::size_t k = gExpiries.size(); k-- > 0;) {
    if (gExpiries[k].due > now) continue;
    // Copied because the erase on the next line destroys the entry, while its fields are still
    // needed to find the rows.
    PendingExpiry e = gExpiries[k];
    gExpiries.erase(gExpiries.begin() + static_cast<std::ptrdiff_t>(k));
    auto list = GetServiceList(e.kind);
    // Rows hold address and port as one text, so the port is compared as its ending. The colon
    // keeps port 123 from matching a row that ends in ":50123".
    const std::string tail = ":" + std::to_string(e.port);
    for (int32_t i = list ? list->ListCount() - 1 : -1; i >= 0; --i) {
      const std::string& ip = list->mIP.at(i);
      if (list->mName.at(i) == e.name && list->mHost.at(i) == e.host && list->mFound.at(i) == e.kind &&
          ip.size() >= tail.size() && ip.compare(ip.size() - tail.size(), tail.size(), tail) == 0)
        list->RemoveRow(i);
    }
    ArmCheckTimer();
  }
  // The timer fires once per start, so it is started again here. With its period of 1000 ms, a
  // claim goes at the first tick after it is due, about 10 to 11 seconds after the withdrawal.
  if (!gExpiries.empty() && gExpiryTimer) gExpiryTimer->SetMode(platform::Timer::ModeSingle);
}

}  // namespace

void ExpireClaimLater(const std::string& kind, const std::string& name, const std::string& host, int32_t port) {
  // Leaves one entry per claim and restarts its grace time when the same withdrawal is reported
  // again.
  DropPendingExpiry(kind, name, host, port);
  gExpiries.push_back({kind, name, host, port, NowMs() + kClaimGraceMs});
  if (!gExpiryTimer) {
    gExpiryTimer = std::make_shared<platform::Timer>([] { platform::CatchAndLog("ExpireClaims", ExpireDueClaims); });
    gExpiryTimer->SetName("ClaimExpiryTimer");
    gExpiryTimer->SetPeriod(1000);
  }
  // A timer already running is left alone; restarting it on every report could keep putting off
  // the expiry of older claims.
  if (gExpiryTimer->Mode() == platform::Timer::ModeOff) gExpiryTimer->SetMode(platform::Timer::ModeSingle);
}

void DropPendingExpiry(const std::string& kind, const std::string& name, const std::string& host, int32_t port) {
  gExpiries.erase(std::remove_if(gExpiries.begin(), gExpiries.end(),
                                 [&](const PendingExpiry& e) { return SameClaim(e, kind, name, host, port); }),
                  gExpiries.end());
}

// Sorts a result into three cases: a withdrawn record starts the grace time, another error ends
// the lookup without a row, and a success adds a row unless the table has it or is full.
void SnapquilLookup::ServiceResolve(int32_t, int32_t, int32_t errorCode, const std::string&,
                                    const std::string& hostTarget, int32_t port, const std::string&) {
  auto list = GetServiceList(reason);
  if (errorCode == plugins::kDNSServiceErr_NoSuchRecord) {
    // One of the hosts that announced the name stopped, or its record was pushed out by another
    // host's announcement of the same name. Its rows go only when it has not claimed the name again
    // for a while, so two hosts that push each other out still count as two.
    ExpireClaimLater(reason, name, hostTarget, port);
    return;
  }
  // A host that claims the name again within the grace time keeps its rows, because the pending
  // removal is cancelled here.
  DropPendingExpiry(reason, name, hostTarget, port);
  // One result is all a resolve gives, except for the partner's names: those stay watched, so that a
  // second host announcing one of them shows as a row of its own. The rest are freed now and dropped
  // by the next StartLookup.
  if (errorCode != 0 || !IsPartnerName(name)) {
    done = true;
    Close();
  }
  if (errorCode != 0) {  // a resolve that found nothing adds no row
    ArmCheckTimer();
    return;
  }
  if (list) {
    std::string ip = plugins::DNSNameToAddressMBS(hostTarget) + ":" + std::to_string(port);
    bool found = false;
    for (int32_t i = 0; i < list->ListCount(); ++i) {
      // All four fields must agree, so the same name on another host or port gets a row of its
      // own, while a repeated report adds nothing.
      if (list->mName.at(i) == name && list->mIP.at(i) == ip && list->mHost.at(i) == hostTarget &&
          list->mFound.at(i) == reason) {
        found = true;
        break;
      }
      platform::Yield();
    }
    if (!found && list->ListCount() >= BonjourListClass::kMaxRows) {
      // A full table gives up a row only if RowToEvict picks one; a negative index means that the
      // newcomer is refused.
      int32_t evict = list->RowToEvict(hostTarget, IsPartnerName(name), IsPartnerName);
      if (evict >= 0) {
        list->RemoveRow(evict);
      } else {
        found = true;  // refused: the table keeps what it has
        if (!gTableFullLogged) platform::DebugLog("DNS-SD: " + reason + " table full, further services dropped");
        gTableFullLogged = true;
      }
    }
    if (!found) {
      list->AddRow(name);
      // No Yield stands between AddRow and the assignments below, so that last still means the new
      // row when they fill it.
      int32_t last = list->LastIndex();
      list->mIP.at(last) = ip;
      list->mHost.at(last) = hostTarget;
      list->mFound.at(last) = reason;
    }
  }
  ArmCheckTimer();
}

}  // namespace SnapquilModule

namespace BonjourModule {

std::shared_ptr<platform::Random> gCalcPort, gCalcKey;

// If all eight draws are taken, the last one is returned anyway, and the failure then shows when
// the socket tries to listen.
int32_t MakeRegistPortNum() {
  if (!gCalcPort) gCalcPort = std::make_shared<platform::Random>();
  int32_t port = 0;
  // A few draws until one is free now; a port taken later shows when the socket listens.
  for (int tries = 0; tries < 8; ++tries) {
    port = static_cast<int32_t>(gCalcPort->InRange(49152, 65535));
    if (platform::TCPSocket::PortIsFree(port)) break;
  }
  return port;
}

int32_t MakePassCode() {
  if (!gCalcKey) gCalcKey = std::make_shared<platform::Random>();
  // Never the code shown before: one draw from the other 8,999 codes, all equally likely.
  const std::string& shown = SnapquilModule::gPassCode;
  // Stays 0 when the old text isn't exactly four digits, for instance before the first code. That,
  // or a value below 1000, leaves nothing to exclude, so the full range is drawn.
  int32_t old = 0;
  if (shown.size() == 4 && std::all_of(shown.begin(), shown.end(), [](char c) { return c >= '0' && c <= '9'; }))
    old = std::stoi(shown);
  if (old < 1000) return static_cast<int32_t>(gCalcKey->InRange(1000, 9999));
  int32_t code = static_cast<int32_t>(gCalcKey->InRange(1000, 9998));
  // Shifting the draws from the old code upwards closes the gap it leaves. With 5000 shown, 4999
  // stays 4999, 5000 becomes 5001 and 9998 becomes 9999.
  return code >= old ? code + 1 : code;
}

}  // namespace BonjourModule
