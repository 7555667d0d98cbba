/*
 * Turns register, browse and resolve objects into Avahi requests and brings the answers back as
 * virtual events. Each object fills in a Request, hands it to the single Daemon and keeps the only
 * lasting shared pointer to it; the Daemon holds weak ones and starts or drops the Avahi object
 * behind each request as the connection comes and goes. Avahi's static callbacks find their
 * request through userdata and reach the object through Deliver. Resolves also fill an address
 * cache that DNSNameToAddressMBS reads without asking the network. None of this shared state is
 * locked, so it belongs on the one event-loop thread.
 */
#include "plugins/dnssd.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/defs.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <map>
#include <vector>

#include "platform/log.h"
#include "plugins/avahi_poll.h"

namespace plugins {
namespace dnssd_detail {

// One wanted registration, browse or resolve. It outlives daemon restarts: Start makes the Avahi
// object when the daemon is there, Drop frees it when the daemon goes or the owner closes.
struct Request : std::enable_shared_from_this<Request> {
  // Set before Daemon::Add, because Start may already lead to events, and cleared by Close. A null
  // owner silences the request even while something still holds a pointer to it.
  DNSServiceBaseMBS* owner = nullptr;
  // Wanted: true from Daemon::Add until Daemon::Remove. Active without started means that the
  // request is waiting for the daemon, which Running still reports as true.
  bool active = false;
  // True while the daemon side counts the Avahi object as made. It keeps StartAll from making a
  // second one and DropAll and Remove from dropping one that isn't there.
  bool started = false;
  QObject context;  // queued deliveries die with the request
  virtual ~Request() = default;
  // Makes the Avahi object; an Avahi error code (< 0) when that fails.
  virtual int Start(AvahiClient* client) = 0;
  // Frees the Avahi object; lost is true when the daemon went away.
  virtual void Drop(bool lost) = 0;
  // Lets DropAll pick out entry groups, which must be rebuilt when the daemon re-registers its
  // host name, while browses and resolves carry on.
  virtual bool IsRegistration() const { return false; }

