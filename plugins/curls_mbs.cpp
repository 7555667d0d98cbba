/*
 * Runs HTTP requests through libcurl while the caller's events go on. The setters fill a request
 * object and its shared Transfer; Perform sets the options afresh, hands the transfer to a worker
 * and waits. The libcurl callbacks store the reply, debug text and progress in the Transfer, and
 * once the worker has ended Perform passes the debug text and reply to the DebugMessage and Write
 * events on the caller's side. The worker shares ownership of the Transfer, so a wait given up
 * early leaves it valid until the exchange ends.
 */
#include "plugins/curls_mbs.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/text.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

// Defaults copied into each request as it is constructed; changing them later leaves existing
// requests as they are.
std::string gCAFile;
int64_t gConnectMS = 15000;
int64_t gTotalMS = 300000;
int64_t gLowSpeedTime = 30;
int64_t gBodyCap = 8 << 20;
bool gDebugLogging = false;
// The verbose output one transfer keeps for its DebugMessage events.
constexpr size_t kMaxDebugBytes = 256 << 10;

// Called by each constructor, but libcurl's global set-up runs only for the first.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What a transfer's worker uses: the handle with what its options point at, and what comes back.
// The worker holds it to its end, also when the request object is gone by then; the callbacks
// below touch nothing else.
struct Transfer {
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string body;  // the POST body (the handle points at it)
  std::string reply;
  int64_t cap = 0;
  std::vector<std::pair<int, std::string>> debug;
  size_t debugBytes = 0;
  // Set by the caller's side; the write and progress callbacks see it and make libcurl stop.
  std::atomic<bool> abort{false};
  // True from just before the worker is started until it has stored its results; meanwhile Perform
  // refuses to reuse the handle.
  std::atomic<bool> onWorker{false};
  std::atomic<int64_t> dlTotal{0}, dlNow{0}, ulTotal{0}, ulNow{0};
  CURLcode rc = CURLE_OK;
  long status = 0;

  // The handle goes last, since its options point at the headers, the form and the body.
  ~Transfer() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }

  // Taking fewer bytes than offered makes libcurl fail the transfer with a write error. A piece
  // that would pass the cap is refused whole: with a cap of 100 and 90 held, 10 more fit but 11
  // end the transfer. A cap of 0 refuses any content.
  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->abort.load(std::memory_order_relaxed)) return 0;
    if (static_cast<int64_t>(t->reply.size() + n) > t->cap) return 0;  // the reply is too large
    t->reply.append(data, n);
    return n;
  }

  static int OnDebug(CURL*, curl_infotype kind, char* data, size_t size, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // A piece that does not fit is dropped and the transfer goes on; a smaller one after it may
    // still be kept.
    if (t->debugBytes + size > kMaxDebugBytes) return 0;
    t->debugBytes += size;
    t->debug.emplace_back(static_cast<int>(kind), std::string(data, size));
    return 0;
  }

  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    t->dlTotal.store(dlTotal, std::memory_order_relaxed);
    t->dlNow.store(dlNow, std::memory_order_relaxed);
    t->ulTotal.store(ulTotal, std::memory_order_relaxed);
    t->ulNow.store(ulNow, std::memory_order_relaxed);
    // Anything but 0 makes libcurl end with CURLE_ABORTED_BY_CALLBACK.
    return t->abort.load(std::memory_order_relaxed) ? 1 : 0;
  }
};

}  // namespace

struct CURLSMBS::Impl {
  std::shared_ptr<Transfer> t = std::make_shared<Transfer>();
  bool formFinished = false;
  bool hasBody = false;
};

CURLSMBS::CURLSMBS()
    : ConnectTimeoutMS(gConnectMS),
      TimeoutMS(gTotalMS),
      LowSpeedTime(gLowSpeedTime),
      BodyCap(gBodyCap),
      mImpl(std::make_unique<Impl>()) {
  GlobalInit();
  mImpl->t->handle = curl_easy_init();
}

// A transfer still on its worker keeps what it uses; it ends on its own.
CURLSMBS::~CURLSMBS() { mImpl->t->abort.store(true); }

// True drops the body, so Perform no longer sends one; false changes nothing.
void CURLSMBS::SetOptionGet(bool get) {
  if (get) {
    mImpl->hasBody = false;
    mImpl->t->body.clear();
  }
}

void CURLSMBS::SetOptionPostFields(const std::string& body) {
  mImpl->hasBody = true;
  // Kept in the Transfer because libcurl does not copy POSTFIELDS: the bytes must last as long as
  // the worker may send them.
  mImpl->t->body = body;
}

