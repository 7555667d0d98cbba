#pragma once
// DNS-SD for the link: registering the three service types, browsing them, resolving what the
// browses report into the service tables.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/service_table.h"
#include "platform/random.h"
#include "plugins/dnssd.h"

namespace SnapquilModule {

// Service types and the kind labels of their tables.
inline constexpr const char* kTypeRegist = "_snapquil-r2._tcp";
inline constexpr const char* kTypeSync = "_snapquil-s2._tcp";
inline constexpr const char* kTypeComp = "_snapquil-c2._tcp";
inline constexpr const char* kKindRegist = "Snapquil REGIST";
inline constexpr const char* kKindSync = "Snapquil SYNC";
inline constexpr const char* kKindComp = "Snapquil COMP";

enum class RegistKind { Key, Sync, Comp };

// One registration. A failed or colliding registration is withdrawn and the link check armed, so
// the next pass registers again on a new port.
class SnapquilRegister : public plugins::DNSServiceRegisterMBS {
 public:
  explicit SnapquilRegister(RegistKind kind) : mKind(kind) {}
  RegistKind mKind;
  void ServiceRegistration(int32_t flags, int32_t errorCode, const std::string& name, const std::string& type,
                           const std::string& domain) override;
};

class SnapquilBrowser : public plugins::DNSServiceBrowseMBS {
 public:
  std::string reason;  // kind label
  std::string mType;   // the browsed type (one browse per type)
  void ServiceBrowse(int32_t flags, int32_t interfaceIndex, int32_t errorCode, const std::string& serviceName,
                     const std::string& serviceType, const std::string& domain) override;
};

class SnapquilLookup : public plugins::DNSServiceResolveMBS {
 public:
  std::string reason;
  bool done = false;
  std::string name;
  void ServiceResolve(int32_t flags, int32_t interfaceIndex, int32_t errorCode, const std::string& fullName,
                      const std::string& hostTarget, int32_t port, const std::string& txtRecord) override;
};

extern std::shared_ptr<SnapquilRegister> registKey, registSync, registComp;
extern std::shared_ptr<BonjourListClass> gListR, gListS, gListC;
extern std::vector<std::shared_ptr<SnapquilBrowser>> gBrowser;
extern std::vector<std::shared_ptr<SnapquilLookup>> gLookup;

// Resolves running at once; more wait for the next report.
inline constexpr std::size_t kMaxLookups = 32;

void RegistKeyOpen();
void RegistSyncOpen();
void RegistCompOpen();
void RegistKeyStart(const std::string& addressAndPort);
void RegistSyncStart(const std::string& addressAndPort);
void RegistKeyStop(bool withdraw);
void RegistSyncStop(bool withdraw);
void RegistKeyClose();
void RegistSyncClose();
void RegistCompClose();

void StartBrowse(const std::string& serviceType, const std::string& kind);
void StartLookup(const std::string& serviceName, const std::string& serviceType, const std::string& domain,
                 const std::string& kind);
void ClearLookups();
// A host that stopped announcing a partner's name keeps its rows this long, unless it claims the
// name again meanwhile: two hosts that push each other's record out still show as two.
inline constexpr int kClaimGraceMs = 10000;
void ExpireClaimLater(const std::string& kind, const std::string& name, const std::string& host, int32_t port);
void DropPendingExpiry(const std::string& kind, const std::string& name, const std::string& host, int32_t port);
std::shared_ptr<BonjourListClass> GetServiceList(const std::string& kind);

// "192.168.1.20:50123" -> address and port as the Start operations read it: the text before the
// first colon, and the number the text after it starts with (0 when none).
std::string AddressPart(const std::string& addressAndPort);
int32_t PortPart(const std::string& addressAndPort);

}  // namespace SnapquilModule

namespace BonjourModule {
extern std::shared_ptr<platform::Random> gCalcPort, gCalcKey;
// A port from 49152 to 65535 that is free to listen on when drawn.
int32_t MakeRegistPortNum();
// A pass code from 1000 to 9999, never the one in gPassCode.
int32_t MakePassCode();
}  // namespace BonjourModule