  // Runs an owner's event; the request stays alive during it even if the owner closes.
  template <class Owner, class F>
  void Deliver(F f) {
    // The event may call Close or destroy the owner, which releases the last lasting pointer to
    // this request. The local pointer lasts only until Deliver returns, so callbacks make Deliver
    // their last use of the request.
    auto self = shared_from_this();
    if (!owner) return;
    // Unchecked cast: Owner must be the class that created this kind of request, such as
    // DNSServiceBrowseMBS for a BrowseRequest.
    auto* o = static_cast<Owner*>(owner);
    platform::CatchAndLog("DNS-SD event", [&] { f(o); });
  }
  template <class Owner, class F>
  void DeliverLater(F f) {
    // Only a weak pointer is queued, so a waiting event doesn't prolong the request. If the owner
    // closes before the event loop gets to it, nothing is delivered.
    std::weak_ptr<Request> weak = weak_from_this();
    QMetaObject::invokeMethod(
        &context,
        [weak, f] {
          if (auto self = weak.lock()) self->Deliver<Owner>(f);
        },
        Qt::QueuedConnection);
  }
};

}  // namespace dnssd_detail

namespace {

using dnssd_detail::Request;

// IPv4 addresses in text form by HostKey, shared by all resolves. Allocated once and left alone at
// exit, so no static destructor can remove it while something still reads it.
std::map<std::string, std::string>& AddressCache() {
  static auto* cache = new std::map<std::string, std::string>;
  return *cache;
}

// Gives one key to the spellings of a host name that DNS treats as equal: "Printer.local." and
// "printer.local" both become "printer.local". Cache writes, cache reads and claim comparisons
// must all go through it.
std::string HostKey(std::string host) {
  while (!host.empty() && host.back() == '.') host.pop_back();
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

// Zero and negative indexes mean all interfaces to callers, while Avahi wants its own constant for
// that.
AvahiIfIndex Interface(int32_t index) { return index <= 0 ? AVAHI_IF_UNSPEC : index; }

// Avahi takes null for its default domain or host; an empty string isn't the same thing. The
// pointer is valid only as long as s is, so the argument must outlive the Avahi call.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// Treats "local" and "local." as no domain given, which OrNull then turns into null, so that Avahi
// uses its default.
std::string DomainArg(const std::string& domain) {
  return (domain == "local." || domain == "local") ? std::string() : domain;
}

// The one connection to the daemon, made on first use and remade after a failure.
class Daemon {
 public:
  static Daemon& Get() {
    static auto* d = new Daemon;  // never destroyed: Qt objects must not die after the application
    return *d;
  }

  bool Available() const { return mAvailable; }
  // The handler is stored before Ensure, so a state found while connecting is already reported to
  // it. It hears changes only: a daemon that was available before this call isn't announced again.
  void SetHandler(std::function<void(bool)> h) {
    mHandler = std::move(h);
    Ensure();
  }

  // Adds a request; starts it at once when the daemon is there. Returns the Avahi error of that
  // start (0 when it waits for the daemon).
  int Add(const std::shared_ptr<Request>& r) {
    // Connecting may run OnState, and with it StartAll, before it returns. The request isn't in
    // the list yet at that point, so it is started once, by the code below.
    Ensure();
    mRequests.push_back(r);
    r->active = true;
    // Without a running daemon the request just stays listed, and StartAll starts it at the next
    // RUNNING state.
    if (mAvailable && mClient) {
      int e = r->Start(mClient);
      if (e < 0) {
        // Start has freed what it made and started is still false, so Remove only takes the
        // request off the list and doesn't call Drop.
        Remove(r.get());
        return e;
      }
      r->started = true;
    }
    return 0;
  }

  // Drops with lost false, so a browse closed by its owner sends no "gone" events. Expired entries
  // of other requests are swept out in the same pass.
  void Remove(Request* r) {
    if (r->started) r->Drop(false);
    r->started = false;
    r->active = false;
    mRequests.erase(std::remove_if(mRequests.begin(), mRequests.end(),
                                   [r](const std::weak_ptr<Request>& w) {
                                     auto p = w.lock();
                                     return !p || p.get() == r;
                                   }),
                    mRequests.end());
  }

 private:
  AvahiClient* mClient = nullptr;
  bool mAvailable = false;
  bool mReportedDown = false;
  std::vector<std::weak_ptr<Request>> mRequests;
  std::function<void(bool)> mHandler;
  QObject mContext;

  // Strong copies of the list for the loops below: the requests stay alive during the loop, and a
  // change to mRequests can't upset the iteration.
  std::vector<std::shared_ptr<Request>> Live() {
    std::vector<std::shared_ptr<Request>> out;
    for (auto& w : mRequests)
      if (auto p = w.lock()) out.push_back(p);
    return out;
  }

  // Does nothing while a client exists, even one still waiting for the daemon. Callers may
  // therefore call it freely, and a late timer does no harm.
  void Ensure() {
    if (mClient) return;
    int error = 0;
    // NO_FAIL: a missing daemon is waited for instead of failing.
    AvahiClient* c = avahi_client_new(QtAvahiPoll(), AVAHI_CLIENT_NO_FAIL, &Daemon::OnState, this, &error);
    if (!c) {
      if (!mReportedDown)
        platform::DebugLog(std::string("DNS-SD: no connection to the daemon: ") + avahi_strerror(error));
      SetAvailable(false);
      Retry();
      return;
    }
    mClient = c;
    mRetryDelay = kFirstRetry;
  }

  // No bus to reach the daemon through: look again after a delay that doubles up to a minute, so
  // a machine without one costs next to nothing; reaching it starts the series over.
  static constexpr int kFirstRetry = 2000;
  static constexpr int kLastRetry = 60000;
  int mRetryDelay = kFirstRetry;

  bool mRetryPending = false;

  // One look-again at a time, however many requests found no bus.
  void Retry() {
    // The pending flag also protects the delay: without it, each new request would double the
    // delay as well as add a timer.
    if (mRetryPending) return;
    mRetryPending = true;
    QTimer::singleShot(mRetryDelay, &mContext, [this] {
      mRetryPending = false;
      Ensure();
    });
    // Successive waits are 2, 4, 8, 16, 32 and then 60 seconds, since 64 is cut to the limit.
    mRetryDelay = std::min(mRetryDelay * 2, kLastRetry);
  }

  void SetAvailable(bool on) {
    bool changed = on != mAvailable;
    mAvailable = on;
    // mAvailable starts as false, so a daemon missing from the beginning would not count as a
    // change. The first "down" is therefore forced through to the log and the handler; repeats
    // stay quiet until the daemon has been up again.
    if (!on && !mReportedDown) {
      platform::DebugLog("DNS-SD: the daemon is not running; waiting for it");
      mReportedDown = true;
      changed = true;
    }
    if (on && mReportedDown) {
      platform::DebugLog("DNS-SD: the daemon is running");
      mReportedDown = false;
    }
    if (changed && mHandler) {
      auto h = mHandler;
      // Queued, so the handler runs outside Avahi's callback and after StartAll or DropAll has
      // finished. It gets the state captured here, not the one current when it runs.
      QMetaObject::invokeMethod(&mContext, [h, on] { platform::CatchAndLog("DNS-SD state", [&] { h(on); }); },
                                Qt::QueuedConnection);
    }
  }

  void DropAll(bool registrationsOnly) {
    for (auto& r : Live()) {
      if (registrationsOnly && !r->IsRegistration()) continue;
      // Only a full drop counts as lost. That makes browses report their services gone, whereas a
      // registration reset tells the owners nothing at this point.
      if (r->started) r->Drop(!registrationsOnly);
      r->started = false;
    }
  }

  void StartAll(AvahiClient* c) {
    for (auto& r : Live()) {
      if (r->started || !r->active) continue;
      int e = r->Start(c);
      // Unlike in Add, a request that fails here stays listed and is tried again at the next
      // RUNNING state.
      if (e >= 0) r->started = true;
    }
  }

  static void OnState(AvahiClient* c, AvahiClientState state, void* userdata) {
    auto* d = static_cast<Daemon*>(userdata);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        // Avahi can call this from inside avahi_client_new, before Ensure has stored the pointer,
        // and Add needs mClient as soon as mAvailable is true.
        d->mClient = c;
        d->mRetryDelay = kFirstRetry;
        d->SetAvailable(true);
        d->StartAll(c);
        break;
      case AVAHI_CLIENT_S_REGISTERING:
      case AVAHI_CLIENT_S_COLLISION:
        // The daemon resets every entry group; they are announced again once it runs.
        d->DropAll(true);
        break;
      case AVAHI_CLIENT_CONNECTING:
        d->DropAll(false);
        d->SetAvailable(false);
        break;
      case AVAHI_CLIENT_FAILURE:
        // Free every object of the dead connection first, then the connection, then start over.
        d->DropAll(false);
        d->SetAvailable(false);
        // A failure while the client is being made is freed by Avahi itself; Ensure retries.
        if (d->mClient == c) {
          // Cleared at once so that Ensure, 500 ms later, makes a new client. The old one is freed
          // from the event loop, after this callback has returned.
          d->mClient = nullptr;
          QMetaObject::invokeMethod(&d->mContext, [c] { avahi_client_free(c); }, Qt::QueuedConnection);
          QTimer::singleShot(500, &d->mContext, [d] { d->Ensure(); });
        }
        break;
    }
  }
};

// ---- registration ----

struct RegisterRequest : Request {
  std::string name, type, domain, host;
  uint16_t port = 0;
  int32_t interfaceIndex = 0;
  AvahiEntryGroup* group = nullptr;