void CURLSMBS::SetOptionHTTPHeader(const std::vector<std::string>& lines) {
  Transfer& t = *mImpl->t;
  if (t.headers) curl_slist_free_all(t.headers);
  t.headers = nullptr;
  for (const std::string& line : lines) {
    // A line break inside a header value would start a header of its own.
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    // A failed append returns null and leaves the list as it was, so the head is replaced only on
    // success.
    if (curl_slist* next = curl_slist_append(t.headers, line.c_str())) t.headers = next;
  }
}

void CURLSMBS::FormAddField(const std::string& name, const std::string& contents) {
  Transfer& t = *mImpl->t;
  if (!t.handle) return;
  if (!t.mime) t.mime = curl_mime_init(t.handle);
  curl_mimepart* part = curl_mime_addpart(t.mime);
  curl_mime_name(part, name.c_str());
  // Passed with its size, so contents may hold zero bytes.
  curl_mime_data(part, contents.data(), contents.size());
}

void CURLSMBS::FormAddFile(const std::string& name, const std::string& path) {
  Transfer& t = *mImpl->t;
  if (!t.handle) return;
  if (!t.mime) t.mime = curl_mime_init(t.handle);
  curl_mimepart* part = curl_mime_addpart(t.mime);
  curl_mime_name(part, name.c_str());
  curl_mime_filedata(part, path.c_str());
  // The content type from the file name, as a file part of a form gets it.
  auto dot = path.rfind('.');
  // "Photo.JPG" gives "jpg" and so image/jpeg. A path without a dot gives an empty extension and
  // the general binary type.
  std::string ext = dot == std::string::npos ? "" : platform::TextLower(path.substr(dot + 1));
  const char* type = ext == "png" ? "image/png"
                     : ext == "jpg" || ext == "jpeg" ? "image/jpeg"
                     : ext == "gif" ? "image/gif"
                     : ext == "tif" || ext == "tiff" ? "image/tiff"
                     : ext == "bmp" ? "image/bmp"
                     : "application/octet-stream";
  curl_mime_type(part, type);
}

// Without any part added the form does not count, and Perform falls back to the body or the
// method.
void CURLSMBS::FormFinish() { mImpl->formFinished = mImpl->t->mime != nullptr; }

void CURLSMBS::Refuse(const std::string& why) {
  // The first reason stays. An empty one gets a word of its own, because an empty mRefusal means
  // the request may run.
  if (mRefusal.empty()) mRefusal = why.empty() ? std::string("refused") : why;
}

