#pragma once
// DNS-SD objects: registering, browsing and resolving services through the system's DNS-SD
// daemon. Results arrive as events (virtual methods) on the main thread, from the event loop.
//
// The daemon may be missing or restart: a request made while it is away is kept and started as
// soon as it is there; when it goes away, every browse reports its services gone and every
// registration is announced again once the daemon is back. IPv4 only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plugins {

// Flag bits and error codes as DNS-SD events carry them.
constexpr int32_t kDNSServiceFlagsMoreComing = 1;
constexpr int32_t kDNSServiceFlagsAdd = 2;
constexpr int32_t kDNSServiceErr_NoError = 0;
constexpr int32_t kDNSServiceErr_Unknown = -65537;
constexpr int32_t kDNSServiceErr_BadParam = -65540;
constexpr int32_t kDNSServiceErr_NoSuchRecord = -65554;
constexpr int32_t kDNSServiceErr_NameConflict = -65548;
constexpr int32_t kDNSServiceErr_ServiceNotRunning = -65563;
constexpr int32_t kDNSServiceErr_Timeout = -65568;

namespace dnssd_detail {
struct Request;
}

class DNSServiceBaseMBS {
 public:
  DNSServiceBaseMBS();
  virtual ~DNSServiceBaseMBS();
  DNSServiceBaseMBS(const DNSServiceBaseMBS&) = delete;
  DNSServiceBaseMBS& operator=(const DNSServiceBaseMBS&) = delete;

  // True from an accepted request until Close (also while it waits for the daemon).
  bool Running() const;
  // Ends the registration, browse or resolve; a registered service is withdrawn.
  void Close();

 protected:
  std::shared_ptr<dnssd_detail::Request> mRequest;
  friend struct dnssd_detail::Request;
};

class DNSServiceRegisterMBS : public DNSServiceBaseMBS {
 public:
  // Registers one service. Empty domain or "local." and an empty host mean the defaults. TXT
  // data is not supported beyond empty. False for invalid arguments; a registering object is
  // withdrawn first and registered anew.
  bool Register(int32_t flags, int32_t interfaceIndex, const std::string& serviceName,
                const std::string& serviceType, const std::string& domain, const std::string& host,
                int32_t port, const std::string& txtRecord);
  // The outcome: error code 0 once the service is announced, otherwise a failure or a name
  // conflict (the service is then not announced).
  virtual void ServiceRegistration(int32_t /*flags*/, int32_t /*errorCode*/, const std::string& /*name*/,
                                   const std::string& /*type*/, const std::string& /*domain*/) {}
};

class DNSServiceBrowseMBS : public DNSServiceBaseMBS {
 public:
  // Interface 0 means all interfaces; an empty domain the default browse domains.
  bool Browse(int32_t interfaceIndex, const std::string& serviceType, const std::string& domain);
  // A service came up (flags has kDNSServiceFlagsAdd) or went away. A service seen on several
  // interfaces is reported up once, and gone when the last of them goes.
  virtual void ServiceBrowse(int32_t /*flags*/, int32_t /*interfaceIndex*/, int32_t /*errorCode*/,
                             const std::string& /*serviceName*/, const std::string& /*serviceType*/,
                             const std::string& /*domain*/) {}
};

class DNSServiceResolveMBS : public DNSServiceBaseMBS {
 public:
  bool Resolve(int32_t interfaceIndex, const std::string& serviceName, const std::string& serviceType,
               const std::string& domain);
  // The host name target and the port; a failed resolve reports a non-zero error code and an
  // empty host. A resolve left running also reports every further host that announces the same
  // name, and kDNSServiceErr_NoSuchRecord with the host and port of one that stopped.
  virtual void ServiceResolve(int32_t /*flags*/, int32_t /*interfaceIndex*/, int32_t /*errorCode*/,
                              const std::string& /*fullName*/, const std::string& /*hostTarget*/,
                              int32_t /*port*/, const std::string& /*txtRecord*/) {}
};

// The IPv4 address of a host name, as learned by resolves (a dotted address is returned as it
// is); empty when it is not known. Never blocks.
std::string DNSNameToAddressMBS(const std::string& hostName);

// True when a text can be registered as a DNS-SD instance name (1 to 63 bytes of UTF-8).
bool IsValidServiceName(const std::string& name);

// The daemon's presence: true while it answers. The handler hears every change.
bool DNSServiceAvailable();
void SetDNSServiceStateHandler(std::function<void(bool available)> handler);

}  // namespace plugins