  bool IsRegistration() const override { return true; }

  int Start(AvahiClient* client) override {
    // The group may report a state before this call returns, while the group member is still null;
    // OnGroup lets that through.
    group = avahi_entry_group_new(client, &RegisterRequest::OnGroup, this);
    if (!group) return avahi_client_errno(client);
    int e = avahi_entry_group_add_service(group, Interface(interfaceIndex), AVAHI_PROTO_INET,
                                          static_cast<AvahiPublishFlags>(0), name.c_str(), type.c_str(),
                                          OrNull(domain), OrNull(host), port, nullptr);
    if (e >= 0) e = avahi_entry_group_commit(group);
    // An error here goes back through Add, so Register returns false and no event follows. The
    // group is freed now because a later Start would overwrite the pointer.
    if (e < 0) {
      avahi_entry_group_free(group);
      group = nullptr;
    }
    return e;
  }
  void Drop(bool) override {
    if (group) avahi_entry_group_free(group);  // withdraws the service
    group = nullptr;
  }
  ~RegisterRequest() override { Drop(false); }

  void Report(int32_t code) {
    std::string n = name, t = type, dom = "local.";
    Deliver<DNSServiceRegisterMBS>([=](DNSServiceRegisterMBS* o) { o->ServiceRegistration(0, code, n, t, dom); });
  }