// Returns a CURLcode as an int, with the text of a failure in mErrorText. A request refused,
// without a handle or with its last transfer still ending returns CURLE_FAILED_INIT before
// anything is sent.
int CURLSMBS::Perform() {
  mResponseCode = 0;
  mErrorText.clear();
  mAborted = false;
  if (!mRefusal.empty()) {
    mErrorText = mRefusal;
    return CURLE_FAILED_INIT;
  }
  std::shared_ptr<Transfer> t = mImpl->t;
  CURL* h = t->handle;
  if (!h) {
    mErrorText = "no HTTP handle";
    return CURLE_FAILED_INIT;
  }
  if (t->onWorker.load()) {
    // An earlier Perform was given up and its transfer has not ended yet.
    mErrorText = "the earlier transfer of this request is still ending";
    return CURLE_FAILED_INIT;
  }
  // Clears the options of an earlier Perform, such as a proxy or a custom method, so each run
  // depends only on the present properties.
  curl_easy_reset(h);
  t->reply.clear();
  t->debug.clear();
  t->debugBytes = 0;
  t->cap = BodyCap > 0 ? BodyCap : 0;
  t->abort.store(false);
  t->dlTotal = t->dlNow = t->ulTotal = t->ulNow = 0;

  CURLcode rc = CURLE_OK;
  // The first option to fail stops the rest and is reported below, before any worker starts. The
  // casts at the calls matter: curl_easy_setopt is variadic, so a value must already have the type
  // its option expects.
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_URL, OptionURL.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!gCAFile.empty()) set(CURLOPT_CAINFO, gCAFile.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMS > 0 ? ConnectTimeoutMS : 0));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMS > 0 ? TimeoutMS : 0));
  // Both must be positive: the transfer is given up when it stays below the limit for that many
  // seconds.
  if (LowSpeedLimit > 0 && LowSpeedTime > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(LowSpeedLimit));
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(LowSpeedTime));
  }
  set(CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  set(CURLOPT_WRITEDATA, t.get());
  set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  set(CURLOPT_XFERINFODATA, t.get());
  set(CURLOPT_NOPROGRESS, 0L);
  if (OptionVerbose) {
    set(CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
    set(CURLOPT_DEBUGDATA, t.get());
    set(CURLOPT_VERBOSE, 1L);
  }
  // No proxy unless one is set here: the environment's proxy variables do not apply.
  if (!OptionProxy.empty()) {
    set(CURLOPT_PROXY, OptionProxy.c_str());
    if (OptionProxyPort > 0 && OptionProxyPort <= 65535) set(CURLOPT_PROXYPORT, static_cast<long>(OptionProxyPort));
    if (!OptionProxyUsername.empty()) {
      set(CURLOPT_PROXYUSERNAME, OptionProxyUsername.c_str());
      set(CURLOPT_PROXYPASSWORD, OptionProxyPassword.c_str());
    }
  } else {
    set(CURLOPT_PROXY, "");
  }
  if (t->headers) set(CURLOPT_HTTPHEADER, t->headers);

  // Upper case lets "post" match below. A finished form wins over a body, and a body over the bare
  // method.
  const std::string method = platform::TextUpper(OptionCustomRequest);
  if (mImpl->formFinished) {
    set(CURLOPT_MIMEPOST, t->mime);
  } else if (mImpl->hasBody) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    set(CURLOPT_POSTFIELDS, t->body.c_str());
  } else if (method == "POST") {
    // An empty POST still says so: "Content-Length: 0".
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // This replaces only the method word; the options above still decide what is sent. "put" with a
  // body goes out as a POST would, but named PUT.
  if (!method.empty() && method != "GET" && method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  if (rc != CURLE_OK) {
    mErrorText = curl_easy_strerror(rc);
    return static_cast<int>(rc);
  }

  // The exchange runs aside; Progress is asked while the caller waits.
  t->onWorker.store(true);
  bool ended = false;
  try {
    // The worker's function copies the shared pointer, which keeps the Transfer alive if this call
    // leaves first.
    ended = RunAsideWhileEventsRun(
        [t] {
          t->rc = curl_easy_perform(t->handle);
          long status = 0;
          curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
          t->status = status;
          // Must come last: once this is false, another Perform may reset the handle and clear the
          // results.
          t->onWorker.store(false);
        },
        [this, &t] {
          return Progress(t->dlTotal.load(), t->dlNow.load(), t->ulTotal.load(), t->ulNow.load());
        });
  } catch (...) {
    // The worker may still be running, so it is told to stop before the exception goes on.
    t->abort.store(true);
    throw;
  }
  // The wait was given up. The reply and debug text are left alone here, as the worker may still
  // be adding to them.
  if (!ended) {
    t->abort.store(true);
    mAborted = true;
    mErrorText = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
    return CURLE_ABORTED_BY_CALLBACK;
  }
  rc = t->rc;
  mResponseCode = t->status;

  // The events, now on the caller's side.
  std::vector<std::pair<int, std::string>> debug;
  // Swapped out first, so an event that calls Perform again cannot clear the list while it is
  // being walked.
  debug.swap(t->debug);
  for (const auto& [kind, text] : debug) DebugMessage(kind, text);
  std::string reply;
  reply.swap(t->reply);
  if (!reply.empty()) {
    const int took = Write(reply);
    // A Write that takes less than it was given fails the request: 99 of 100 bytes gives
    // CURLE_WRITE_ERROR. An error of the transfer itself is kept, though the part of the reply
    // that came is still handed over.
    if (rc == CURLE_OK && (took < 0 || static_cast<size_t>(took) < reply.size())) rc = CURLE_WRITE_ERROR;
  }
  if (rc != CURLE_OK) mErrorText = curl_easy_strerror(rc);
  return static_cast<int>(rc);
}

// Unless overridden, the whole reply counts as taken, debug text is ignored and progress never
// asks for anything.
int CURLSMBS::Write(const std::string& data) { return static_cast<int>(data.size()); }
void CURLSMBS::DebugMessage(int, const std::string&) {}
bool CURLSMBS::Progress(int64_t, int64_t, int64_t, int64_t) { return false; }

void CURLSMBS::SetDefaultCAFile(const std::string& path) { gCAFile = path; }
void CURLSMBS::SetDefaultTimeouts(int64_t connectMS, int64_t totalMS) {
  gConnectMS = connectMS;
  gTotalMS = totalMS;
}
void CURLSMBS::SetDefaultLowSpeedTime(int64_t seconds) { gLowSpeedTime = seconds; }
void CURLSMBS::SetDefaultBodyCap(int64_t bytes) { gBodyCap = bytes; }
void CURLSMBS::SetDebugLogging(bool on) { gDebugLogging = on; }
bool CURLSMBS::DebugLogging() { return gDebugLogging; }

void CURLSMBS::LogCurlText(const std::string& text) {
  if (!gDebugLogging) return;
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // The markers are in lower case, so the line is compared in lower case. One match drops the
  // whole line: "GET /a?b=1" is not logged because of its question mark.
  const std::string lower = platform::TextLower(line);
  for (const char* secret : {"oauth_", "apikey", "authorization", "?"}) {
    if (lower.find(secret) != std::string::npos) return;
  }
  platform::DebugLog("HTTP: " + line);
}

}  // namespace plugins