  static void OnGroup(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
    auto* r = static_cast<RegisterRequest*>(userdata);
    if (r->group && r->group != g) return;
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        r->Report(kDNSServiceErr_NoError);
        break;
      // The conflict is reported under the requested name and no alternative is tried; choosing
      // another name is up to the owner.
      case AVAHI_ENTRY_GROUP_COLLISION:
        r->Report(kDNSServiceErr_NameConflict);
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        r->Report(kDNSServiceErr_Unknown);
        break;
      default:
        break;
    }
  }
};

// ---- browsing ----

struct BrowseRequest : Request {
  std::string type, domain;
  int32_t interfaceIndex = 0;
  AvahiServiceBrowser* browser = nullptr;
  struct Seen {
    // How many times Avahi has announced this service and not yet withdrawn it, usually once per
    // interface.
    int count = 0;
    int32_t interfaceIndex = 0;
    // Kept apart from the map key so that Drop can report the service gone without splitting the
    // key.
    std::string name, domain;
  };
  std::map<std::string, Seen> present;  // name + domain -> instances still up

  int Start(AvahiClient* client) override {
    browser = avahi_service_browser_new(client, Interface(interfaceIndex), AVAHI_PROTO_INET, type.c_str(),
                                        OrNull(domain), static_cast<AvahiLookupFlags>(0),
                                        &BrowseRequest::OnBrowse, this);
    return browser ? 0 : avahi_client_errno(client);
  }
  void Drop(bool lost) override {
    if (browser) avahi_service_browser_free(browser);
    browser = nullptr;
    // These events are queued because Drop runs inside DropAll's loop, where an owner's reaction
    // could change the requests being walked.
    if (lost) {
      // The daemon is gone: everything it reported is gone as far as we can tell.
      for (auto& [key, seen] : present) {
        Seen s = seen;
        std::string t = type;
        DeliverLater<DNSServiceBrowseMBS>(
            [s, t](DNSServiceBrowseMBS* o) { o->ServiceBrowse(0, s.interfaceIndex, 0, s.name, t, s.domain); });
      }
    }
    present.clear();
  }
  ~BrowseRequest() override {
    if (browser) avahi_service_browser_free(browser);
  }

  static void OnBrowse(AvahiServiceBrowser* b, AvahiIfIndex iface, AvahiProtocol, AvahiBrowserEvent event,
                       const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                       void* userdata) {
    auto* r = static_cast<BrowseRequest*>(userdata);
    // Events from a browser that isn't the current one, such as one already dropped, must not
    // touch the counts.
    if (r->browser != b) return;
    std::string n = name ? name : "", t = type ? type : r->type, dom = domain ? domain : "";
    int32_t ifx = iface < 0 ? 0 : iface;
    std::string key = n + '\n' + dom;
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        Seen& s = r->present[key];
        // A service on two interfaces counts 1 and is reported, then counts 2 in silence. The
        // first removal leaves 1, also in silence; the second reaches 0 and is reported with the
        // interface that went last.
        if (++s.count == 1) {
          s.interfaceIndex = ifx;
          s.name = n;
          s.domain = dom;
          r->Deliver<DNSServiceBrowseMBS>(
              [=](DNSServiceBrowseMBS* o) { o->ServiceBrowse(kDNSServiceFlagsAdd, ifx, 0, n, t, dom); });
        }
        break;
      }
      case AVAHI_BROWSER_REMOVE: {
        auto it = r->present.find(key);
        if (it == r->present.end()) break;
        if (--it->second.count > 0) break;
        // Erased before the event, since the owner may close or restart the browse from inside it.
        r->present.erase(it);
        r->Deliver<DNSServiceBrowseMBS>([=](DNSServiceBrowseMBS* o) { o->ServiceBrowse(0, ifx, 0, n, t, dom); });
        break;
      }
      case AVAHI_BROWSER_FAILURE:
        platform::DebugLog("DNS-SD: browsing " + r->type + " failed");
        r->Deliver<DNSServiceBrowseMBS>(
            [=](DNSServiceBrowseMBS* o) { o->ServiceBrowse(0, ifx, kDNSServiceErr_Unknown, "", t, ""); });
        break;
      default:
        break;
    }
  }
};

// ---- resolving ----

// The host name target and port of an SRV record's data (RFC 2782); false when it is cut short.
bool ParseSrv(const void* rdata, std::size_t size, std::string* target, uint16_t* port) {
  // SRV data is priority, weight and port, two bytes each in network order, then the target as
  // length-prefixed labels. Bytes 4 and 5 of 1F 90 give port 8080; from byte 6, 4 "host" 5 "local"
  // 0 gives "host.local". Seven bytes are the least that holds the numbers and one length byte.
  const auto* d = static_cast<const unsigned char*>(rdata);
  if (!d || size < 7) return false;
  *port = static_cast<uint16_t>(d[4] << 8 | d[5]);
  target->clear();
  std::size_t i = 6;
  while (i < size && d[i] != 0) {
    std::size_t n = d[i];
    // DNS labels have at most 63 bytes; larger length bytes include compression pointers, which
    // aren't followed. The second test keeps the label inside the data.
    if (n > 63 || i + 1 + n > size) return false;
    if (!target->empty()) *target += '.';
    target->append(reinterpret_cast<const char*>(d + i + 1), n);
    i += 1 + n;
  }
  // Stopping before the end means that the closing zero byte was found. A bare root name, which
  // leaves the target empty, is refused too.
  return i < size && !target->empty();
}

// Two sources feed the owner: the service resolver through OnResolve, and the SRV record browser
// through OnRecord and then OnHost. The record browser also sees the first host's record, so the
// owner may hear of the same host from both.
struct ResolveRequest : Request {
  std::string name, type, domain;
  int32_t interfaceIndex = 0;
  AvahiServiceResolver* resolver = nullptr;
  // Every host that answers for the name: one name may be claimed by more than one host, and the
  // service resolver reports only the first. Each further SRV target is resolved on its own.
  AvahiRecordBrowser* records = nullptr;
  struct Claim {
    std::string host;
    uint16_t port = 0;
    // Set while the host's address is being looked up; null once OnHost has the answer, though the
    // claim itself stays.
    AvahiHostNameResolver* resolver = nullptr;
  };
  std::vector<Claim> claims;
  std::string full;

  int Start(AvahiClient* client) override {
    resolver = avahi_service_resolver_new(client, Interface(interfaceIndex), AVAHI_PROTO_INET, name.c_str(),
                                          type.c_str(), OrNull(domain), AVAHI_PROTO_INET,
                                          static_cast<AvahiLookupFlags>(0), &ResolveRequest::OnResolve, this);
    if (!resolver) return avahi_client_errno(client);
    char text[AVAHI_DOMAIN_NAME_MAX] = {0};
    // The record browser is an extra. If the name can't be joined or the browser can't be made,
    // Start still succeeds and the service resolver works alone.
    if (avahi_service_name_join(text, sizeof text, name.c_str(), type.c_str(),
                                domain.empty() ? "local" : domain.c_str()) >= 0) {
      full = text;
      records = avahi_record_browser_new(client, Interface(interfaceIndex), AVAHI_PROTO_INET, text,
                                         AVAHI_DNS_CLASS_IN, AVAHI_DNS_TYPE_SRV, static_cast<AvahiLookupFlags>(0),
                                         &ResolveRequest::OnRecord, this);
    }
    return 0;
  }
  void Drop(bool) override {
    if (resolver) avahi_service_resolver_free(resolver);
    resolver = nullptr;
    if (records) avahi_record_browser_free(records);
    records = nullptr;
    for (Claim& c : claims)
      if (c.resolver) avahi_host_name_resolver_free(c.resolver);
    claims.clear();
  }
  ~ResolveRequest() override { Drop(false); }

  void Report(int32_t ifx, int32_t code, const std::string& host, int32_t port) {
    std::string f = full;
    Deliver<DNSServiceResolveMBS>([=](DNSServiceResolveMBS* o) { o->ServiceResolve(0, ifx, code, f, host, port, ""); });
  }

  static void OnRecord(AvahiRecordBrowser* b, AvahiIfIndex iface, AvahiProtocol, AvahiBrowserEvent event,
                       const char*, uint16_t, uint16_t, const void* rdata, size_t size, AvahiLookupResultFlags,
                       void* userdata) {
    auto* r = static_cast<ResolveRequest*>(userdata);
    if (r->records != b) return;
    std::string host;
    uint16_t port = 0;
    // Browser housekeeping events carry no usable record, and one whose data can't be read can't
    // be matched to a claim, so both are passed over.
    if ((event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) || !ParseSrv(rdata, size, &host, &port)) return;
    auto it = std::find_if(r->claims.begin(), r->claims.end(),
                           [&](const Claim& c) { return HostKey(c.host) == HostKey(host) && c.port == port; });
    int32_t ifx = iface < 0 ? 0 : iface;
    if (event == AVAHI_BROWSER_REMOVE) {
      if (it == r->claims.end()) return;
      if (it->resolver) avahi_host_name_resolver_free(it->resolver);
      r->claims.erase(it);
      // Host and port come from the withdrawn record, so the owner can tell which of several hosts
      // stopped.
      r->Report(ifx, kDNSServiceErr_NoSuchRecord, host, port);
      return;
    }
    // A host and port already known isn't looked up again, and at most 8 claims are held at a
    // time, which bounds the number of open resolvers.
    if (it != r->claims.end() || r->claims.size() >= 8) return;
    Claim c;
    c.host = host;
    c.port = port;
    // The owner hears of this host only from OnHost, once its address is in the cache. Asking on
    // the interface where the record was seen looks for the host where it announced itself.
    c.resolver = avahi_host_name_resolver_new(avahi_record_browser_get_client(b), iface, AVAHI_PROTO_INET,
                                              host.c_str(), AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0),
                                              &ResolveRequest::OnHost, r);
    r->claims.push_back(c);
  }

  static void OnHost(AvahiHostNameResolver* h, AvahiIfIndex iface, AvahiProtocol, AvahiResolverEvent event,
                     const char*, const AvahiAddress* address, AvahiLookupResultFlags, void* userdata) {
    auto* r = static_cast<ResolveRequest*>(userdata);
    // Matched by resolver pointer, because userdata names only the request and several lookups may
    // be open at once.
    auto it = std::find_if(r->claims.begin(), r->claims.end(), [&](const Claim& c) { return c.resolver == h; });
    if (it == r->claims.end()) return;
    std::string host = it->host;
    int32_t port = it->port;
    avahi_host_name_resolver_free(h);
    // One answer is enough, so the resolver has just been freed; the null keeps Drop and a later
    // removal from freeing it again. A failed lookup ends below without an event.
    it->resolver = nullptr;
    if (event != AVAHI_RESOLVER_FOUND || !address || address->proto != AVAHI_PROTO_INET) return;
    char text[AVAHI_ADDRESS_STR_MAX] = {0};
    avahi_address_snprint(text, sizeof text, address);
    auto& cache = AddressCache();
    // A crude bound: once more than 256 hosts are held, the whole cache is emptied before the next
    // write. Hosts learned earlier then read as unknown until they are resolved again.
    if (cache.size() > 256) cache.clear();
    cache[HostKey(host)] = text;
    r->Report(iface < 0 ? 0 : iface, 0, host, port);
  }

  static void OnResolve(AvahiServiceResolver* res, AvahiIfIndex iface, AvahiProtocol, AvahiResolverEvent event,
                        const char* name, const char* type, const char* domain, const char* host,
                        const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                        void* userdata) {
    auto* r = static_cast<ResolveRequest*>(userdata);
    if (r->resolver != res) return;
    int32_t ifx = iface < 0 ? 0 : iface;
    if (event == AVAHI_RESOLVER_FOUND && host) {
      std::string h = host;
      if (address && address->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX] = {0};
        avahi_address_snprint(text, sizeof text, address);
        auto& cache = AddressCache();
        if (cache.size() > 256) cache.clear();
        // Stored before the event, so the owner can call DNSNameToAddressMBS with the reported
        // host from inside ServiceResolve.
        cache[HostKey(h)] = text;
      }
      char full[AVAHI_DOMAIN_NAME_MAX] = {0};
      if (avahi_service_name_join(full, sizeof full, name, type, domain) < 0) full[0] = 0;
      std::string f = full;
      int32_t p = port;
      r->Deliver<DNSServiceResolveMBS>([=](DNSServiceResolveMBS* o) { o->ServiceResolve(0, ifx, 0, f, h, p, ""); });
    } else {
      // Every failure of the resolver is reported as a time-out with empty names. The resolver
      // itself stays open until Drop.
      r->Deliver<DNSServiceResolveMBS>(
          [=](DNSServiceResolveMBS* o) { o->ServiceResolve(0, ifx, kDNSServiceErr_Timeout, "", "", 0, ""); });
    }
  }
};

bool IsUTF8WithoutControls(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes: C3 shifted right by 5 is 6, so one
    // follows, and C3 A9 passes as one character. A stray continuation byte or a lead byte from F8
    // up gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra == 0 && (c < 0x20 || c == 0x7F))) return false;
    // C0 and C1 could only start an overlong form of a plain ASCII character.
    if (extra == 1 && c < 0xC2) return false;
    // The sequence must end inside the string; this also keeps the loop below from reading past
    // it.
    if (extra > 0 && i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

// ---- the objects ----

DNSServiceBaseMBS::DNSServiceBaseMBS() = default;

// The derived part is already gone here, so no event may be raised any more; Close ensures that by
// clearing the owner before it drops the request.
DNSServiceBaseMBS::~DNSServiceBaseMBS() { Close(); }

bool DNSServiceBaseMBS::Running() const { return mRequest && mRequest->active; }

void DNSServiceBaseMBS::Close() {
  if (!mRequest) return;
  // Moving the pointer out makes Running false at once and lets a nested Close return early, while
  // r keeps the request alive until Remove is done.
  auto r = std::move(mRequest);
  r->owner = nullptr;
  Daemon::Get().Remove(r.get());
}

bool DNSServiceRegisterMBS::Register(int32_t, int32_t interfaceIndex, const std::string& serviceName,
                                     const std::string& serviceType, const std::string& domain,
                                     const std::string& host, int32_t port, const std::string& txtRecord) {
  Close();
  // The strict check refuses a type with a subtype, which Browse and Resolve accept through the
  // generic one. All checks come after Close, so a refused call still ends the earlier
  // registration.
  if (!IsValidServiceName(serviceName) || !avahi_is_valid_service_type_strict(serviceType.c_str()) ||
      port < 1 || port > 65535 || !txtRecord.empty()) {
    return false;
  }
  auto r = std::make_shared<RegisterRequest>();
  r->name = serviceName;
  r->type = serviceType;
  r->domain = DomainArg(domain);
  r->host = host;
  r->port = static_cast<uint16_t>(port);
  r->interfaceIndex = interfaceIndex;
  r->owner = this;
  if (Daemon::Get().Add(r) < 0) return false;
  // Stored only after Add succeeds, so a refused request is destroyed on return and Running stays
  // false.
  mRequest = r;
  return true;
}

bool DNSServiceBrowseMBS::Browse(int32_t interfaceIndex, const std::string& serviceType, const std::string& domain) {
  Close();
  if (!avahi_is_valid_service_type_generic(serviceType.c_str())) return false;
  auto r = std::make_shared<BrowseRequest>();
  r->type = serviceType;
  // Passed on as given, without DomainArg: "local" asks for that domain by name, and only an empty
  // text selects the default.
  r->domain = domain;
  r->interfaceIndex = interfaceIndex;
  r->owner = this;
  if (Daemon::Get().Add(r) < 0) return false;
  mRequest = r;
  return true;
}

bool DNSServiceResolveMBS::Resolve(int32_t interfaceIndex, const std::string& serviceName,
                                   const std::string& serviceType, const std::string& domain) {
  Close();
  if (serviceName.empty() || serviceName.size() > 63 || !avahi_is_valid_service_type_generic(serviceType.c_str()))
    return false;
  auto r = std::make_shared<ResolveRequest>();
  r->name = serviceName;
  r->type = serviceType;
  r->domain = domain;
  r->interfaceIndex = interfaceIndex;
  r->owner = this;
  if (Daemon::Get().Add(r) < 0) return false;
  mRequest = r;
  return true;
}

std::string DNSNameToAddressMBS(const std::string& hostName) {
  in_addr a{};
  // Parsed only to recognise a complete dotted address; the result in a isn't used.
  if (inet_pton(AF_INET, hostName.c_str(), &a) == 1) return hostName;
  auto& cache = AddressCache();
  auto it = cache.find(HostKey(hostName));
  return it == cache.end() ? std::string() : it->second;
}

bool IsValidServiceName(const std::string& name) {
  // The limit counts bytes, not characters, because the name must fit one DNS label: 32 two-byte
  // letters make 64 bytes and are refused.
  return !name.empty() && name.size() <= 63 && IsUTF8WithoutControls(name);
}

// Only reads the last known state and doesn't connect. It is false until a request or
// SetDNSServiceStateHandler has made the connection and the daemon has answered.
bool DNSServiceAvailable() { return Daemon::Get().Available(); }

void SetDNSServiceStateHandler(std::function<void(bool available)> handler) {
  Daemon::Get().SetHandler(std::move(handler));
}

}  // namespace plugins
